#include "Controller/ConnectionModel.hpp"

#include <QCollator>
#include <QString>
#include <QUrl>

#include <algorithm>
#include <unordered_set>

#include "AppCatalog/Country.hpp"
#include "AppCatalog/CurlFetcher.hpp"
#include "AppCatalog/GenreCache.hpp"
#include "Classifier/RuleClassifier.hpp"
#include "Controller/ColorOrganization.hpp"
#include "DeviceKit/DeviceError.hpp"
#include "Launch/MigrationNotice.hpp"
#include "LayoutModel/IconStateError.hpp"
#include "Localization/Text.hpp"
#include "Planner/AlphabeticalPlan.hpp"
#include "Planner/Composer.hpp"
#include "Planner/PurposePlan.hpp"

namespace arranzo {

namespace {

// The format version of every layout read: the applier's.
const std::string formatVersion = gridmoor::LayoutApplier::formatVersion;

// How long a refused edit's message stays in the status line.
constexpr auto editMessageDuration = std::chrono::seconds(3);

std::string number(std::int64_t n) { return std::to_string(n); }

std::vector<gridmoor::AppInfo> appsWithGenres(const gridmoor::IconState& layout, const GenreSource& genreSource,
                                              std::size_t* withoutGenre = nullptr) {
    std::vector<gridmoor::AppInfo> apps = gridmoor::movableApps(layout);
    std::vector<std::string> ids;
    ids.reserve(apps.size());
    for (const gridmoor::AppInfo& app : apps) ids.push_back(app.bundleId);
    if (!genreSource) return apps;  // no source: no genres, as when the store knows none of them
    try {
        return gridmoor::withGenres(std::move(apps), genreSource(ids));
    } catch (const GenresOffline& offline) {
        // Sorting goes on with what the cache knows; the built-in tables place the rest.
        if (!withoutGenre) throw;
        *withoutGenre = offline.withoutGenre();
        return gridmoor::withGenres(std::move(apps), offline.cached());
    }
}

}  // namespace

std::string describe(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const gridmoor::DeviceError& e) {
        if (e.isConnectionLost()) return gridmoor::tr("Arranzo lost the connection to your iPhone. Check the cable and try again.");
        return e.description();
    } catch (const gridmoor::IconStateError& e) {
        return e.description();
    } catch (const gridmoor::ComposerError& e) {
        return e.description();
    } catch (const gridmoor::EditError& e) {
        return e.description();
    } catch (const std::exception& e) {  // platform errors keep the platform's text
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

std::string ApplyOutcome::id() const {
    const auto written = [](const gridmoor::ApplyReport& report) {
        if (report.backup) {
            const QString path = QString::fromStdString(std::filesystem::absolute(report.backup->url).string());
            return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded).toStdString();
        }
        return "written " + number(static_cast<std::int64_t>(report.expected.allBundleIds().size()));
    };
    if (const auto* applied = std::get_if<Applied>(&value)) return written(applied->report);
    if (const auto* restored = std::get_if<Restored>(&value)) return written(restored->report);
    if (const auto* refused = std::get_if<Refused>(&value)) {
        std::string text = "refused [";
        for (std::size_t i = 0; i < refused->violations.size(); ++i) {
            if (i > 0) text += "; ";
            text += std::string(refused->violations[i].caseName()) + ": " + refused->violations[i].message();
        }
        return text + "]";
    }
    return "failed " + std::get<Failed>(value).text;
}

// One polling or watch loop. Its pause is a timer; cancelling ends it at its next step.
struct ConnectionModel::Loop {
    bool cancelled = false;
    Scheduler::Timer pause;
    void cancel() {
        cancelled = true;
        pause.cancel();
    }
};

ConnectionModel::ConnectionModel(Collaborators collaborators, Scheduler& scheduler, std::chrono::steady_clock::duration pollInterval,
                                 QObject* parent)
    : QObject(parent),
      collaborators_(std::move(collaborators)),
      scheduler_(scheduler),
      pollInterval_(pollInterval),
      self_(std::make_shared<ConnectionModel*>(this)),
      groups_(gridmoor::GroupDefinition::defaults()) {}

ConnectionModel::~ConnectionModel() {
    stopQuietRetry();
    stop(polling_);
    stop(watching_);
    editMessageTimer_.cancel();
}

std::optional<Modal> ConnectionModel::modal() const {
    if (migrationFailure_) return Modal{Modal::Case::migrationFailure, *migrationFailure_, {}};
    if (outcome_) return Modal{Modal::Case::outcome, {}, {}};
    if (restoreCandidate_) return Modal{Modal::Case::confirmRestore, {}, restoreCandidate_};
    if (trashCandidate_) return Modal{Modal::Case::confirmTrash, {}, trashCandidate_};
    if (confirmingApply_) return Modal{Modal::Case::confirmApply, {}, {}};
    if (showingBackups_) return Modal{Modal::Case::backups, {}, {}};
    return std::nullopt;
}

void ConnectionModel::setQuitting() {
    if (quitting_) return;
    quitting_ = true;
    emit changed();
}

bool ConnectionModel::canAct() const { return phase_.kind == Phase::Case::ready && !busy_ && !modal() && !quitting_; }

void ConnectionModel::start() {
    if (!migrationFailure_) migrationFailure_ = MigrationNotice::takeFailure();
    if (polling_ || session_) {
        emit changed();
        return;
    }
    phase_ = Phase::searching();
    polling_ = std::make_shared<Loop>();
    poll(polling_);
    emit changed();
}

void ConnectionModel::poll(const std::shared_ptr<Loop>& loop) {
    if (loop->cancelled) return;
    // The loop holds its own transport and only a weak hold on the controller.
    struct Listed {
        std::vector<gridmoor::DeviceInfo> devices;
        bool daemonUnreachable = false;
    };
    scheduler_.background<Listed>(
        [transport = collaborators_.transport] {
            try {
                return Listed{transport->listDevices(), false};
            } catch (const gridmoor::DeviceError& e) {  // a failing list counts as no phone
                return Listed{{}, e.isDaemonUnreachable()};
            } catch (...) {
                return Listed{};
            }
        },
        [self = std::weak_ptr(self_), loop](Scheduler::Outcome<Listed> outcome) {
            const auto alive = self.lock();
            if (!alive || loop->cancelled) return;
            ConnectionModel& model = **alive;
            const Listed listed = std::move(outcome).get();
            const auto& devices = listed.devices;
            model.daemonUnreachable_ = listed.daemonUnreachable;
            if (devices.size() == 1) {
                if (model.polling_) model.polling_.reset();  // ends by itself, not cancelled
                model.connect(devices.front());
                return;
            }
            model.phase_ = devices.empty() ? Phase::searching() : Phase::choosing(devices);
            emit model.changed();
            loop->pause = model.scheduler_.after(model.pollInterval_, [self, loop] {
                if (const auto again = self.lock()) (*again)->poll(loop);
            });
        });
}

void ConnectionModel::stop(std::shared_ptr<Loop>& loop) {
    if (!loop) return;
    loop->cancel();
    loop.reset();
}

void ConnectionModel::connect(const gridmoor::DeviceInfo& device) {
    if (busy_) return;
    stop(polling_);
    stopQuietRetry();
    phase_ = Phase::connecting();
    const std::string udid = device.udid;
    udid_ = udid;
    run<std::shared_ptr<gridmoor::DeviceSession>>(
        [transport = collaborators_.transport, udid] { return transport->open(udid); },
        [this, udid](std::shared_ptr<gridmoor::DeviceSession> session) {
            session_ = std::move(session);
            lostConnection_ = false;
            discardedOnDisconnect_ = false;
            watch(udid);
            read();
        });
}

void ConnectionModel::read() {
    if (!session_ || busy_) return;
    if (phase_.kind != Phase::Case::ready) phase_ = Phase::reading();
    activity_ = Activity{Activity::Case::reading};
    clearPending();
    // The session's name and version are read on the worker too: no session call on the UI thread.
    run<std::pair<gridmoor::Bytes, LayoutSnapshot>>(
        [session = session_] {
            return std::pair{session->readIconState(formatVersion), LayoutSnapshot{session->name(), session->productVersion(), {}}};
        },
        [this](std::pair<gridmoor::Bytes, LayoutSnapshot> read) { landRead(std::move(read.first), std::move(read.second)); });
}

void ConnectionModel::landRead(gridmoor::Bytes bytes, LayoutSnapshot snapshot) {
    snapshot.layout = gridmoor::IconState::parse(bytes);
    if (collaborators_.snapshot && session_) {
        const SnapshotHook& hook = *collaborators_.snapshot;
        hook.write(hook.directory, snapshot, *session_);  // a failure fails the read
        hook.quit();
    }
    show(std::move(snapshot));
    activity_.reset();
}

namespace {

// The failures that end when the user acts on the phone (taps Trust, unlocks it), which the
// controller watches for by itself.
bool waitsForTheUser(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const gridmoor::DeviceError& e) {
        return e.kind() == gridmoor::DeviceError::Kind::notPaired || e.kind() == gridmoor::DeviceError::Kind::deviceLocked;
    } catch (...) {
        return false;
    }
}

}  // namespace

