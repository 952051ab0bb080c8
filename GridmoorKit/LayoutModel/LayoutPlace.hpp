#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace gridmoor {

/// A folder standing directly in a list: list 0 is the dock, 1… the pages.
struct FolderPath {
    std::int64_t list = 0;
    std::int64_t slot = 0;
    friend bool operator==(const FolderPath&, const FolderPath&) = default;
};

/// Where a dragged app is dropped.
struct DropTarget {
    /// On page `list` before item `index`; at the end without an index.
    struct Page {
        std::int64_t list = 0;
        std::optional<std::int64_t> index;
        friend bool operator==(const Page&, const Page&) = default;
    };
    /// Into a folder before position `index` of its items (all its pages as one sequence).
    struct Folder {
        FolderPath path;
        std::optional<std::int64_t> index;
        friend bool operator==(const Folder&, const Folder&) = default;
    };
    std::variant<Page, Folder> target;
    friend bool operator==(const DropTarget&, const DropTarget&) = default;
};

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

}  // namespace gridmoor
