#include "Classifier/Classification.hpp"

#include <algorithm>

#include "Localization/Text.hpp"

namespace gridmoor {

namespace {

struct Describe {
    std::string operator()(const ClassificationReason::BundlePattern& r) const {
        return formatText(tr("Bundle ID ends with .%1"), {r.suffix});
    }
    std::string operator()(const ClassificationReason::TestVariantOf& r) const {
        return formatText(tr("Test build installed (%1)"), {r.bundleId});
    }
    std::string operator()(const ClassificationReason::Genre& r) const {
        return formatText(tr("App Store genre: %1"), {r.name});
    }
    std::string operator()(const ClassificationReason::SecondaryGenre& r) const {
        return formatText(tr("App Store secondary genre: %1"), {r.name});
    }
    std::string operator()(const ClassificationReason::Table&) const { return tr("Known app list"); }
    std::string operator()(const ClassificationReason::AppleSystem&) const { return tr("Built-in Apple app"); }
    std::string operator()(const ClassificationReason::Remembered&) const { return tr("Your earlier choice"); }
    std::string operator()(const ClassificationReason::Unclassified& r) const { return std::visit(*this, r.cause.cause); }
    std::string operator()(const UnclassifiedCause::UnmappedGenre& c) const {
        return formatText(tr("No group for genre %1"), {c.primaryName});
    }
    std::string operator()(const UnclassifiedCause::GroupRemoved& c) const {
        return formatText(tr("Group deleted (%1)"), {c.group.rawValue()});
    }
    std::string operator()(const UnclassifiedCause::NoGenre&) const { return tr("Not found on the App Store"); }
};

}  // namespace

std::string ClassificationReason::description() const { return std::visit(Describe{}, reason); }

std::optional<GroupID> Classification::group(const std::string& bundleId) const {
    for (const Assignment& a : assignments) {
        if (a.bundleId == bundleId) return a.group;
    }
    return std::nullopt;
}

std::vector<std::string> Classification::bundleIds(const GroupID& group) const {
    std::vector<std::string> ids;
    for (const Assignment& a : assignments) {
        if (a.group == group) ids.push_back(a.bundleId);
    }
    return ids;
}

std::vector<Assignment> Classification::unclassified() const {
    std::vector<Assignment> out;
    std::copy_if(assignments.begin(), assignments.end(), std::back_inserter(out), [](const Assignment& a) { return !a.group; });
    return out;
}

double Classification::classifiedRatio() const {
    if (assignments.empty()) return 0;
    const auto classified = std::count_if(assignments.begin(), assignments.end(), [](const Assignment& a) { return a.group.has_value(); });
    return static_cast<double>(classified) / static_cast<double>(assignments.size());
}

Classification::Agreement Classification::agreement(const std::unordered_map<std::string, GroupID>& expected) const {
    Agreement result;
    for (const Assignment& a : assignments) {
        const auto there = expected.find(a.bundleId);
        if (there == expected.end()) continue;
        ++result.compared;
        if (a.group == there->second) ++result.agreed;
    }
    return result;
}

}  // namespace gridmoor