void ConnectionModel::scheduleQuietRetry() {
    const int token = ++quietToken_;
    quietRetry_ = scheduler_.after(pollInterval_, [self = std::weak_ptr(self_), token] {
        const auto alive = self.lock();
        if (alive && (*alive)->quietToken_ == token) (*alive)->quietRetry(token);
    });
}

void ConnectionModel::stopQuietRetry() {
    ++quietToken_;  // an attempt in flight lands nowhere
    quietRetry_.cancel();
}

void ConnectionModel::quietRetry(int token) {
    if (phase_.kind != Phase::Case::failed) return;
    if (busy_) {
        scheduleQuietRetry();
        return;
    }
    // With a session, the layout is read again; without one, the phone is opened, which reads
    // its pairing record and starts a session only once there is one. The screen keeps saying
    // what is wrong until the phone answers.
    struct Answer {
        std::shared_ptr<gridmoor::DeviceSession> opened;
        std::optional<std::pair<gridmoor::Bytes, LayoutSnapshot>> read;
    };
    scheduler_.background<Answer>(
        [transport = collaborators_.transport, session = session_, udid = udid_]() -> Answer {
            if (!session) return Answer{transport->open(udid), std::nullopt};
            return Answer{nullptr, std::pair{session->readIconState(formatVersion), LayoutSnapshot{session->name(), session->productVersion(), {}}}};
        },
        [self = std::weak_ptr(self_), token](Scheduler::Outcome<Answer> outcome) {
            const auto alive = self.lock();
            if (!alive) return;
            ConnectionModel& model = **alive;
            if (model.quietToken_ != token || model.phase_.kind != Phase::Case::failed || model.busy_) return;
            try {
                Answer answer = std::move(outcome).get();
                if (answer.opened) {
                    model.session_ = std::move(answer.opened);
                    model.lostConnection_ = false;
                    model.discardedOnDisconnect_ = false;
                    model.watch(model.udid_);
                    model.read();
                } else if (answer.read) {
                    model.landRead(std::move(answer.read->first), std::move(answer.read->second));
                }
            } catch (...) {
                model.fail(std::current_exception());  // the words follow what the phone says now
            }
            emit model.changed();
        });
}

