#pragma once

#include <QObject>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Controller/ControllerContext.hpp"

namespace gridmoor {
struct Gathering;
struct LayoutUnit;
}  // namespace gridmoor

namespace arranzo {

class WindowController;

/// Display names in the user's language's order: case and accents folded, numbers by value.
/// Less than, equal to or more than 0 as `first` comes before, with or after `second`.
std::function<int(const std::string& first, const std::string& second)> collatedNameOrder();

/// Organising: by purpose (asking first whether the App Store may be asked for genres), by
/// colour and from A to Z, each from the phone's layout on a worker, leaving a new pending
/// target or a failed card; whether the user's folders are kept; and what the user taught by
/// moving apps by hand, learned when a layout is written and forgotten on request.
class OrganizeController final : public QObject {
    Q_OBJECT

public:
    OrganizeController(ControllerContext& context, WindowController& window);
    ~OrganizeController() override;

    /// Gathers the movable apps into purpose groups, with their App Store genres.
    void organize();
    /// The same groups, each in one folder named after it, side by side from the first page on.
    void organizeIntoFolders();
    /// Orders the movable apps by the colours of their icons.
    void organizeByColor();
    /// Orders the movable apps by name in the user's language, the development apps in their
    /// folder and the archive apps in the archive folder, as organizing by colour does.
    void organizeAlphabetically();
    /// Gives up the App Store lookup under way: the sort goes on at once with the genres
    /// already cached and the built-in tables.
    void cancelLookup();

    /// Whether organising by purpose may send the apps' bundle ids to the App Store lookup
    /// service for their genres; none until the user has answered (or the settings say). Until
    /// then a purpose organise asks first, with the question card.
    const std::optional<bool>& storeLookup() const { return storeLookup_; }
    /// Sets it, from the settings or the menu's check item; `storeLookupChanged` tells.
    void setStoreLookup(bool lookUp);
    /// The question card is up, for the organise waiting for its answer.
    bool askingStoreLookup() const { return askingStoreLookupFor_.has_value(); }
    /// The question card's answer: remembered, then the organise that asked goes ahead.
    void answerStoreLookup(bool lookUp);
    /// The question card closed unanswered: the organise that asked does not start.
    void dismissStoreLookupQuestion();

    /// Whether organising keeps the folders the user made whole (on unless the settings say).
    bool keepFolders() const { return keepFolders_; }
    /// Sets it, from the settings or the menus' check item; `keepFoldersChanged` tells.
    void setKeepFolders(bool keep);

    /// Opens the card that asks before the remembered choices are forgotten, with their count.
    void requestForgetChoices();
    /// How many choices the open card would forget; none while it is closed.
    const std::optional<std::size_t>& forgettingChoices() const { return forgettingChoices_; }
    /// Forgets them all: the next organise sorts by the built-in rules alone.
    void confirmForgetChoices();
    void dismissForgetChoices();
    /// What writing the pending target teaches, run on the worker once it is written: the
    /// choices of the apps moved by hand, saved. None when there is nothing to learn.
    std::function<void(const gridmoor::IconState& written)> learning() const;

    /// Builds the target of a plan from `layout`, within the phone's pages (`gathering` names
    /// the folders of the apps that do not fit loose), and makes it the pending target.
    void compose(const std::vector<gridmoor::LayoutUnit>& units, const gridmoor::IconState& layout, std::string origin,
                 const gridmoor::Gathering& gathering);
    /// The apps organising may move, named (by bundle id when nameless), without genres.
    static std::vector<gridmoor::AppInfo> movableApps(const gridmoor::IconState& layout);
    /// The movable apps with their genres from the genre source. Blocks: call it on a worker.
    std::vector<gridmoor::AppInfo> appsWithGenres(const gridmoor::IconState& layout) const;
    /// The genre source of normal launches: `cachedGenreSource` on the caches folder and the
    /// App Store of the user's country. Built once per process.
    static const GenreSource& defaultGenreSource();

signals:
    void changed();
    /// The user's answer to the App Store question, to be remembered.
    void storeLookupChanged(bool lookUp);
    /// Keep My Folders turned on or off, to be remembered.
    void keepFoldersChanged(bool keep);

private:
    void organizeByPurpose(bool intoFolders);
    // The common run of every organise: `work` on a worker while busy with `activity`; then, on
    // the UI thread, `landed` with its result (only if the same phone is still connected: retry
    // does not wait for the work), or a failed card starting with `failurePrefix`.
    template <typename T>
    void organizeInBackground(Activity activity, std::function<T()> work, std::function<void(OrganizeController&, T)> landed,
                              std::string failurePrefix);

    ControllerContext& context_;
    WindowController& window_;
    std::shared_ptr<OrganizeController*> self_;  // held weakly by deliveries

    std::optional<bool> storeLookup_;
    std::optional<bool> askingStoreLookupFor_;  // the organise waiting for the answer: into folders or not
    std::shared_ptr<std::atomic<bool>> lookupCancel_;
    bool keepFolders_ = true;
    std::optional<std::size_t> forgettingChoices_;
};

}  // namespace arranzo
