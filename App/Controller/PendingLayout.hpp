#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Classifier/GroupDefinition.hpp"
#include "LayoutModel/HomeScreenGeometry.hpp"
#include "LayoutModel/IconState.hpp"
#include "LayoutModel/LayoutPlace.hpp"

namespace arranzo {

/// The two lines under the preview while a proposed layout waits to be written.
struct PendingSummary {
    std::string title;
    std::string detail;
    friend bool operator==(const PendingSummary&, const PendingSummary&) = default;
};

/// The layout proposed for the phone and not written yet: the pending target, how it came about
/// (its origin, and a note of what the origin leaves out), the edits made by hand since, and
/// the history that takes every change back and makes it again.
///
/// Edits work on the pending target, or on the phone's layout when there is none (the first
/// edit starts a target without an origin), within the limits of the phone's Home Screen
/// `geometry`. An edit the layout editor refuses raises its
/// `gridmoor::EditError` and changes nothing.
class PendingLayout {
public:
    const std::optional<gridmoor::IconState>& target() const { return target_; }
    const std::optional<std::string>& origin() const { return origin_; }
    const std::optional<std::string>& note() const { return note_; }
    int editCount() const { return editCount_; }
    /// The apps the user moved by hand (dragged, moved from the keyboard, made a folder of)
    /// since the target was proposed: what applying it may teach.
    const std::set<std::string>& movedByHand() const { return movedByHand_; }

    /// A proposed layout and how it came about; the edit count starts again. The target it
    /// replaces can be had back with `undo`.
    void propose(gridmoor::IconState target, std::string origin);
    /// What the origin line leaves out (apps sorted without their genre), for the current target.
    void setNote(std::string note) { note_ = std::move(note); }
    /// Drops the target, its origin and its edit count, and the history with them: after a read,
    /// a write, a restore or a lost phone the old targets mean nothing.
    void clear();
    /// The user's Revert: drops the target as `clear` does, but undoably. False without a target.
    bool revert();

    /// Takes back the last change (a proposal, an edit, a revert), or makes it again; each whole,
    /// with its summary. False when there is none.
    bool undo();
    bool redo();
    bool hasUndo() const { return !undoHistory_.empty(); }
    bool hasRedo() const { return !redoHistory_.empty(); }

    // The edits, each counted and undoable.

    void move(const std::string& bundleId, const gridmoor::DropTarget& target, const gridmoor::IconState& phoneLayout, const gridmoor::HomeScreenGeometry& geometry);
    /// False, and nothing counted, for an empty or unchanged name or a path that holds no folder.
    bool renameFolder(const gridmoor::FolderPath& path, const std::string& name, const gridmoor::IconState& phoneLayout);
    /// A new folder of the two apps, named by their shared purpose group (the built-in rules) or "Folder".
    void makeFolder(const std::string& dragged, const std::string& onto, const std::vector<gridmoor::GroupDefinition>& groups,
                    const gridmoor::IconState& phoneLayout);
    /// A new empty page at the end.
    void addPage(const gridmoor::IconState& phoneLayout, const gridmoor::HomeScreenGeometry& geometry);
    /// Several apps moved at once, in their order: one edit.
    void moveApps(const std::vector<std::string>& bundleIds, const gridmoor::DropTarget& target, const gridmoor::IconState& phoneLayout,
                  const gridmoor::HomeScreenGeometry& geometry);
    /// A page moved to another place, widgets and all; false, and nothing counted, for a page
    /// moved onto itself.
    bool movePage(std::int64_t from, std::int64_t to, const gridmoor::IconState& phoneLayout);
    /// An empty page deleted.
    void deletePage(std::int64_t list, const gridmoor::IconState& phoneLayout);
    /// An app from the App Library put at `target`, or dropped onto `onto` (a new folder of the
    /// two, named as `makeFolder` names it).
    void addApp(const gridmoor::IconItem& app, const gridmoor::DropTarget& target, const gridmoor::IconState& phoneLayout,
                const gridmoor::HomeScreenGeometry& geometry);
    void addAppOnto(const gridmoor::IconItem& app, const std::string& onto, const std::vector<gridmoor::GroupDefinition>& groups,
                    const gridmoor::IconState& phoneLayout);
    /// One folder of several apps, named by their shared purpose group (the built-in rules) or "Folder".
    void makeFolder(const std::vector<std::string>& bundleIds, const std::vector<gridmoor::GroupDefinition>& groups,
                    const gridmoor::IconState& phoneLayout, const gridmoor::HomeScreenGeometry& geometry);

    /// The headline and second line under the preview; none without a target.
    std::optional<PendingSummary> summary(gridmoor::DeviceClass device = gridmoor::DeviceClass::iPhone) const;
    /// "<count> manual edits".
    static std::string editsDescription(int count);

private:
    struct State {
        std::optional<gridmoor::IconState> target;
        std::optional<std::string> origin, note;
        int editCount = 0;
        std::set<std::string> movedByHand;
    };
    State state() const { return State{target_, origin_, note_, editCount_, movedByHand_}; }
    void restore(State state);
    void remember();  // before a change that can be undone
    const gridmoor::IconState& base(const gridmoor::IconState& phoneLayout) const { return target_ ? *target_ : phoneLayout; }
    void edited(gridmoor::IconState layout);

    std::optional<gridmoor::IconState> target_;
    std::optional<std::string> origin_;
    std::optional<std::string> note_;
    int editCount_ = 0;
    std::set<std::string> movedByHand_;
    std::vector<State> undoHistory_, redoHistory_;
};

}  // namespace arranzo
