#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Controller/ControllerContext.hpp"
#include "Controller/PendingLayout.hpp"
#include "LayoutModel/LayoutPlace.hpp"

namespace arranzo {

class WindowController;

/// The layout proposed and not written yet, with its history: proposals, Revert, Undo and Redo,
/// the edits the preview asks for (on the pending target, or else the phone's layout) with the
/// message of a refused one, and the App Library's apps brought onto the pages.
class EditController final : public QObject {
    Q_OBJECT

public:
    EditController(ControllerContext& context, WindowController& window);
    ~EditController() override;

    /// The layout proposed and not written yet, with its history.
    const PendingLayout& pending() const { return pending_; }
    const std::optional<gridmoor::IconState>& pendingTarget() const { return pending_.target(); }
    const std::optional<std::string>& pendingOrigin() const { return pending_.origin(); }
    int editCount() const { return pending_.editCount(); }
    /// The headline and second line under the preview; none without a pending target.
    std::optional<PendingSummary> pendingSummary() const;
    const std::optional<std::string>& editMessage() const { return editMessage_; }
    int editMessageToken() const { return editMessageToken_; }
    /// Shows `text` in the status line for 3 seconds, unless a newer message replaces it.
    void showEditMessage(std::string text);

    /// Stores a proposed layout and how it came about; the edit count starts again. The
    /// pending target it replaces can be had back with `undo`.
    void setPending(gridmoor::IconState target, std::string origin);
    /// What the origin line leaves out, for the pending target.
    void setPendingNote(std::string note);
    /// Drops the pending target, its origin and its edit count, and the undo history with them:
    /// for a read, a write, a restore or a lost phone, after which the old targets mean nothing.
    void clearPending();
    /// The user's Revert: drops the pending target as `clearPending` does, but undoably.
    void revert();
    /// Takes back the last change of the pending target (an organize, an edit, a revert), or
    /// makes it again; each is undone or redone whole, with its summary. Nothing while busy.
    void undo();
    void redo();
    bool canUndo() const;
    bool canRedo() const;

    /// Moves an app; true when the layout changed, else the editor's refusal is shown.
    bool moveApp(const std::string& bundleId, const gridmoor::DropTarget& target);
    /// Moves several apps at once, in their order: one edit, undone whole; true when the layout
    /// changed, else the editor's refusal is shown.
    bool moveApps(const std::vector<std::string>& bundleIds, const gridmoor::DropTarget& target);
    /// Renames a folder; an empty or unchanged name, or a path outside the layout, is ignored.
    void renameFolder(const gridmoor::FolderPath& path, const std::string& name);
    /// Drops `dragged` onto `onto`: a new folder of the two, named by their shared purpose group
    /// (the built-in rules) or "Folder"; true when the layout changed, else the refusal is shown.
    bool makeFolder(const std::string& dragged, const std::string& onto);
    /// One folder of several apps, where the first stood, named as above; true when made, else
    /// the refusal is shown.
    bool makeFolder(const std::vector<std::string>& bundleIds);
    /// A new empty page at the end; true when added, else the refusal (the phone has its most pages) is shown.
    bool addPage();
    /// Moves page `from` to stand at `to` (1 is the first page); true when the layout changed.
    bool movePage(std::int64_t from, std::int64_t to);
    /// Deletes an empty page; true when deleted, else the refusal is shown.
    bool deletePage(std::int64_t list);

    /// The installed apps that the shown layout (the pending target, else the phone's) holds on
    /// no page, in name order.
    std::vector<gridmoor::InstalledApp> libraryApps() const;
    /// Puts an App Library app at `target`, or onto the app `onto` (a new folder of the two):
    /// one edit, as a drag of an app already there; true when the layout changed, else the
    /// refusal is shown. False for an app the phone did not list.
    bool addFromLibrary(const std::string& bundleId, const gridmoor::DropTarget& target);
    bool addFromLibraryOnto(const std::string& bundleId, const std::string& onto);

    /// The apps of `layout` that no edit may move, each with the reason told to the user.
    static std::unordered_map<std::string, std::string> fixedReasons(const gridmoor::IconState& layout);
    /// The apps of `layout` whose name or bundle id holds `query`, in the layout's order.
    static std::vector<gridmoor::FindMatch> findApps(const gridmoor::IconState& layout, const std::string& query);

signals:
    void changed();

private:
    // One edit of the pending layout, given the phone's layout: shown when it succeeds, its
    // refusal shown when the editor raises.
    bool edit(const std::function<void(const gridmoor::IconState& phoneLayout)>& change);
    std::optional<gridmoor::IconItem> libraryItem(const std::string& bundleId) const;
    const gridmoor::HomeScreenGeometry& geometry() const;

    ControllerContext& context_;
    WindowController& window_;
    std::shared_ptr<EditController*> self_;  // held weakly by the message's timer

    PendingLayout pending_;
    std::optional<std::string> editMessage_;
    int editMessageToken_ = 0;
    Scheduler::Timer editMessageTimer_;
};

}  // namespace arranzo
