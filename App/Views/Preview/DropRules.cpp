#include "Views/Preview/DropRules.hpp"

#include <algorithm>

namespace arranzo {

Drop dropAt(const DropSpot& spot, const gridmoor::IconItem* item, const std::vector<std::string>& carried, FolderMaking folders) {
    using gridmoor::DropTarget;
    using K = DropSpot::Kind;
    if (carried.empty()) return {};
    const gridmoor::FolderPath folder{spot.list, spot.slot};
    switch (spot.kind) {
        case K::item: {
            if (!item) return {};
            const auto* app = item->app();
            if (app && std::find(carried.begin(), carried.end(), app->bundleId) != carried.end()) return {};  // onto itself
            if (app && spot.middle && carried.size() == 1 && folders == FolderMaking::allowed) {
                return Drop::folderWith(app->bundleId);
            }
            if (item->folder()) return Drop::moveTo({DropTarget::Folder{folder, std::nullopt}});
            return Drop::moveTo({DropTarget::Page{spot.list, spot.slot}});
        }
        case K::emptyCell:
        case K::pageNumber:
        case K::outsideFolder: return Drop::moveTo({DropTarget::Page{spot.list, std::nullopt}});
        case K::dock: return Drop::moveTo({DropTarget::Page{0, std::nullopt}});
        case K::folderItem: return Drop::moveTo({DropTarget::Folder{folder, spot.position}});
        case K::folderRoom: return Drop::moveTo({DropTarget::Folder{folder, std::nullopt}});
        case K::nothing: return {};
    }
    return {};
}

}  // namespace arranzo
