#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "LayoutModel/IconState.hpp"
#include "Planner/LayoutEditor.hpp"

namespace gridmoor {

/// Where an app that matches a search stands.
struct FindMatch {
    std::string bundleId;
    /// The page (0 is the first page); none for the Dock.
    std::optional<std::int64_t> page;
    /// The folder holding it and its page in that folder; none when it stands loose.
    std::optional<FolderPath> folder;
    std::int64_t folderPage = 0;
    friend bool operator==(const FindMatch&, const FindMatch&) = default;
};

/// The apps whose display name or bundle id holds `query` (case and accents folded, spaces at
/// either end ignored), in the order of the layout: the Dock, then each page, an app in a
/// folder where its folder stands. Nothing for an empty query.
std::vector<FindMatch> findApps(const IconState& layout, const std::string& query);

}  // namespace gridmoor
