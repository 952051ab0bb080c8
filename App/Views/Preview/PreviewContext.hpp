#pragma once

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

#include "LayoutModel/IconState.hpp"
#include "LayoutModel/LayoutPlace.hpp"
#include "Views/Preview/PageGeometry.hpp"
#include "Views/Preview/PreviewCursor.hpp"
#include "Views/Preview/PreviewPainters.hpp"

namespace arranzo {

/// The edits the preview may ask for; handed in by the screen that shows it.
struct PreviewEditing {
    std::function<bool(const std::string& bundleId, const gridmoor::DropTarget& target)> move;
    std::function<void(const gridmoor::FolderPath& path, const std::string& name)> rename;
    /// An app dropped onto the middle of another app's icon on a page: a new folder of the two.
    std::function<bool(const std::string& dragged, const std::string& onto)> makeFolder;
    /// The apps of a layout that no edit may move, each with the reason told to the user.
    std::function<std::unordered_map<std::string, std::string>(const gridmoor::IconState& layout)> fixedReasons;
};

/// What the pieces of one preview share.
struct PreviewContext {
    IconImages* images = nullptr;
    const std::optional<PreviewEditing>* editing = nullptr;
    const std::unordered_map<std::string, std::string>* fixedReasons = nullptr;
    const std::optional<std::string>* highlighted = nullptr;  // the app a search found
    const std::optional<PreviewCursor>* cursor = nullptr;      // where the keyboard is, when it shows
    const std::optional<std::string>* carried = nullptr;      // the app the keyboard carries
    bool keyboardFocus = false;                                // the ring shows only while the preview has the keys
    bool reduceMotion = false;
    const PageGeometry* geometry = nullptr;                   // the device's grid on the pages
    bool isCarrying() const { return carried && carried->has_value(); }
    /// Whether the keyboard's ring stands on `place`.
    bool hasCursor(const std::optional<PreviewCursor>& place) const { return keyboardFocus && place && cursor && *cursor == *place; }
    bool isEditing() const { return editing && editing->has_value(); }
};

}  // namespace arranzo
