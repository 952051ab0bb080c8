#pragma once

#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "Classifier/Classification.hpp"
#include "Classifier/GroupDefinition.hpp"
#include "Classifier/RememberedChoices.hpp"
#include "LayoutModel/HomeScreenGeometry.hpp"
#include "LayoutModel/IconState.hpp"
#include "Planner/LayoutUnit.hpp"

namespace gridmoor {

/// The names Arranzo gives folders: a group's (the archive's and the development folder's
/// included), "Other", a colour family, a range of initials ("A–C", "#"), each also with the
/// number of a second folder of the same name ("Media & Social 2"), and each in English and in
/// every language Arranzo speaks, so that a folder named in German yesterday is still
/// Arranzo's today. Every other folder is one the user made.
class ArranzoFolderNames {
public:
    explicit ArranzoFolderNames(const std::vector<GroupDefinition>& groups);
    bool contains(const std::string& name) const;

private:
    std::unordered_set<std::string> names_;
};

/// Whether Arranzo gives folders this name (see ArranzoFolderNames).
bool isArranzoFolderName(const std::string& name, const std::vector<GroupDefinition>& groups);

/// The folders the user made, on the pages of `layout` (not the dock), in document order: each
/// with its name, its movable apps in order and its place, so that the composer makes it again
/// whole. A folder holding no movable app is left out.
std::vector<LayoutUnit::Folder> userFolders(const IconState& layout, const std::vector<GroupDefinition>& groups);

/// The apps of `folders`.
std::set<std::string> appsIn(const std::vector<LayoutUnit::Folder>& folders);

/// `folders` with the apps that `remembered` puts into one of them by name, and that stand in
/// none of them, added at its end (the first folder of that name; never past what a folder of `geometry`
/// holds). Only ids among `movable` are added. `added`, when given, receives their ids.
std::vector<LayoutUnit::Folder> withRememberedApps(std::vector<LayoutUnit::Folder> folders, const RememberedChoices& remembered,
                                                   const std::vector<std::string>& movable, const HomeScreenGeometry& geometry,
                                                   std::set<std::string>* added = nullptr);

/// The group a kept folder goes with in a purpose organise: the one most of its apps belong to,
/// ties to the first app's; none when most of them are unclassified.
std::optional<GroupID> majorityGroup(const LayoutUnit::Folder& folder, const Classification& classification);

/// `units` with each folder of `folders` standing where its first app stands in the runs of
/// loose apps (that app having stood in for the folder in a sort), the run split around it.
std::vector<LayoutUnit> withFoldersAtTheirFirstApps(const std::vector<LayoutUnit>& units,
                                                    const std::vector<LayoutUnit::Folder>& folders);

/// What the user taught by moving apps by hand, read from the layout written: for each app of
/// `moved`, the folder it stands in when the user made that folder, else the group of the page
/// or folder it stands in, when more than half of the other apps there (by `classification`,
/// the moved ones not counted) are of that group. An app put where no group holds the majority
/// teaches nothing.
RememberedChoices learnedChoices(const IconState& written, const std::set<std::string>& moved, const Classification& classification,
                                 const std::vector<GroupDefinition>& groups);

/// `stored` with what was `learned`: a choice of the group the built-in rules give anyway
/// (`builtIn`, no choice remembered) forgets the app's choice instead.
void remember(RememberedChoices& stored, const RememberedChoices& learned, const Classification& builtIn);

}  // namespace gridmoor
