#pragma once

#include <cstddef>
#include <string>
#include <variant>
#include <vector>

namespace gridmoor {

/// One step of a plan: loose apps, a folder of apps, or a page break.
struct LayoutUnit {
    struct Apps {
        std::vector<std::string> bundleIds;
        friend bool operator==(const Apps&, const Apps&) = default;
    };
    struct Folder {
        std::string name;
        std::vector<std::string> apps;
        /// How many of `apps` each folder page holds, in order, for a folder that keeps its own
        /// pages; empty: 9 to a page.
        std::vector<std::size_t> pageSizes;
        friend bool operator==(const Folder&, const Folder&) = default;
    };
    /// Continue on a fresh page, unless the current page is still empty.
    struct NewPage {
        friend bool operator==(const NewPage&, const NewPage&) = default;
    };

    std::variant<Apps, Folder, NewPage> unit;

    static LayoutUnit apps(std::vector<std::string> ids) { return {Apps{std::move(ids)}}; }
    static LayoutUnit folder(std::string name, std::vector<std::string> ids) { return {Folder{std::move(name), std::move(ids), {}}}; }
    static LayoutUnit newPage() { return {NewPage{}}; }

    friend bool operator==(const LayoutUnit&, const LayoutUnit&) = default;
};

}  // namespace gridmoor