void ConnectionModel::show(LayoutSnapshot snapshot) {
    if (!session_) return;  // the phone went away while it was read
    const std::vector<std::string> ids = snapshot.layout.allBundleIds();
    phase_ = Phase::ready(std::move(snapshot));
    if (collaborators_.icons) {
        collaborators_.icons->load(ids, gridmoor::IconCache::fetchFrom(session_));
    }
}

template <typename T>
void ConnectionModel::run(std::function<T()> work, std::function<void(T)> apply) {
    busy_ = true;
    emit changed();
    scheduler_.background<T>(std::move(work), [self = std::weak_ptr(self_), apply = std::move(apply)](Scheduler::Outcome<T> outcome) {
        const auto alive = self.lock();
        if (!alive) return;
        ConnectionModel& model = **alive;
        model.busy_ = false;
        try {
            apply(std::move(outcome).get());
        } catch (...) {
            model.fail(std::current_exception());
        }
        emit model.changed();
    });
}

void ConnectionModel::fail(std::exception_ptr error) {
    busy_ = false;
    activity_.reset();
    auto [message, hint] = failure(error);
    phase_ = Phase::failed(std::move(message), std::move(hint));
    // Only an untrusted or locked phone is tried again by itself: the user is busy on the phone.
    if (waitsForTheUser(error)) {
        scheduleQuietRetry();
    } else {
        stopQuietRetry();
    }
}

void ConnectionModel::watch(const std::string& udid) {
    stop(watching_);
    watching_ = std::make_shared<Loop>();
    watchAfterPause(watching_, udid);
}

void ConnectionModel::watchAfterPause(const std::shared_ptr<Loop>& loop, const std::string& udid) {
    if (loop->cancelled) return;
    loop->pause = scheduler_.after(pollInterval_, [self = std::weak_ptr(self_), loop, udid, transport = collaborators_.transport] {
        if (loop->cancelled || self.expired()) return;
        (*self.lock())->scheduler_.background<std::optional<std::vector<gridmoor::DeviceInfo>>>(
            [transport]() -> std::optional<std::vector<gridmoor::DeviceInfo>> {
                try {
                    return transport->listDevices();
                } catch (...) {  // a failing list never counts as a disconnect
                    return std::nullopt;
                }
            },
            [self, loop, udid](Scheduler::Outcome<std::optional<std::vector<gridmoor::DeviceInfo>>> outcome) {
                const auto alive = self.lock();
                if (!alive || loop->cancelled) return;
                ConnectionModel& model = **alive;
                const auto devices = std::move(outcome).get();
                const bool present = !devices || model.busy_ ||
                                     std::any_of(devices->begin(), devices->end(),
                                                 [&](const gridmoor::DeviceInfo& d) { return d.udid == udid; });
                if (present) {
                    model.watchAfterPause(loop, udid);
                } else {
                    model.disconnected();
                }
            });
    });
}

