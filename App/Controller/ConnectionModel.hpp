#pragma once

#include <QObject>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Classifier/GroupDefinition.hpp"
#include "Classifier/RememberedChoices.hpp"
#include "Controller/DemoPhone.hpp"
#include "Controller/GenreSource.hpp"
#include "Controller/IconLibrary.hpp"
#include "Controller/LayoutSnapshot.hpp"
#include "Controller/PendingLayout.hpp"
#include "Controller/Scheduler.hpp"
#include "Controller/ScreenState.hpp"
#include "DeviceKit/DeviceTransport.hpp"
#include "Planner/AlphabeticalPlan.hpp"
#include "Planner/Find.hpp"
#include "Planner/LayoutEditor.hpp"
#include "Planner/LayoutUnit.hpp"
#include "Planner/PageBudget.hpp"
#include "Safety/Backup.hpp"
#include "Safety/LayoutApplier.hpp"

namespace arranzo {

/// Written when a snapshot folder was given at launch: preview snapshots of the first layout
/// read (raising on failure, which fails the read), then the application is asked to quit.
struct SnapshotHook {
    std::filesystem::path directory;
    std::function<void(const std::filesystem::path& directory, const LayoutSnapshot& snapshot, gridmoor::DeviceSession& session)> write;
    std::function<void()> quit;
};

/// Display names in the user's language's order: case and accents folded, numbers by value.
gridmoor::NameOrder collatedNameOrder();

/// The controller behind one window: the connection to one phone and everything the screen
/// shows. Lives on the UI thread; every device call runs on a worker through the scheduler.
/// Views read its fields and call its operations; `changed` tells them to look again.
///
/// Its parts live in files of their own: the connection's phases here (ConnectionModel.cpp),
/// the organise flows (OrganizeFlows.cpp), the writes, restores and backups (WriteFlows.cpp),
/// the edits from the preview (EditFlows.cpp); the pending layout with its undo history is a
/// `PendingLayout` it owns.
class ConnectionModel final : public QObject {
    Q_OBJECT

public:
    struct Collaborators {
        std::shared_ptr<gridmoor::DeviceTransport> transport;
        std::shared_ptr<gridmoor::BackupStoring> backupStore;
        IconLibrary* icons = nullptr;  // shared with the views; outlives the controller
        GenreSource genreSource;
        std::optional<SnapshotHook> snapshot;
        /// Where what the user taught by moving apps is kept; none: nothing is remembered.
        std::optional<gridmoor::ChoicesFile> choices;
    };

    ConnectionModel(Collaborators collaborators, Scheduler& scheduler,
                    std::chrono::steady_clock::duration pollInterval = std::chrono::seconds(2), QObject* parent = nullptr);
    ~ConnectionModel() override;

    // The fields, in the order views and later flows rely on.
    const Phase& phase() const { return phase_; }
    bool lostConnection() const { return lostConnection_; }
    bool discardedOnDisconnect() const { return discardedOnDisconnect_; }
    bool busy() const { return busy_; }
    /// The layout proposed and not written yet, with its history.
    const PendingLayout& pending() const { return pending_; }
    const std::optional<gridmoor::IconState>& pendingTarget() const { return pending_.target(); }
    const std::optional<std::string>& pendingOrigin() const { return pending_.origin(); }
    int editCount() const { return pending_.editCount(); }
    const std::optional<std::string>& editMessage() const { return editMessage_; }
    int editMessageToken() const { return editMessageToken_; }
    const std::optional<ApplyOutcome>& outcome() const { return outcome_; }
    /// The backups: the connected phone's first, then those that name no phone, then each other
    /// phone's, together.
    const std::vector<gridmoor::Backup>& backups() const { return backups_; }
    /// The udid of the phone connected last; empty before any.
    const std::string& connectedUdid() const { return udid_; }
    /// A backup that names a phone other than the connected one.
    bool isOtherPhones(const gridmoor::Backup& backup) const;
    const std::optional<Activity>& activity() const { return activity_; }
    bool confirmingApply() const { return confirmingApply_; }
    bool showingBackups() const { return showingBackups_; }
    const std::optional<gridmoor::Backup>& restoreCandidate() const { return restoreCandidate_; }
    int backupSelection() const { return backupSelection_; }
    const std::optional<gridmoor::Backup>& trashCandidate() const { return trashCandidate_; }
    const std::optional<std::string>& migrationFailure() const { return migrationFailure_; }
    const std::vector<gridmoor::GroupDefinition>& groups() const { return groups_; }
    /// The Home Screen of the phone shown last: what the preview draws and every edit keeps.
    const gridmoor::HomeScreenGeometry& geometry() const { return geometry_; }
    IconLibrary* icons() const { return collaborators_.icons; }
    const std::shared_ptr<gridmoor::DeviceSession>& session() const { return session_; }
    /// The last search could not reach the phone daemon at all (not installed or not running).
    bool daemonUnreachable() const { return daemonUnreachable_; }
    bool isPolling() const { return polling_ != nullptr; }
    bool isWatching() const { return watching_ != nullptr; }
    std::chrono::steady_clock::duration pollInterval() const { return pollInterval_; }

