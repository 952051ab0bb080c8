#pragma once

#include <vector>

#include "Classifier/Classification.hpp"
#include "Classifier/GroupDefinition.hpp"
#include "LayoutModel/IconState.hpp"
#include "Planner/LayoutUnit.hpp"
#include "Planner/PageBudget.hpp"

namespace gridmoor {

/// The apps that organising may move, each with its display name (its bundle id when it has
/// none; the first name met wins), in the composer's order, without genres.
std::vector<AppInfo> movableApps(const IconState& layout);

/// `apps` with the genre of each from `genres`, where there is one.
template <typename GenreLookup>
std::vector<AppInfo> withGenres(std::vector<AppInfo> apps, const GenreLookup& genres) {
    for (AppInfo& app : apps) {
        if (const auto found = genres.find(app.bundleId); found != genres.end()) app.genre = found->second;
    }
    return apps;
}

/// The purpose plan: each group's apps (but the archive's) loose on pages of their own, in
/// the order of `groups`, then the unclassified apps. The archive's apps are left to the
/// composer's archive folder.
/// The user's `kept` folders stand whole at the start of their majority group's pages (the
/// archive's and the unclassified ones' after the unclassified apps); their apps are nowhere
/// else.
std::vector<LayoutUnit> layoutUnits(const Classification& classification, const std::vector<GroupDefinition>& groups,
                                    const std::vector<LayoutUnit::Folder>& kept = {});

/// The folder of the apps no group took, in the folders plan and when pages run short: "Other".
std::string otherFolderName();
/// `otherFolderName` in English, as `tr` takes it.
inline constexpr const char* otherFolderText = "Other";

/// The folders plan: each group's apps in one folder named after the group (a second one,
/// "Media 2", past what a folder of `geometry` holds), in the order of `groups` with the development group's
/// and the archive's last, the unclassified apps in a folder `otherName` before them. No page
/// breaks: the folders stand side by side from the first page on. The user's `kept` folders
/// stand whole after their majority group's folder (the archive's and the unclassified ones'
/// after `otherName`); their apps are in no other folder.
std::vector<LayoutUnit> folderUnits(const Classification& classification, const std::vector<GroupDefinition>& groups,
                                    const std::string& otherName, const HomeScreenGeometry& geometry,
                                    const std::vector<LayoutUnit::Folder>& kept = {});

/// The purpose plan's gathering: an app's folder is named after its group, `otherName` for the
/// unclassified.
Gathering purposeGathering(const Classification& classification, const std::vector<GroupDefinition>& groups,
                           const std::string& otherName);

}  // namespace gridmoor