void ConnectionModel::disconnected() {
    if (watching_) watching_.reset();  // ends by itself
    stopQuietRetry();
    dropSession();
    discardedOnDisconnect_ = pendingTarget_.has_value();
    lostConnection_ = true;
    clearPending();
    activity_.reset();
    confirmingApply_ = false;
    restoreCandidate_.reset();
    showingBackups_ = false;
    trashCandidate_.reset();
    start();
}

void ConnectionModel::retry() {
    stopQuietRetry();
    stop(polling_);
    stop(watching_);
    dropSession();
    start();
}

void ConnectionModel::dropSession() {
    session_.reset();
    // The icons still to come would be asked of the phone that is gone, each perhaps waiting
    // out the library's limit; the next layout shown loads them again.
    if (collaborators_.icons) collaborators_.icons->cancelLoading();
}

void ConnectionModel::setPending(gridmoor::IconState target, std::string origin) {
    remember();
    pendingTarget_ = std::move(target);
    pendingOrigin_ = std::move(origin);
    pendingNote_.reset();
    editCount_ = 0;
    emit changed();
}

void ConnectionModel::clearPending() {
    pendingTarget_.reset();
    pendingOrigin_.reset();
    pendingNote_.reset();
    editCount_ = 0;
    undoHistory_.clear();
    redoHistory_.clear();
    emit changed();
}

void ConnectionModel::revert() {
    if (!canAct() || !pendingTarget_) return;
    remember();
    pendingTarget_.reset();
    pendingOrigin_.reset();
    pendingNote_.reset();
    editCount_ = 0;
    emit changed();
}

ConnectionModel::PendingState ConnectionModel::pendingState() const {
    return PendingState{pendingTarget_, pendingOrigin_, pendingNote_, editCount_};
}

void ConnectionModel::restorePending(PendingState state) {
    pendingTarget_ = std::move(state.target);
    pendingOrigin_ = std::move(state.origin);
    pendingNote_ = std::move(state.note);
    editCount_ = state.editCount;
}

void ConnectionModel::remember() {
    undoHistory_.push_back(pendingState());
    redoHistory_.clear();
}

void ConnectionModel::undo() {
    if (!canUndo()) return;
    redoHistory_.push_back(pendingState());
    restorePending(std::move(undoHistory_.back()));
    undoHistory_.pop_back();
    emit changed();
}

void ConnectionModel::redo() {
    if (!canRedo()) return;
    undoHistory_.push_back(pendingState());
    restorePending(std::move(redoHistory_.back()));
    redoHistory_.pop_back();
    emit changed();
}

std::optional<PendingSummary> ConnectionModel::pendingSummary() const {
    if (!pendingTarget_) return std::nullopt;
    const std::string notApplied = gridmoor::tr("Not applied to your iPhone yet.");
    if (!pendingOrigin_) {
        return PendingSummary{gridmoor::formatText(gridmoor::tr("You edited the preview %1 times."), {number(editCount_)}), notApplied};
    }
    const std::string note = pendingNote_ ? *pendingNote_ + " · " : std::string();
    if (editCount_ < 1) return PendingSummary{*pendingOrigin_, note + notApplied};
    return PendingSummary{*pendingOrigin_, note + editsDescription(editCount_) + " · " + notApplied};
}

// MARK: Organising

std::vector<gridmoor::AppInfo> ConnectionModel::movableApps(const gridmoor::IconState& layout) { return gridmoor::movableApps(layout); }

std::vector<gridmoor::AppInfo> ConnectionModel::appsWithGenres(const gridmoor::IconState& layout) const {
    return arranzo::appsWithGenres(layout, collaborators_.genreSource);
}

