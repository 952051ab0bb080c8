#pragma once

#include <vector>

#include "LayoutModel/IconItem.hpp"

namespace gridmoor {

/// Calls `visit(bundleId)` for every app icon in `items`, folders at any depth included, in
/// document order, without collecting the ids first.
template <typename Visit>
void forEachBundleId(const IconList& items, Visit&& visit) {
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

/// Calls `visit(item)` for every app icon in `lists`, folders at any depth included, in
/// document order.
template <typename Visit>
void forEachApp(const IconList& items, Visit&& visit) {
    for (const IconItem& item : items) {
        if (item.app()) {
            visit(item);
        } else if (const auto* folder = item.folder()) {
            for (const IconList& page : folder->pages) forEachApp(page, visit);
        }
    }
}

template <typename Visit>
void forEachApp(const std::vector<IconList>& lists, Visit&& visit) {
    for (const IconList& list : lists) forEachApp(list, visit);
}

}  // namespace gridmoor
