#pragma once

#include <functional>
#include <string>
#include <vector>

#include "LayoutModel/IconState.hpp"
#include "Planner/Composer.hpp"
#include "Planner/LayoutUnit.hpp"

namespace gridmoor {

/// How the loose apps of a plan are gathered into folders when the phone's pages cannot hold
/// them all loose.
struct Gathering {
    /// What a folder of gathered apps is named after, per app: its group's name, its initial,
    /// its colour family.
    std::function<std::string(const std::string& bundleId)> label;
    /// A folder takes consecutive labels while it has room and is named by its first and last
    /// ("A–C"); otherwise a folder holds one label and a second one of it is "Media 2".
    bool ranges = false;
};

/// `name`, then "`name` 2", "`name` 3"… for the same name met again.
class FolderNames {
public:
    std::string next(const std::string& name);

private:
    std::vector<std::pair<std::string, int>> used_;
};

/// `apps` in folders of at most what a folder of `geometry` holds, in their order, each named
/// `name`, "`name` 2"…
std::vector<LayoutUnit> chunkedFolders(const std::string& name, const std::vector<std::string>& apps, FolderNames& names,
                                       const HomeScreenGeometry& geometry);

/// Composes `units` over `current` as the composer does, but within the page limit of the
/// composer's geometry:
/// when the plan's loose apps would need more pages than it allows, every run of loose apps
/// keeps as many apps loose as fit (the same number for every run) and the rest go, in their
/// order, into folders named by `gathering` right after them. Page breaks and the plan's
/// folders stay. Only when even that cannot fit are the page breaks given up, and the archive
/// folder's page of its own. Raises what the composer raises.
/// `gatheredApps`, when given, is set to how many apps went into gathered folders.
IconState composeWithinPages(const Composer& composer, const std::vector<LayoutUnit>& units, const IconState& current,
                             const Gathering& gathering, std::size_t* gatheredApps = nullptr);

/// `units` with every run of loose apps longer than `keep` reduced to `keep` slots: loose apps
/// first, then the folders of the rest, each holding at most what a folder of `geometry` holds.
std::vector<LayoutUnit> gathered(const std::vector<LayoutUnit>& units, std::size_t keep, const Gathering& gathering,
                                 const HomeScreenGeometry& geometry);

}  // namespace gridmoor