// The common run of both organizes: `work` on a worker while busy with `activity`; then, on
// the UI thread, `landed` with its result (only if the same phone is still connected: retry
// does not wait for the work), or a failed card starting with `failurePrefix`.
template <typename T>
void ConnectionModel::organizeInBackground(Activity activity, std::function<T()> work,
                                           std::function<void(ConnectionModel&, T)> landed, std::string failurePrefix) {
    busy_ = true;
    activity_ = activity;
    emit changed();
    scheduler_.background<T>(
        std::move(work),
        [self = std::weak_ptr(self_), session = session_, landed = std::move(landed),
         failurePrefix = std::move(failurePrefix)](Scheduler::Outcome<T> outcome) {
            const auto alive = self.lock();
            if (!alive) return;
            ConnectionModel& model = **alive;
            model.busy_ = false;
            model.activity_.reset();
            try {
                T result = std::move(outcome).get();
                if (model.session_ == session) landed(model, std::move(result));
            } catch (...) {
                model.setOutcomeFailed(failurePrefix + describe(std::current_exception()));
            }
            emit model.changed();
        });
}

void ConnectionModel::organize() {
    if (!canAct()) return;
    gridmoor::IconState layout = phase_.snapshot->layout;
    using Sorted = std::pair<gridmoor::Classification, std::size_t>;  // and how many apps went without a genre
    organizeInBackground<Sorted>(
        Activity{Activity::Case::sorting},
        [layout, groups = groups_, genreSource = collaborators_.genreSource] {
            std::size_t withoutGenre = 0;
            const std::vector<gridmoor::AppInfo> apps = arranzo::appsWithGenres(layout, genreSource, &withoutGenre);
            return Sorted{gridmoor::RuleClassifier(gridmoor::RuleTables::bundled()).classify(apps, groups), withoutGenre};
        },
        [layout](ConnectionModel& model, Sorted sorted) {
            const auto& [classification, withoutGenre] = sorted;
            std::unordered_set<std::string> groups;
            for (const gridmoor::Assignment& a : classification.assignments) {
                if (a.group) groups.insert(a.group->rawValue());
            }
            model.compose(gridmoor::layoutUnits(classification, model.groups_), layout,
                          gridmoor::formatText(gridmoor::tr("Organized your apps into %1 groups by purpose."),
                                               {number(static_cast<std::int64_t>(groups.size()))}));
            if (withoutGenre > 0 && model.pendingTarget_) {
                model.pendingNote_ = gridmoor::formatText(gridmoor::tr("%1 apps sorted without their App Store genre"),
                                                          {number(static_cast<std::int64_t>(withoutGenre))});
            }
        },
        gridmoor::tr("Couldn’t sort your apps: "));
}

gridmoor::NameOrder collatedNameOrder() {
    // The user's language's order, its case and accents left to the collator, numbers by value.
    auto collator = std::make_shared<QCollator>();
    collator->setCaseSensitivity(Qt::CaseInsensitive);
    collator->setNumericMode(true);
    return [collator](const std::string& first, const std::string& second) {
        return collator->compare(QString::fromStdString(first), QString::fromStdString(second));
    };
}

void ConnectionModel::organizeAlphabetically() {
    if (!canAct()) return;
    gridmoor::IconState layout = phase_.snapshot->layout;
    organizeInBackground<std::vector<gridmoor::LayoutUnit>>(
        Activity{Activity::Case::sorting, 0, 0},
        [layout, groups = groups_] {
            gridmoor::SortableApps sortable = gridmoor::SortableApps::of(layout, groups);
            const gridmoor::DevFolder dev{gridmoor::GroupDefinition{gridmoor::GroupID::dev}.name(), std::move(sortable.dev)};
            // A collator per run: one is not to be shared between threads.
            return gridmoor::alphabeticalUnits(std::move(sortable.apps), dev, collatedNameOrder());
        },
        [layout](ConnectionModel& model, std::vector<gridmoor::LayoutUnit> units) {
            model.compose(units, layout, gridmoor::tr("Sorted your apps from A to Z."));
        },
        gridmoor::tr("Couldn’t sort your apps: "));
}

