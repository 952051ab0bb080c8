#pragma once

#include <string>

namespace gridmoor {

/// Where one app icon or folder sits in a layout, with a key that names the same icon in
/// another layout of the same apps. Widgets and other entries have no placement.
struct Placement {
    /// The app's bundle id; for a folder, "folder:" followed by its name.
    std::string bundleId;
    /// "dock", "page 3", or a folder page below them: "page 2/folder Work#0/page 1".
    std::string container;
    bool isFolder = false;
    /// `bundleId` for the first occurrence in document order, then "bundleId#1", "#2", ….
    std::string key;

    friend bool operator==(const Placement&, const Placement&) = default;
};

}  // namespace gridmoor
