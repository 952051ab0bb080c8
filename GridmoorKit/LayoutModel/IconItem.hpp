#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "LayoutModel/Placement.hpp"
#include "PropertyList/BinaryWriter.hpp"
#include "PropertyList/Value.hpp"

namespace gridmoor {

class IconItem;

/// One list of entries in display order: the dock, a Home Screen page or a folder page.
using IconList = std::vector<IconItem>;

/// A folder found anywhere in a layout. A view into the layout it came from: valid while
/// that layout lives and is not changed.
struct FolderEntry {
    std::string_view name;
    std::span<const IconList> pages;
};

/// One entry of a Home Screen list: an app, a folder, or anything else (a widget, a stack,
/// a web clip), which is carried as it came. Every dictionary read is kept whole in `raw`
/// so that keys the program does not know survive a read-modify-write cycle.
class IconItem {
public:
    struct App {
        std::string bundleId;
        plist::Dictionary raw;  // the whole entry, "bundleIdentifier" included
        friend bool operator==(const App&, const App&) = default;
    };
    struct Folder {
        std::string name;
        std::vector<IconList> pages;
        plist::Dictionary raw;  // the whole entry; "iconLists" is rebuilt from `pages` on writing
        friend bool operator==(const Folder&, const Folder&) = default;
    };
    struct Other {
        plist::Value raw;
        friend bool operator==(const Other&, const Other&) = default;
    };

    IconItem(App app) : kind_(std::move(app)) {}
    IconItem(Folder folder) : kind_(std::move(folder)) {}
    IconItem(Other other) : kind_(std::move(other)) {}

    /// Parses one entry of the phone's icon state. Raises `IconStateError`
    /// (`folderPagesNotArray`, from this entry or one nested in it). Pass an rvalue to
    /// let the entry's dictionary move into `raw` instead of being copied.
    static IconItem fromPlistObject(plist::Value value);

    /// The entry as the phone's tree: `raw` as stored; for a folder, `raw` with
    /// "iconLists" replaced by the current pages.
    plist::Value plistObject() const;
    /// Writes `plistObject` to `writer` without building it.
    void write(plist::BinaryWriter& writer) const;

    const App* app() const { return std::get_if<App>(&kind_); }
    const Folder* folder() const { return std::get_if<Folder>(&kind_); }
    const Other* other() const { return std::get_if<Other>(&kind_); }
    App* app() { return std::get_if<App>(&kind_); }
    Folder* folder() { return std::get_if<Folder>(&kind_); }

    /// The bundle id of an app; none for folders and other entries.
    std::optional<std::string> bundleId() const;
    /// An app's "displayName" when it is a string; a folder's name; none otherwise.
    std::optional<std::string> displayName() const;
    /// Every app's bundle id in this entry, in document order; an app's own id for an app.
    std::vector<std::string> allBundleIds() const;
    /// The number of other entries here, inside folders included (1 for an other entry).
    std::size_t otherItemCount() const;
    /// This folder and every folder inside it, outer first; empty for apps and others.
    std::vector<FolderEntry> folders() const;

    /// The placements of `items`, held in `container`, in document order, keys left empty.
    static std::vector<Placement> placements(const IconList& items, const std::string& container);

    friend bool operator==(const IconItem&, const IconItem&) = default;

private:
    std::variant<App, Folder, Other> kind_;
};

}  // namespace gridmoor
