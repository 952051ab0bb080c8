#pragma once

#include <span>
#include <string>
#include <vector>

#include "LayoutModel/IconItem.hpp"
#include "LayoutModel/IconStateError.hpp"
#include "PropertyList/Value.hpp"

namespace gridmoor {

/// The Home Screen pages after the dock, numbered as lists are: the first page is 1.
class PageList {
public:
    explicit PageList(std::span<const IconList> lists) : pages_(lists.empty() ? lists : lists.subspan(1)) {}

    std::size_t size() const { return pages_.size(); }
    bool empty() const { return pages_.empty(); }
    /// Page `listNumber`, counted from 1. Precondition: 1 ≤ listNumber ≤ size().
    const IconList& operator[](std::size_t listNumber) const { return pages_[listNumber - 1]; }
    auto begin() const { return pages_.begin(); }
    auto end() const { return pages_.end(); }

private:
    std::span<const IconList> pages_;
};

/// The Home Screen layout: list 0 is the dock, lists 1, 2, … the pages in order.
/// A plain value; every query is pure.
class IconState {
public:
    using Placement = gridmoor::Placement;

    IconState() = default;
    explicit IconState(std::vector<IconList> lists) : lists(std::move(lists)) {}

    /// Reads property-list bytes (binary or XML). Raises `plist::Error` for bytes that are
    /// not a property list, else `IconStateError` for a tree of the wrong shape.
    static IconState parse(std::span<const std::uint8_t> bytes);
    /// Builds the state from a property-list tree; raises `IconStateError`. Pass an rvalue
    /// to let the entries move into the state instead of being copied.
    static IconState fromPlistObject(plist::Value value);

    /// The tree the phone understands: one array of entries per list.
    plist::Value plistObject() const;
    /// `plistObject` as a binary property list.
    Bytes serialize() const;

    /// The dock: list 0. Every parsed state has one; a state built without lists has an
    /// empty dock rather than undefined behaviour.
    const IconList& dock() const;
    PageList pages() const { return PageList(lists); }

    /// Every app icon's bundle id in document order; an app with two icons appears twice.
    std::vector<std::string> allBundleIds() const;
    /// The number of entries that are neither apps nor folders, anywhere.
    std::size_t otherItemCount() const;
    /// Every folder, dock included, in document order, an outer folder before its inner ones.
    std::vector<FolderEntry> folders() const;
    /// One placement per app icon and folder, in document order, with keys.
    std::vector<Placement> placements() const;

    friend bool operator==(const IconState&, const IconState&) = default;

    std::vector<IconList> lists;
};

}  // namespace gridmoor