    /// A write or a restore is on its way to the phone (with its read-back).
    bool writing() const {
        return activity_ && (activity_->kind == Activity::Case::applying || activity_->kind == Activity::Case::restoring);
    }
    /// The window is to close once the write in progress is done; the status says so.
    bool quitting() const { return quitting_; }
    void setQuitting();

    std::optional<Modal> modal() const;
    /// Ready, not busy and no card up: the organize and apply commands may start.
    bool canAct() const;

    /// Begins or resumes looking for a phone; takes a pending migration notice first.
    void start();
    /// Drops the connection and looks again. An untrusted or locked phone is also tried again by
    /// itself every poll interval, until it answers or fails otherwise.
    void retry();
    /// Opens a session with `device`; nothing while busy.
    void connect(const gridmoor::DeviceInfo& device);
    /// Reads the layout again from the connected phone; nothing without a session or while busy.
    void read();
    /// Stores a proposed layout and how it came about; the edit count starts again. The
    /// pending target it replaces can be had back with `undo`.
    void setPending(gridmoor::IconState target, std::string origin);
    /// Drops the pending target, its origin and its edit count, and the undo history with them:
    /// for a read, a write, a restore or a lost phone, after which the old targets mean nothing.
    void clearPending();
    /// The user's Revert: drops the pending target as `clearPending` does, but undoably.
    void revert();
    /// Takes back the last change of the pending target (an organize, an edit, a revert), or
    /// makes it again; each is undone or redone whole, with its summary. Nothing while busy.
    void undo();
    void redo();
    bool canUndo() const { return canAct() && pending_.hasUndo(); }
    bool canRedo() const { return canAct() && pending_.hasRedo(); }
    /// The headline and second line under the preview; none without a pending target.
    std::optional<PendingSummary> pendingSummary() const { return pending_.summary(); }

    // Organising. Each starts from the phone's layout (never the pending target), runs on a
    // worker while busy, and leaves a new pending target or a `failed` card.

    /// Gathers the movable apps into purpose groups, with their App Store genres.
    void organize();
    /// The same groups, each in one folder named after it, side by side from the first page on.
    void organizeIntoFolders();
    /// Whether organising by purpose may send the apps' bundle ids to the App Store lookup
    /// service for their genres; none until the user has answered (or the settings say). Until
    /// then a purpose organise asks first, with the question card.
    const std::optional<bool>& storeLookup() const { return storeLookup_; }
    /// Sets it, from the settings or the menu's check item; `storeLookupChanged` tells.
    void setStoreLookup(bool lookUp);
    /// The question card's answer: remembered, then the organise that asked goes ahead.
    void answerStoreLookup(bool lookUp);
    /// The question card closed unanswered: the organise that asked does not start.
    void dismissStoreLookupQuestion();
    /// Gives up the App Store lookup under way: the sort goes on at once with the genres
    /// already cached and the built-in tables.
    void cancelLookup();
    /// Whether organising keeps the folders the user made whole (on unless the settings say).
    bool keepFolders() const { return keepFolders_; }
    /// Sets it, from the settings or the menus' check item; `keepFoldersChanged` tells.
    void setKeepFolders(bool keep);
    /// Orders the movable apps by the colours of their icons.
    void organizeByColor();
    /// Orders the movable apps by name in the user's language, the development apps in their
    /// folder and the archive apps in the archive folder, as organizing by colour does.
    void organizeAlphabetically();
    /// The apps organising may move, named (by bundle id when nameless), without genres.
    static std::vector<gridmoor::AppInfo> movableApps(const gridmoor::IconState& layout);
    /// The movable apps with their genres from the genre source. Blocks: call it on a worker.
    std::vector<gridmoor::AppInfo> appsWithGenres(const gridmoor::IconState& layout) const;
    /// Builds the target of a plan from `layout`, within the phone's pages (`gathering` names
    /// the folders of the apps that do not fit loose), and makes it the pending target.
    void compose(const std::vector<gridmoor::LayoutUnit>& units, const gridmoor::IconState& layout, std::string origin,
                 const gridmoor::Gathering& gathering);
    /// The genre source of normal launches: `cachedGenreSource` on the caches folder and the
    /// App Store of the user's country. Built once per process.
    static const GenreSource& defaultGenreSource();