void ConnectionModel::organizeByColor() {
    if (!canAct() || !session_) return;
    gridmoor::IconState layout = phase_.snapshot->layout;
    std::shared_ptr<gridmoor::IconCache> cache = collaborators_.icons ? collaborators_.icons->cache() : nullptr;
    // An icon the cache lacks is asked of the phone; any failure, or no bytes, is no icon.
    ColorOrganization::PNG png = [cache, session = session_](const std::string& id) -> std::optional<gridmoor::Bytes> {
        try {
            const auto fetch = [&session](const std::string& bundleId) { return session->iconPNG(bundleId); };
            gridmoor::Bytes bytes = cache ? cache->png(id, fetch) : fetch(id);
            if (bytes.empty()) return std::nullopt;
            return bytes;
        } catch (...) {
            return std::nullopt;
        }
    };
    // Progress is posted from the worker; once the run has ended, late reports change nothing.
    ColorOrganization::Progress progress = [self = std::weak_ptr(self_), post = scheduler_.poster()](std::size_t done, std::size_t total) {
        post([self, done, total] {
            const auto alive = self.lock();
            if (!alive) return;
            ConnectionModel& model = **alive;
            if (!model.activity_ || model.activity_->kind != Activity::Case::analyzingColors) return;
            model.activity_ = Activity{Activity::Case::analyzingColors, static_cast<int>(done), static_cast<int>(total)};
            emit model.changed();
        });
    };
    organizeInBackground<ColorOrganization>(
        Activity{Activity::Case::analyzingColors, 0, 0},
        [layout, groups = groups_, png = std::move(png), progress = std::move(progress), cache, session = session_] {
            // Whatever the cache lacks is asked of the phone in one batch before the sort asks icon by icon.
            if (cache) {
                try {
                    cache->pngs(layout.allBundleIds(), gridmoor::IconCache::fetchFrom(session));
                } catch (...) {  // the sort asks again and counts what is missing
                }
            }
            return ColorOrganization::make(layout, groups, png, progress);
        },
        [layout](ConnectionModel& model, ColorOrganization organization) {
            model.compose(organization.layoutUnits(), layout, gridmoor::tr("Organized your apps by color."));
        },
        gridmoor::tr("Couldn’t organize by color: "));
}

void ConnectionModel::compose(const std::vector<gridmoor::LayoutUnit>& units, const gridmoor::IconState& layout, std::string origin) {
    try {
        setPending(gridmoor::Composer{gridmoor::archiveName(groups_)}.compose(units, layout), std::move(origin));
    } catch (...) {
        setOutcomeFailed(gridmoor::tr("Couldn’t build the layout: ") + describe(std::current_exception()));
        emit changed();
    }
}

GenreSource cachedGenreSource(const std::filesystem::path& cacheDirectory, const std::string& country) {
    auto cache = std::make_shared<gridmoor::GenreCache>(cacheDirectory);
    auto fetcher = std::make_shared<gridmoor::CurlFetcher>();
    auto lookup = std::make_shared<gridmoor::ITunesLookup>(*fetcher, country);
    return [cache, fetcher, lookup](const std::vector<std::string>& bundleIds) {
        const auto offline = [&](const std::exception& why) {
            gridmoor::GenreMap cached;
            for (const std::string& id : bundleIds) {
                if (auto genre = cache->cached(id)) cached.insert_or_assign(id, std::move(*genre));
            }
            return GenresOffline(std::move(cached), bundleIds.size() - cached.size(), why.what());
        };
        // The store could not be reached, or gave no usable answer: what the cache holds still
        // counts. A cache that cannot be written is another matter and fails as it did.
        try {
            return cache->genres(bundleIds, [&lookup](const std::vector<std::string>& missing) { return lookup->genres(missing); });
        } catch (const gridmoor::FetchError& e) {
            throw offline(e);
        } catch (const gridmoor::LookupError& e) {
            throw offline(e);
        }
    };
}

const GenreSource& ConnectionModel::defaultGenreSource() {
    static const GenreSource source = cachedGenreSource(gridmoor::GenreCache::defaultDirectory(), gridmoor::defaultCountry());
    return source;
}

// MARK: Writing and backups

void ConnectionModel::requestApply() {
    if (!canAct() || !pendingTarget_) return;
    confirmingApply_ = true;
    emit changed();
}

void ConnectionModel::confirmApply(bool backingUp) {
    confirmingApply_ = false;
    emit changed();
    if (!session_ || !pendingTarget_ || busy_) return;
    auto applier = std::make_shared<gridmoor::LayoutApplier>(session_, *collaborators_.backupStore, gridmoor::archiveName(groups_));
    // The pending target was made from the layout shown; apps installed or deleted on the phone
    // since are the phone's doing, not the target's.
    std::optional<gridmoor::IconState> plannedFrom;
    if (phase_.snapshot) plannedFrom = phase_.snapshot->layout;
    runApply(
        Activity{Activity::Case::applying},
        [applier, store = collaborators_.backupStore, target = *pendingTarget_, backingUp, plannedFrom] {
            return applier->apply(target, backingUp, plannedFrom);
        },
        [](gridmoor::ApplyReport report) { return ApplyOutcome{ApplyOutcome::Applied{std::move(report)}}; });
}

