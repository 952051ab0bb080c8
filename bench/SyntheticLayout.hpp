#pragma once

// A cluttered phone of any size, for benchmarks: every page holds a widget, 19 apps and
// 4 folders of 5 apps, so 15 pages carry about 600 apps. App entries carry the keys a
// phone sends, so parsing and writing cost what they cost on real data.

#include <string>

#include "LayoutModel/IconState.hpp"
#include "PropertyList/Value.hpp"

namespace gridmoor::bench {

inline plist::Value syntheticApp(int n) {
    const std::string id = "com.example.vendor" + std::to_string(n % 37) + ".app" + std::to_string(n);
    return plist::Dictionary{
        {"bundleIdentifier", id},
        {"displayName", "App " + std::to_string(n)},
        {"displayIdentifier", id},
        {"bundleVersion", std::to_string(1 + n % 9) + ".0." + std::to_string(n % 13)},
        {"iconModDate", plist::Date{800000000000000 + std::int64_t{n} * 1000003}},
    };
}

inline plist::Value syntheticLayoutTree(int pages) {
    int n = 0;
    plist::Array dock;
    for (int i = 0; i < 4; ++i) dock.push_back(syntheticApp(n++));
    plist::Array top{dock};
    for (int p = 0; p < pages; ++p) {
        plist::Array page;
        page.push_back(plist::Dictionary{{"iconType", "custom"},
                                         {"elementType", "widget"},
                                         {"gridSize", "medium"},
                                         {"containerBundleIdentifier", "com.example.widgets"}});
        for (int i = 0; i < 19; ++i) page.push_back(syntheticApp(n++));
        for (int f = 0; f < 4; ++f) {
            plist::Array contents;
            for (int i = 0; i < 5; ++i) contents.push_back(syntheticApp(n++));
            page.push_back(plist::Dictionary{{"listType", "folder"},
                                             {"displayName", "Folder " + std::to_string(f)},
                                             {"iconLists", plist::Array{contents}}});
        }
        top.push_back(page);
    }
    return top;
}

inline IconState syntheticLayout(int pages) { return IconState::fromPlistObject(syntheticLayoutTree(pages)); }

}  // namespace gridmoor::bench