    // Writing and backups.

    /// Opens the write confirmation card; nothing without a pending target.
    void requestApply();
    /// Writes the pending target, backing up the phone's layout first when asked.
    void confirmApply(bool backingUp);
    /// Writes the restore candidate back, backing up the phone's layout first when asked.
    void confirmRestore(bool backingUp);
    /// Lists the backups and opens their card.
    void showBackups();
    /// Moves the Trash candidate to the Trash and lists the backups again.
    void confirmTrash();
    /// The run of a write: `work` on a worker while `activity` shows, then the read-back layout
    /// shown, the pending target dropped and `outcome` made of the report; or a result card
    /// with what went wrong, the pending target kept.
    void runApply(Activity activity, std::function<gridmoor::ApplyReport()> work,
                  std::function<ApplyOutcome(gridmoor::ApplyReport)> outcome);

    // What the cards change directly.

    void setConfirmingApply(bool value);
    void setShowingBackups(bool value);
    /// A backup picked in the list: the list closes and its restore awaits confirmation.
    void pickBackup(const gridmoor::Backup& backup);
    void setRestoreCandidate(std::optional<gridmoor::Backup> backup);
    void setTrashCandidate(std::optional<gridmoor::Backup> backup);
    void setBackupSelection(int row);
    void closeOutcome();
    void dismissMigrationFailure();

    // Edits from the preview, on the pending target or else the phone's layout.

    /// Moves an app; true when the layout changed, else the editor's refusal is shown.
    bool moveApp(const std::string& bundleId, const gridmoor::DropTarget& target);
    /// Renames a folder; an empty or unchanged name, or a path outside the layout, is ignored.
    void renameFolder(const gridmoor::FolderPath& path, const std::string& name);
    /// Drops `dragged` onto `onto`: a new folder of the two, named by their shared purpose group
    /// (the built-in rules) or "Folder"; true when the layout changed, else the refusal is shown.
    bool makeFolder(const std::string& dragged, const std::string& onto);
    /// A new empty page at the end; true when added, else the refusal (the phone has its most pages) is shown.
    bool addPage();
    /// Moves several apps at once, in their order: one edit, undone whole; true when the layout
    /// changed, else the editor's refusal is shown.
    bool moveApps(const std::vector<std::string>& bundleIds, const gridmoor::DropTarget& target);
    /// Moves page `from` to stand at `to` (1 is the first page); true when the layout changed.
    bool movePage(std::int64_t from, std::int64_t to);
    /// Deletes an empty page; true when deleted, else the refusal is shown.
    bool deletePage(std::int64_t list);
    /// One folder of several apps, where the first stood, named by their shared purpose group
    /// (the built-in rules) or "Folder"; true when made, else the refusal is shown.
    bool makeFolder(const std::vector<std::string>& bundleIds);
    // The App Library: the installed apps that no page of the shown layout holds.

    /// The phone's installed apps, read after each layout (none before, or when it could not
    /// say), and why the last read of them failed.
    const std::optional<std::vector<gridmoor::InstalledApp>>& installedApps() const { return installedApps_; }
    bool readingInstalledApps() const { return readingInstalledApps_; }
    const std::optional<std::string>& installedAppsFailure() const { return installedAppsFailure_; }
    /// Asks the phone again which apps it has installed, on a worker; their icons follow.
    void readInstalledApps();
    /// The installed apps that the shown layout (the pending target, else the phone's) holds on
    /// no page, in name order.
    std::vector<gridmoor::InstalledApp> libraryApps() const;
    /// Puts an App Library app at `target`, or onto the app `onto` (a new folder of the two):
    /// one edit, as a drag of an app already there; true when the layout changed, else the
    /// refusal is shown. False for an app the phone did not list.
    bool addFromLibrary(const std::string& bundleId, const gridmoor::DropTarget& target);
    bool addFromLibraryOnto(const std::string& bundleId, const std::string& onto);

