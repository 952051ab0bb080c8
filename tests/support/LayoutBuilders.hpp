#pragma once

// Small builders for icon-state trees, so that a test states the layout it means in a line.

#include <string>
#include <vector>

#include "LayoutModel/IconState.hpp"
#include "PropertyList/Value.hpp"

namespace gridmoor::test {

inline plist::Value app(const std::string& bundleId) {
    return plist::Dictionary{{"bundleIdentifier", bundleId}, {"displayName", bundleId + " app"}};
}

inline plist::Value folder(const std::string& name, std::vector<plist::Array> pages) {
    plist::Array iconLists;
    for (auto& page : pages) iconLists.push_back(std::move(page));
    return plist::Dictionary{{"listType", "folder"}, {"displayName", name}, {"iconLists", iconLists}};
}

inline plist::Value widget(const std::string& kind = "com.apple.weather.widget", const std::string& size = "small") {
    return plist::Dictionary{{"iconType", "custom"}, {"elementType", "widget"}, {"gridSize", size},
                             {"containerBundleIdentifier", kind}};
}

/// A widget of `size` ("small", "medium", "large"); a 2 × 2, 4 × 2 or 4 × 4 block of slots.
inline plist::Value sizedWidget(const std::string& size) { return widget("com.example.widget." + size, size); }

/// A layout tree: the dock first, then the pages.
inline plist::Value tree(std::vector<plist::Array> lists) {
    plist::Array top;
    for (auto& list : lists) top.push_back(std::move(list));
    return top;
}

inline IconState state(std::vector<plist::Array> lists) { return IconState::fromPlistObject(tree(std::move(lists))); }

/// `count` apps named prefix0, prefix1, …
inline plist::Array apps(const std::string& prefix, int count) {
    plist::Array out;
    for (int i = 0; i < count; ++i) out.push_back(app(prefix + std::to_string(i)));
    return out;
}

}  // namespace gridmoor::test
