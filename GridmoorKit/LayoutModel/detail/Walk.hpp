#pragma once

// Depth-first walks over lists of items, shared by IconItem and IconState so that the
// state-level queries fill one vector instead of concatenating one per item.

#include <string>
#include <vector>

#include "LayoutModel/IconItem.hpp"

namespace gridmoor::detail {

/// Calls `visit(bundleId)` for every app icon in `items`, in document order.
template <typename Visit>
void forEachBundleId(const IconList& items, Visit& visit) {
    for (const IconItem& item : items) {
        if (const auto* app = item.app()) {
            visit(app->bundleId);
        } else if (const auto* folder = item.folder()) {
            for (const IconList& page : folder->pages) forEachBundleId(page, visit);
        }
    }
}

template <typename Visit>
void forEachBundleId(const std::vector<IconList>& lists, Visit&& visit) {
    for (const IconList& list : lists) forEachBundleId(list, visit);
}

void appendAllBundleIds(const std::vector<IconList>& lists, std::vector<std::string>& out);
std::size_t countAllOthers(const std::vector<IconList>& lists);
void appendAllFolders(const std::vector<IconList>& lists, std::vector<FolderEntry>& out);
void appendListPlacements(const IconList& items, const std::string& container, std::vector<Placement>& out);

}  // namespace gridmoor::detail
