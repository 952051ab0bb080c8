#include "LayoutModel/WritePreflight.hpp"

#include <algorithm>
#include <unordered_map>

#include "LayoutModel/HomeScreenGrid.hpp"
#include "LayoutModel/Walk.hpp"

#include "Localization/Text.hpp"

namespace gridmoor {

namespace {

std::string joined(const std::vector<std::string>& ids) {
    std::string out;
    for (const std::string& id : ids) {
        if (!out.empty()) out += ", ";
        out += id;
    }
    return out;
}

std::string number(std::int64_t n) { return numberText(n); }

struct Message {
    std::string operator()(const PreflightViolation::MissingItems& v) const {
        return formatText(tr("Apps from the original layout are missing: %1"), {joined(v.bundleIds)});
    }
    std::string operator()(const PreflightViolation::MissingOtherItems& v) const {
        return formatText(tr("Widgets or other items went missing (%1 → %2)"), {number(v.expected), number(v.actual)});
    }
    std::string operator()(const PreflightViolation::DuplicateApps& v) const {
        return formatText(tr("The same app appears twice: %1"), {joined(v.bundleIds)});
    }
    std::string operator()(const PreflightViolation::NotInstalled& v) const {
        return formatText(tr("Apps that aren’t installed on your iPhone: %1"), {joined(v.bundleIds)});
    }
    std::string operator()(const PreflightViolation::DockOverflow& v) const {
        return formatText(tr("The Dock has %1 items (max %2)"), {number(v.count), number(v.max)});
    }
    std::string operator()(const PreflightViolation::PageOverflow& v) const {
        if (v.slotsUsed == v.count) {
            return formatText(tr("Page %1 has %2 items (max %3)"),
                              {number(v.page), number(v.count), number(v.max)});
        }
        return formatText(tr("Page %1 has %2 items taking %3 spots (max %4)"),
                          {number(v.page), number(v.count), number(v.slotsUsed), number(v.max)});
    }
    std::string operator()(const PreflightViolation::FolderPageOverflow& v) const {
        return formatText(tr("Page %1 of folder “%2” has %3 items (max %4)"),
                          {number(v.page + 1), v.folder, number(v.count), number(v.max)});
    }
    std::string operator()(const PreflightViolation::TooManyPages& v) const {
        return formatText(tr("There are %1 pages (max %2)"), {number(v.count), number(v.max)});
    }
    std::string operator()(const PreflightViolation::OtherGrid& v) const {
        return formatText(tr("This layout was made on a Home Screen of %1 × %2; this one is %3 × %4"),
                          {number(v.columns), number(v.rows), number(v.deviceColumns), number(v.deviceRows)});
    }
};

using Counts = std::unordered_map<std::string_view, std::int64_t>;

// Icons per bundle id; the views point into `state`.
Counts counts(const IconState& state) {
    std::size_t icons = 0;
    forEachBundleId(state.lists, [&](const std::string&) { ++icons; });
    Counts out;
    out.reserve(icons);
    forEachBundleId(state.lists, [&](const std::string& id) { ++out[id]; });
    return out;
}

// Ascending by code point: std::string compares bytes as unsigned, which for UTF-8 is
// code-point order.
std::vector<std::string> sorted(std::vector<std::string> ids) {
    std::sort(ids.begin(), ids.end());
    return ids;
}

std::int64_t size(const IconList& list) { return static_cast<std::int64_t>(list.size()); }

}  // namespace

std::string_view PreflightViolation::caseName() const {
    return std::visit([](const auto& v) { return std::decay_t<decltype(v)>::caseName; }, case_);
}

std::string PreflightViolation::message() const { return std::visit(Message{}, case_); }

std::vector<PreflightViolation> WritePreflight::check(const IconState& original, const IconState& target, const HomeScreenGeometry& geometry,
                                                      const std::optional<std::unordered_set<std::string>>& installed) {
    std::vector<PreflightViolation> violations;
    const auto before = counts(original);
    const auto after = counts(target);

    PreflightViolation::MissingItems missing;
    for (const auto& [id, n] : before) {
        const auto there = after.find(id);
        if ((there == after.end() ? 0 : there->second) < n) missing.bundleIds.emplace_back(id);
    }
    missing.bundleIds = sorted(std::move(missing.bundleIds));
    if (!missing.bundleIds.empty()) violations.emplace_back(std::move(missing));

    // An app on no page of the phone may come in once from the App Library when the phone has
    // it installed; one it does not have is refused, as is any icon beyond what the phone holds.
    PreflightViolation::DuplicateApps duplicates;
    PreflightViolation::NotInstalled strangers;
    for (const auto& [id, n] : after) {
        const auto there = before.find(id);
        const std::int64_t had = there == before.end() ? 0 : there->second;
        if (had >= n) continue;
        const bool library = had == 0 && installed && installed->contains(std::string(id));
        if (library && n == 1) continue;
        if (had == 0 && installed && !library) {
            strangers.bundleIds.emplace_back(id);
        } else {
            duplicates.bundleIds.emplace_back(id);
        }
    }
    duplicates.bundleIds = sorted(std::move(duplicates.bundleIds));
    if (!duplicates.bundleIds.empty()) violations.emplace_back(std::move(duplicates));
    strangers.bundleIds = sorted(std::move(strangers.bundleIds));
    if (!strangers.bundleIds.empty()) violations.emplace_back(std::move(strangers));

    const auto othersBefore = static_cast<std::int64_t>(original.otherItemCount());
    const auto othersAfter = static_cast<std::int64_t>(target.otherItemCount());
    if (othersAfter < othersBefore) violations.emplace_back(PreflightViolation::MissingOtherItems{othersBefore, othersAfter});

    if (size(target.dock()) > geometry.dockSlots) {
        violations.emplace_back(PreflightViolation::DockOverflow{size(target.dock()), geometry.dockSlots});
    }

    for (std::size_t p = 1; p < target.lists.size(); ++p) {
        const auto slots = static_cast<std::int64_t>(HomeScreenGrid::slotsUsed(target.lists[p]));
        if (slots > geometry.slotsPerPage()) {
            violations.emplace_back(
                PreflightViolation::PageOverflow{static_cast<std::int64_t>(p), size(target.lists[p]), slots, geometry.slotsPerPage()});
        }
    }

    for (const FolderEntry& folder : target.folders()) {
        for (std::size_t i = 0; i < folder.pages.size(); ++i) {
            if (size(folder.pages[i]) > geometry.slotsPerFolderPage()) {
                violations.emplace_back(PreflightViolation::FolderPageOverflow{
                    std::string(folder.name), static_cast<std::int64_t>(i), size(folder.pages[i]), geometry.slotsPerFolderPage()});
            }
        }
    }

    const auto pages = static_cast<std::int64_t>(target.pages().size());
    if (pages > geometry.maxPages) violations.emplace_back(PreflightViolation::TooManyPages{pages, geometry.maxPages});
    return violations;
}

}  // namespace gridmoor