void ConnectionModel::confirmRestore(bool backingUp) {
    if (!restoreCandidate_) return;
    const gridmoor::Backup backup = *restoreCandidate_;
    restoreCandidate_.reset();
    emit changed();
    if (!session_ || busy_) return;
    auto applier = std::make_shared<gridmoor::LayoutApplier>(session_, *collaborators_.backupStore, gridmoor::archiveName(groups_));
    runApply(
        Activity{Activity::Case::restoring},
        [applier, store = collaborators_.backupStore, backup, backingUp] { return applier->restore(backup, backingUp); },
        [backup](gridmoor::ApplyReport report) { return ApplyOutcome{ApplyOutcome::Restored{std::move(report), backup}}; });
}

void ConnectionModel::runApply(Activity activity, std::function<gridmoor::ApplyReport()> work,
                               std::function<ApplyOutcome(gridmoor::ApplyReport)> outcome) {
    if (!session_) return;
    busy_ = true;
    activity_ = activity;
    emit changed();
    struct Written {
        gridmoor::ApplyReport report;
        LayoutSnapshot header;  // the session's name and version; the layout is the report's
    };
    scheduler_.background<Written>(
        [work = std::move(work), session = session_] {
            gridmoor::ApplyReport report = work();
            return Written{std::move(report), LayoutSnapshot{session->name(), session->productVersion(), {}}};
        },
        [self = std::weak_ptr(self_), outcome = std::move(outcome)](Scheduler::Outcome<Written> result) {
            const auto alive = self.lock();
            if (!alive) return;
            ConnectionModel& model = **alive;
            model.busy_ = false;
            model.activity_.reset();
            try {
                Written written = std::move(result).get();
                model.clearPending();  // what was written is now the phone's layout
                LayoutSnapshot snapshot = std::move(written.header);
                snapshot.layout = written.report.actual;
                model.show(std::move(snapshot));
                model.outcome_ = outcome(std::move(written.report));
            } catch (const gridmoor::ApplyError& refused) {
                model.outcome_ = ApplyOutcome{ApplyOutcome::Refused{refused.violations()}};
            } catch (...) {
                // The card has room for what to do about it too.
                const auto [message, hint] = failure(std::current_exception());
                model.setOutcomeFailed(hint ? message + " " + *hint : message);
            }
            emit model.changed();
        });
}

std::vector<gridmoor::Backup> ConnectionModel::listBackups() const {
    try {
        return collaborators_.backupStore->list();
    } catch (...) {  // an unreadable folder lists nothing
        return {};
    }
}

void ConnectionModel::showBackups() {
    if (!canAct()) return;
    backups_ = listBackups();
    if (backupSelection_ != 0) backupSelection_ = 0;
    showingBackups_ = true;
    emit changed();
}

void ConnectionModel::confirmTrash() {
    if (!trashCandidate_) return;
    const gridmoor::Backup backup = *trashCandidate_;
    trashCandidate_.reset();
    try {
        // The store raises unless the file is in the Trash; where exactly is not needed here.
        collaborators_.backupStore->trash(backup);
    } catch (...) {
        setOutcomeFailed(gridmoor::tr("Couldn’t move the backup to the Trash: ") + describe(std::current_exception()));
    }
    backups_ = listBackups();
    backupSelection_ = std::max(0, std::min(backupSelection_, static_cast<int>(backups_.size()) - 1));
    emit changed();
}

void ConnectionModel::setOutcomeFailed(std::string text) { outcome_ = ApplyOutcome{ApplyOutcome::Failed{std::move(text)}}; }

void ConnectionModel::setConfirmingApply(bool value) {
    confirmingApply_ = value;
    emit changed();
}

void ConnectionModel::setShowingBackups(bool value) {
    showingBackups_ = value;
    emit changed();
}

void ConnectionModel::pickBackup(const gridmoor::Backup& backup) {
    showingBackups_ = false;
    restoreCandidate_ = backup;
    emit changed();
}

void ConnectionModel::setRestoreCandidate(std::optional<gridmoor::Backup> backup) {
    restoreCandidate_ = std::move(backup);
    emit changed();
}

void ConnectionModel::setTrashCandidate(std::optional<gridmoor::Backup> backup) {
    trashCandidate_ = std::move(backup);
    emit changed();
}

void ConnectionModel::setBackupSelection(int row) {
    backupSelection_ = row;
    emit changed();
}

void ConnectionModel::closeOutcome() {
    outcome_.reset();
    emit changed();
}

void ConnectionModel::dismissMigrationFailure() {
    migrationFailure_.reset();
    emit changed();
}

// MARK: Edits

const gridmoor::IconState* ConnectionModel::editBase() const {
    if (pendingTarget_) return &*pendingTarget_;
    if (phase_.kind == Phase::Case::ready && phase_.snapshot) return &phase_.snapshot->layout;
    return nullptr;
}

