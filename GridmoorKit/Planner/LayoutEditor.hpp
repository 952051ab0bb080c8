#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "Classifier/GroupDefinition.hpp"
#include "LayoutModel/HomeScreenGeometry.hpp"
#include "LayoutModel/IconState.hpp"
#include "LayoutModel/LayoutPlace.hpp"

namespace gridmoor {

/// Why an edit is refused; `description` is the text shown to the user.
class EditError : public std::exception {
public:
    struct InDock { std::string bundleId; friend bool operator==(const InDock&, const InDock&) = default; };
    struct MultipleIcons { std::string bundleId; friend bool operator==(const MultipleIcons&, const MultipleIcons&) = default; };
    struct UnknownApp { std::string bundleId; friend bool operator==(const UnknownApp&, const UnknownApp&) = default; };
    // Each limit is the device's, as the edit was given it.
    struct PageFull {
        std::int64_t list = 0;
        std::int64_t capacity = HomeScreenGeometry::iPhone.slotsPerPage();
        friend bool operator==(const PageFull&, const PageFull&) = default;
    };
    struct PageNotFound { std::int64_t list = 0; friend bool operator==(const PageNotFound&, const PageNotFound&) = default; };
    struct FolderNotFound { FolderPath path; friend bool operator==(const FolderNotFound&, const FolderNotFound&) = default; };
    struct Dock { friend bool operator==(const Dock&, const Dock&) = default; };
    struct TooManyPages {
        std::int64_t max = HomeScreenGeometry::iPhone.maxPages;
        friend bool operator==(const TooManyPages&, const TooManyPages&) = default;
    };
    struct FolderInDock { friend bool operator==(const FolderInDock&, const FolderInDock&) = default; };
    struct SameApp { std::string bundleId; friend bool operator==(const SameApp&, const SameApp&) = default; };
    /// The pages from `list` on (as many as the phone takes) have no room for `count` apps.
    struct NoRoom {
        std::int64_t list = 0;
        std::size_t count = 0;
        friend bool operator==(const NoRoom&, const NoRoom&) = default;
    };
    struct FolderFull {
        std::int64_t max = HomeScreenGeometry::iPhone.maxFolderApps();
        friend bool operator==(const FolderFull&, const FolderFull&) = default;
    };
    struct PageNotEmpty { std::int64_t list = 0; friend bool operator==(const PageNotEmpty&, const PageNotEmpty&) = default; };
    struct LastPage { friend bool operator==(const LastPage&, const LastPage&) = default; };
    struct TooFewApps { friend bool operator==(const TooFewApps&, const TooFewApps&) = default; };
    /// An app from the App Library that the layout already holds.
    struct AlreadyPlaced { std::string bundleId; friend bool operator==(const AlreadyPlaced&, const AlreadyPlaced&) = default; };
    using Case = std::variant<InDock, MultipleIcons, UnknownApp, PageFull, PageNotFound, FolderNotFound, Dock, TooManyPages,
                              FolderInDock, SameApp, NoRoom, FolderFull, PageNotEmpty, LastPage, TooFewApps, AlreadyPlaced>;

    explicit EditError(Case errorCase);

    const Case& errorCase() const { return case_; }
    const std::string& description() const { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

    friend bool operator==(const EditError& a, const EditError& b) { return a.case_ == b.case_; }

private:
    Case case_;
    std::string description_;
};

/// Edits of a pending layout from the phone preview. Pure: every edit returns a new layout
/// and leaves the one passed in as it was. `geometry` is the device's Home Screen, whose
/// limits (a page's slots, a folder page's, the pages) the edits keep.
namespace LayoutEditor {

/// The apps that cannot be moved, and why: in the dock, or shown more than once.
std::unordered_map<std::string, EditError> fixedReasons(const IconState& layout);
std::optional<EditError> fixedReason(const std::string& bundleId, const IconState& layout);

/// The layout with the app moved to `target`. Raises `EditError`, checking in this order:
/// a fixed app, the target, finding the app, the page's room.
IconState move(const std::string& bundleId, const DropTarget& target, const IconState& layout, const HomeScreenGeometry& geometry);

/// The layout with several apps moved, in the order given, to `target`: one edit, refused
/// whole. Onto a page they take its free slots from the index on and flow onto the start of the
/// pages after it (new ones at the end, while the phone takes more) when it fills; into a
/// folder they go in a row, up to what a folder holds. One app moves as `move` moves it.
/// Raises `EditError`: a fixed or unknown app, the target, NoRoom, FolderFull.
IconState moveApps(const std::vector<std::string>& bundleIds, const DropTarget& target, const IconState& layout,
                   const HomeScreenGeometry& geometry);

/// The layout with page `from` (1 is the first) moved to stand at `to`, widgets and all.
/// Raises `EditError` (PageNotFound) for a page that is not there.
IconState movePage(std::int64_t from, std::int64_t to, const IconState& layout);

/// The layout without page `list`, which must be empty. Raises `EditError`: PageNotFound,
/// PageNotEmpty, LastPage (the Home Screen keeps one page).
IconState deletePage(std::int64_t list, const IconState& layout);

/// The layout with a new folder named `name` holding `bundleIds` in their order, where the
/// first of them stood (in a folder: after that folder). Raises `EditError`: TooFewApps, a
/// fixed or unknown app, FolderFull.
IconState makeFolder(const std::vector<std::string>& bundleIds, const std::string& name, const IconState& layout,
                     const HomeScreenGeometry& geometry);

/// The layout with a new empty page at the end. Raises `EditError` (TooManyPages) when the
/// layout has the most pages a phone takes already. An empty page left empty is dropped by the
/// next move, as the phone would drop it.
IconState addPage(const IconState& layout, const HomeScreenGeometry& geometry);

/// The layout with `dragged` dropped onto `onto`: a new folder named `name` stands where
/// `onto` stood, holding `onto` and then `dragged`. Raises `EditError`, checking in this order:
/// the same app twice, a fixed app (either), `onto` in the Dock (FolderInDock), finding both
/// (each must stand loose on a page).
IconState makeFolder(const std::string& dragged, const std::string& onto, const std::string& name, const IconState& layout);

/// The entry of an app that no page holds (one from the App Library), as written to the phone.
IconItem libraryApp(const std::string& bundleId, const std::string& name, const std::string& version);

/// The layout with `app`, which it does not hold yet (an app from the App Library), put at
/// `target` as `move` would put it there. Raises `EditError`: AlreadyPlaced, then as `move`.
IconState addApp(const IconItem& app, const DropTarget& target, const IconState& layout, const HomeScreenGeometry& geometry);

/// The layout with `app`, which it does not hold yet, dropped onto `onto`: a new folder of the
/// two, as `makeFolder` makes it. Raises `EditError`: AlreadyPlaced, then as `makeFolder`.
IconState addAppOnto(const IconItem& app, const std::string& onto, const std::string& name, const IconState& layout);

/// The name of a folder made of two apps: their purpose group's name when both have the same
/// one, else "Folder".
std::string folderName(const std::optional<GroupID>& first, const std::optional<GroupID>& second);

/// The layout with the folder at `path` renamed (its name and the "displayName" written to
/// the phone); unchanged when no folder stands there.
IconState renameFolder(const FolderPath& path, const std::string& name, const IconState& layout);

}  // namespace LayoutEditor

}  // namespace gridmoor
