#pragma once

// Depth-first walks over lists of items, shared by IconItem and IconState so that the
// state-level queries fill one vector instead of concatenating one per item.

#include <string>
#include <vector>

#include "LayoutModel/IconItem.hpp"
#include "LayoutModel/Walk.hpp"

namespace gridmoor::detail {

void appendAllBundleIds(const std::vector<IconList>& lists, std::vector<std::string>& out);
std::size_t countAllOthers(const std::vector<IconList>& lists);
void appendAllFolders(const std::vector<IconList>& lists, std::vector<FolderEntry>& out);
void appendListPlacements(const IconList& items, const std::string& container, std::vector<Placement>& out);

}  // namespace gridmoor::detail