    // Copying the layout to the other iPhones connected.

    /// Opens the card of the other phones connected (each opened, to show its name); with none,
    /// a message says to connect one. The layout copied is the pending target, else the phone's.
    void requestCopyToOthers();
    const std::optional<std::vector<CopyTarget>>& copyTargets() const { return copyTargets_; }
    void setCopyChecked(std::size_t index, bool checked);
    /// Copies to each checked phone in turn; one result card follows.
    void confirmCopy();
    const std::optional<std::vector<CopyResult>>& copyResults() const { return copyResults_; }
    /// Closes the card of the phones or of the results.
    void dismissCopy();

    // The demo phone: a simulated iPhone in place of the user's, for someone without one at hand.

    enum class Demo { off, starting, on };
    /// Gives the controller the demo phone to offer; without one there is no demo.
    void setDemoLauncher(std::shared_ptr<DemoLauncher> launcher);
    bool demoAvailable() const { return demoLauncher_ != nullptr; }
    Demo demo() const { return demo_; }
    /// Nothing busy, no write, and no changes unapplied that the demo would drop.
    bool canTryDemo() const;
    /// Starts the demo phone and connects to it. Until `leaveDemo` its backups, icons and what
    /// organising learns are its own, and its apps' genres come from its saved App Store answer.
    /// A start that fails leaves a `failed` screen whose Try Again looks for the user's phone.
    void tryDemo();
    bool canLeaveDemo() const;
    /// Ends the demo phone and looks for the user's again; changes not applied are dropped.
    void leaveDemo();
    /// A real iPhone that connected while the demo runs, offered with a card; the user may
    /// switch to it or stay, and is not asked again about that phone while it stays connected.
    const std::optional<std::string>& realPhoneOffer() const { return realPhoneOffer_; }
    void switchToRealPhone();
    void stayInDemo();

    // What the user taught by moving apps by hand and applying.

    /// Opens the card that asks before the remembered choices are forgotten, with their count.
    void requestForgetChoices();
    /// How many choices the open card would forget; none while it is closed.
    const std::optional<std::size_t>& forgettingChoices() const { return forgettingChoices_; }
    /// Forgets them all: the next organise sorts by the built-in rules alone.
    void confirmForgetChoices();
    void dismissForgetChoices();

    /// Shows `text` in the status line for 3 seconds, unless a newer message replaces it.
    void showEditMessage(std::string text);

    /// The apps of `layout` that no edit may move, each with the reason told to the user.
    static std::unordered_map<std::string, std::string> fixedReasons(const gridmoor::IconState& layout);
    /// The apps of `layout` whose name or bundle id holds `query`, in the layout's order.
    static std::vector<gridmoor::FindMatch> findApps(const gridmoor::IconState& layout, const std::string& query);

    /// The texts of a failed device operation: a message and, for the errors a user can act on, a hint.
    static std::pair<std::string, std::optional<std::string>> failure(std::exception_ptr error);

signals:
    void changed();
    /// The user's answer to the App Store question, to be remembered.
    void storeLookupChanged(bool lookUp);
    /// Keep My Folders turned on or off, to be remembered.
    void keepFoldersChanged(bool keep);

private:
    // A repeated look at the daemon (for phones, or for the one connected), until cancelled.
    struct Loop {
        bool cancelled = false;
        Scheduler::Timer pause;
        void cancel() {
            cancelled = true;
            pause.cancel();
        }
    };

    // Ends the connection and every card of it, for a change of phone daemon.
    void resetConnection();
    // Puts `stores` in place of the controller's own, which are returned.
    DemoSetup swapStores(DemoSetup stores);
    void demoReady(DemoSetup setup);
    void demoEnded(std::string why);
    // Back to the user's own stores and daemon; the demo phone is no longer used.
    void restoreRealStores();
    void watchForRealPhones(const std::shared_ptr<Loop>& loop);