bool ConnectionModel::moveApp(const std::string& bundleId, const gridmoor::DropTarget& target) {
    return edit([&](const gridmoor::IconState& base) { return gridmoor::LayoutEditor::move(bundleId, target, base); });
}

void ConnectionModel::renameFolder(const gridmoor::FolderPath& path, const std::string& name) {
    const gridmoor::IconState* base = editBase();
    if (!base) return;
    const std::string trimmed = QString::fromStdString(name).trimmed().toStdString();
    if (trimmed.empty()) return;
    if (path.list < 0 || path.list >= static_cast<std::int64_t>(base->lists.size())) return;
    const gridmoor::IconList& list = base->lists[static_cast<std::size_t>(path.list)];
    if (path.slot < 0 || path.slot >= static_cast<std::int64_t>(list.size())) return;
    const gridmoor::IconItem& item = list[static_cast<std::size_t>(path.slot)];
    // Only a folder can be renamed; counting an edit that changed nothing would mislead.
    if (!item.folder() || item.displayName() == trimmed) return;
    gridmoor::IconState renamed = gridmoor::LayoutEditor::renameFolder(path, trimmed, *base);
    remember();
    pendingTarget_ = std::move(renamed);
    ++editCount_;
    emit changed();
}

bool ConnectionModel::makeFolder(const std::string& dragged, const std::string& onto) {
    return edit([&](const gridmoor::IconState& base) {
        const gridmoor::Classification classes =
            gridmoor::RuleClassifier(gridmoor::RuleTables::bundled()).classify(gridmoor::movableApps(base), groups_);
        const std::string name = gridmoor::LayoutEditor::folderName(classes.group(dragged), classes.group(onto));
        return gridmoor::LayoutEditor::makeFolder(dragged, onto, name, base);
    });
}

bool ConnectionModel::addPage() {
    return edit([](const gridmoor::IconState& base) { return gridmoor::LayoutEditor::addPage(base); });
}

bool ConnectionModel::edit(const std::function<gridmoor::IconState(const gridmoor::IconState&)>& change) {
    const gridmoor::IconState* base = editBase();
    if (!base) return false;
    try {
        gridmoor::IconState edited = change(*base);
        remember();
        pendingTarget_ = std::move(edited);
        ++editCount_;
        emit changed();
        return true;
    } catch (...) {
        showEditMessage(describe(std::current_exception()));
        return false;
    }
}

void ConnectionModel::showEditMessage(std::string text) {
    const int token = ++editMessageToken_;
    editMessage_ = std::move(text);
    emit changed();
    editMessageTimer_ = scheduler_.after(editMessageDuration, [self = std::weak_ptr(self_), token] {
        const auto alive = self.lock();
        if (!alive) return;
        ConnectionModel& model = **alive;
        if (model.editMessageToken_ != token) return;  // a newer message has the line now
        model.editMessage_.reset();
        emit model.changed();
    });
}

std::string ConnectionModel::editsDescription(int count) {
    return gridmoor::formatText(gridmoor::tr("%1 manual edits"), {number(count)});
}

std::pair<std::string, std::optional<std::string>> ConnectionModel::failure(std::exception_ptr error) {
    using Kind = gridmoor::DeviceError::Kind;
    try {
        std::rethrow_exception(error);
    } catch (const gridmoor::DeviceError& e) {
        switch (e.kind()) {
            case Kind::deviceNotFound: return {gridmoor::tr("Your iPhone was disconnected."), gridmoor::tr("Plug the USB cable back in.")};
            case Kind::notPaired:
                return {gridmoor::tr("Your iPhone doesn’t trust this Mac yet."),
                        gridmoor::tr("Unlock your iPhone. When “Trust This Computer?” appears, tap Trust, enter your passcode, and try "
                                     "again. If it doesn’t appear, unplug the cable and plug it back in.")};
            case Kind::deviceLocked: return {gridmoor::tr("Your iPhone is locked."), gridmoor::tr("Unlock it and try again.")};
            case Kind::timeout:
                return {gridmoor::tr("Your iPhone isn’t responding."), gridmoor::tr("Reconnect the cable, unlock your iPhone, and try again.")};
            default:
                if (e.isConnectionLost()) {
                    return {gridmoor::tr("Arranzo lost the connection to your iPhone."), gridmoor::tr("Check the cable and try again.")};
                }
                return {e.description(), std::nullopt};
        }
    } catch (...) {
        return {describe(std::current_exception()), std::nullopt};
    }
}

}  // namespace arranzo
