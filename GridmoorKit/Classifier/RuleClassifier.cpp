#include "Classifier/RuleClassifier.hpp"

#include <algorithm>
#include <unordered_set>

namespace gridmoor {

namespace {

// The last non-empty piece of a bundle id split at dots; empty when there is none.
std::string_view lastPiece(std::string_view bundleId) {
    while (!bundleId.empty() && bundleId.back() == '.') bundleId.remove_suffix(1);
    const std::size_t dot = bundleId.rfind('.');
    return dot == std::string_view::npos ? bundleId : bundleId.substr(dot + 1);
}

using Reason = ClassificationReason;

// A rule's pick before the offered groups are consulted.
struct Pick {
    std::optional<GroupID> group;
    Reason reason;
};

}  // namespace

Classification RuleClassifier::classify(const std::vector<AppInfo>& apps, const std::vector<GroupDefinition>& groups) const {
    std::unordered_set<GroupID> offered;
    for (const GroupDefinition& g : groups) offered.insert(g.id);
    std::unordered_set<std::string_view> installed;
    installed.reserve(apps.size());
    for (const AppInfo& app : apps) installed.insert(app.bundleId);

    const auto decide = [&](const AppInfo& app) -> Pick {
        if (const auto choice = remembered_.find(app.bundleId); choice != remembered_.end() && choice->second.group) {
            return {choice->second.group, Reason{Reason::Remembered{}}};
        }
        if (const auto row = tables_.bundleGroups.find(app.bundleId); row != tables_.bundleGroups.end()) {
            return {row->second, Reason{Reason::Table{}}};
        }
        const std::string_view last = lastPiece(app.bundleId);
        if (std::find(testSuffixes.begin(), testSuffixes.end(), last) != testSuffixes.end()) {
            return {GroupID::dev, Reason{Reason::BundlePattern{std::string(last)}}};
        }
        for (std::string_view suffix : testSuffixes) {
            const std::string variant = app.bundleId + "." + std::string(suffix);
            if (installed.contains(variant)) return {GroupID::dev, Reason{Reason::TestVariantOf{variant}}};
        }
        if (app.bundleId.starts_with("com.apple.")) return {GroupID::archive, Reason{Reason::AppleSystem{}}};
        if (!app.genre) return {std::nullopt, Reason{Reason::Unclassified{{UnclassifiedCause::NoGenre{}}}}};
        const auto& ids = app.genre->genreIds;
        for (std::size_t i = 0; i < ids.size(); ++i) {
            const auto row = tables_.genreGroups.find(ids[i]);
            if (row == tables_.genreGroups.end()) continue;
            return {row->second.group,
                    i == 0 ? Reason{Reason::Genre{row->second.name}} : Reason{Reason::SecondaryGenre{row->second.name}}};
        }
        return {std::nullopt, Reason{Reason::Unclassified{{UnclassifiedCause::UnmappedGenre{app.genre->primaryName}}}}};
    };

    Classification result;
    result.assignments.reserve(apps.size());
    for (const AppInfo& app : apps) {
        Pick pick = decide(app);
        if (pick.group && !offered.contains(*pick.group)) {
            pick = {std::nullopt, Reason{Reason::Unclassified{{UnclassifiedCause::GroupRemoved{*pick.group}}}}};
        }
        result.assignments.push_back({app.bundleId, std::move(pick.group), std::move(pick.reason)});
    }
    return result;
}

}  // namespace gridmoor