    void poll(const std::shared_ptr<Loop>& loop);
    void watch(const std::string& udid);
    void watchAfterPause(const std::shared_ptr<Loop>& loop, const std::string& udid);
    void disconnected();
    void dropSession();
    void show(LayoutSnapshot snapshot);
    void fail(std::exception_ptr error);
    // The end of a read: the layout parsed and shown (raises for bytes that are no layout).
    void landRead(gridmoor::Bytes bytes, LayoutSnapshot snapshot);
    // While the phone waits for Trust or an unlock, it is tried again every poll interval.
    void scheduleQuietRetry();
    void stopQuietRetry();
    void quietRetry(int token);
    void setOutcomeFailed(std::string text);
    // Loads the icons of the phone's layout and of the App Library, as one load.
    void loadIcons();
    std::optional<gridmoor::IconItem> libraryItem(const std::string& bundleId) const;
    // The connected phone, as its backups record it.
    std::optional<gridmoor::BackupPhone> backupPhone() const;
    // The phone's layout while one is shown; what edits start from when nothing is pending.
    const gridmoor::IconState* phoneLayout() const;
    std::vector<gridmoor::Backup> listBackups() const;
    void stop(std::shared_ptr<Loop>& loop);
    template <typename T>
    void run(std::function<T()> work, std::function<void(T)> apply);
    // One edit of the pending layout, given the phone's layout: shown when it succeeds, its
    // refusal shown when the editor raises.
    bool edit(const std::function<void(const gridmoor::IconState& phoneLayout)>& change);
    void organizeByPurpose(bool intoFolders);
    // What writing the pending target teaches, run on the worker once it is written: the
    // choices of the apps moved by hand, saved. None when there is nothing to learn.
    std::function<void(const gridmoor::IconState& written)> learning() const;
    template <typename T>
    void organizeInBackground(Activity activity, std::function<T()> work, std::function<void(ConnectionModel&, T)> landed,
                              std::string failurePrefix);

    Collaborators collaborators_;
    Scheduler& scheduler_;
    std::chrono::steady_clock::duration pollInterval_;
    std::shared_ptr<ConnectionModel*> self_;  // held weakly by loops and deliveries

    Phase phase_;
    bool lostConnection_ = false;
    bool daemonUnreachable_ = false;
    bool discardedOnDisconnect_ = false;
    bool busy_ = false;
    PendingLayout pending_;
    std::optional<std::string> editMessage_;
    int editMessageToken_ = 0;
    std::optional<ApplyOutcome> outcome_;
    std::vector<gridmoor::Backup> backups_;
    std::optional<Activity> activity_;
    bool confirmingApply_ = false;
    bool showingBackups_ = false;
    std::optional<gridmoor::Backup> restoreCandidate_;
    int backupSelection_ = 0;
    std::optional<gridmoor::Backup> trashCandidate_;
    std::optional<std::string> migrationFailure_;
    std::vector<gridmoor::GroupDefinition> groups_;
    gridmoor::HomeScreenGeometry geometry_ = gridmoor::HomeScreenGeometry::iPhone;
    std::shared_ptr<gridmoor::DeviceSession> session_;
    std::shared_ptr<Loop> polling_;
    std::shared_ptr<Loop> watching_;
    Scheduler::Timer editMessageTimer_;
    std::string udid_;  // of the phone last connected to
    Scheduler::Timer quietRetry_;
    int quietToken_ = 0;  // of the quiet retry that may land
    bool quitting_ = false;
    std::optional<bool> storeLookup_;
    std::optional<bool> askingStoreLookupFor_;  // the organise waiting for the answer: into folders or not
    std::shared_ptr<std::atomic<bool>> lookupCancel_;
    bool keepFolders_ = true;
    std::optional<std::size_t> forgettingChoices_;
    std::optional<std::vector<gridmoor::InstalledApp>> installedApps_;
    std::optional<std::vector<CopyTarget>> copyTargets_;
    std::optional<std::vector<CopyResult>> copyResults_;
    bool readingInstalledApps_ = false;
    std::optional<std::string> installedAppsFailure_;
    std::shared_ptr<DemoLauncher> demoLauncher_;
    Demo demo_ = Demo::off;
    int demoToken_ = 0;                     // of the start whose answer may land
    std::optional<DemoSetup> realStores_;   // the user's, set aside while the demo runs
    std::shared_ptr<Loop> realWatch_;       // looks for a real phone while the demo runs
    std::optional<std::string> realPhoneOffer_;
    std::vector<std::string> declinedPhones_;  // stayed in the demo when offered; while connected
};

/// The description of an error as the cards show it after their own words: the error's own
/// description where it has one, else the platform's text.
std::string describe(std::exception_ptr error);

}  // namespace arranzo
