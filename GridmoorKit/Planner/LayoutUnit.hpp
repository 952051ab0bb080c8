#pragma once

#include <cstddef>
#include <optional>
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
    /// Where a folder stands in the layout being composed: page list and slot.
    struct Place {
        std::size_t list = 0, slot = 0;
        friend bool operator==(const Place&, const Place&) = default;
    };
    struct Folder {
        std::string name;
        std::vector<std::string> apps;
        /// The user's folder at this place of the layout, kept whole: its pages stand as they
        /// were, with everything on them that no plan moves (web clips, apps with another
        /// icon), and `apps` it did not hold follow on its last page. None: 9 apps to a page.
        std::optional<Place> source;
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
