// The controller's organise flows: by purpose, by colour and from A to Z. Each starts from the
// phone's layout, runs on a worker while busy, and leaves a new pending target or a failed card.

#include <QCollator>
#include <QString>

#include <set>
#include <unordered_set>
#include <variant>

#include "AppCatalog/Country.hpp"
#include "AppCatalog/GenreCache.hpp"
#include "Classifier/RuleClassifier.hpp"
#include "Controller/ConnectionModel.hpp"
#include "Localization/Text.hpp"
#include "Planner/AlphabeticalPlan.hpp"
#include "Planner/ColorOrganization.hpp"
#include "Planner/Composer.hpp"
#include "Planner/PageBudget.hpp"
#include "Planner/PurposePlan.hpp"
#include "Planner/UserFolders.hpp"

namespace arranzo {

using gridmoor::ColorOrganization;

namespace {

std::string number(std::int64_t n) { return std::to_string(n); }

}  // namespace

std::vector<gridmoor::AppInfo> ConnectionModel::movableApps(const gridmoor::IconState& layout) { return gridmoor::movableApps(layout); }

// Asks for genres with the layout and the genre source alone, without the permission, the cancel
// flag or the missing-genre count that organizeByPurpose passes along.
std::vector<gridmoor::AppInfo> ConnectionModel::appsWithGenres(const gridmoor::IconState& layout) const {
    return arranzo::appsWithGenres(layout, collaborators_.genreSource);
}

// The common run of both organizes: `work` on a worker while busy with `activity`; then, on
// the UI thread, `landed` with its result (only if the same phone is still connected: retry
// does not wait for the work), or a failed card starting with `failurePrefix`.
template <typename T>
void ConnectionModel::organizeInBackground(Activity activity, std::function<T()> work,
                                           std::function<void(ConnectionModel&, T)> landed, std::string failurePrefix) {
    // Busy and activity are set before the work is handed over, so whoever redraws on this signal
    // already sees the run under way.
    busy_ = true;
    activity_ = activity;
    emit changed();
    // The delivery holds the model weakly, so a run that is still going does not keep it alive,
    // and it carries the session of the start to tell later whether the phone is still the same
    // one.
    scheduler_.background<T>(
        std::move(work),
        [self = std::weak_ptr(self_), session = session_, landed = std::move(landed),
         failurePrefix = std::move(failurePrefix)](Scheduler::Outcome<T> outcome) {
            // The locked value is a shared pointer to a pointer to the model, hence the two
            // dereferences below. When the model is gone, the result is dropped without touching
            // anything.
            const auto alive = self.lock();
            if (!alive) return;
            ConnectionModel& model = **alive;
            // Cleared before the outcome is looked at, so success, failure and a changed session
            // all end the run, and `landed` works on a model that is no longer busy.
            model.busy_ = false;
            model.activity_.reset();
            try {
                // Taken inside the try so that a failure surfacing here ends in the same failed
                // card as one thrown by `landed`.
                T result = std::move(outcome).get();
                // A result worked out for an earlier session is dropped silently: its layout
                // belongs to a connection the model no longer has.
                if (model.session_ == session) landed(model, std::move(result));
            } catch (...) {
                model.setOutcomeFailed(failurePrefix + describe(std::current_exception()));
            }
            emit model.changed();
        });
}

void ConnectionModel::organize() { organizeByPurpose(false); }

void ConnectionModel::organizeIntoFolders() { organizeByPurpose(true); }

void ConnectionModel::setStoreLookup(bool lookUp) {
    // An unanswered permission equals neither true nor false, so a first answer of false still
    // passes this check, is stored and is signalled. Only repeating the current answer is a no-op.
    if (storeLookup_ == lookUp) return;
    storeLookup_ = lookUp;
    emit storeLookupChanged(lookUp);
    emit changed();
}

void ConnectionModel::answerStoreLookup(bool lookUp) {
    // An answer with no question open is ignored, and the permission stays as it was.
    if (!askingStoreLookupFor_) return;
    // Copied out before the reset, because the waiting choice is needed again for the organise
    // below. The answer is stored before that call, otherwise organizeByPurpose would find no
    // permission and put the question up again.
    const bool intoFolders = *askingStoreLookupFor_;
    askingStoreLookupFor_.reset();
    setStoreLookup(lookUp);
    organizeByPurpose(intoFolders);
    // Signalled here as well, since organizeByPurpose can return early without a signal and the
    // closed card must still be shown.
    emit changed();
}

void ConnectionModel::dismissStoreLookupQuestion() {
    // The permission itself stays unanswered, so the next organise by purpose asks again.
    askingStoreLookupFor_.reset();
    emit changed();
}

void ConnectionModel::setKeepFolders(bool keep) {
    if (keepFolders_ == keep) return;
    // Each run copies this flag when it starts, so a change while one is under way counts from the
    // next run on.
    keepFolders_ = keep;
    emit keepFoldersChanged(keep);
    emit changed();
}

void ConnectionModel::cancelLookup() {
    // The flag outlives its run, so the activity decides whether there is a lookup to give up. It
    // is atomic because the UI thread sets it while the worker holds the same flag through its
    // request.
    if (lookupCancel_ && activity_ && activity_->kind == Activity::Case::lookingUp) lookupCancel_->store(true);
}

void ConnectionModel::organizeByPurpose(bool intoFolders) {
    if (!canAct()) return;
    // The demo phone's genres are its saved App Store answer: nothing is sent, so nothing to ask.
    const bool local = demo_ == Demo::on;
    if (!storeLookup_ && !local) {
        // Nothing goes to the App Store before the user has said it may.
        askingStoreLookupFor_ = intoFolders;
        emit changed();
        return;
    }
    // A copy, so that the worker and the landing step use the same layout even if the model's
    // snapshot changes in between.
    gridmoor::IconState layout = phase_.snapshot->layout;
    // A fresh flag for each run, so cancelling an earlier lookup cannot cut this one short.
    lookupCancel_ = std::make_shared<std::atomic<bool>>(false);
    // The permission is read only when the phone is not the demo one, and then the check above has
    // made sure it holds a value.
    const GenreRequest request{local || *storeLookup_, lookupCancel_};
    struct Sorted {
        gridmoor::Classification classification;
        std::vector<gridmoor::LayoutUnit::Folder> kept;  // the user's folders, with the apps remembered into them
        std::size_t withoutGenre = 0;                    // apps sorted without their genre
        std::size_t remembered = 0;                      // apps placed by an earlier choice
        bool choicesSetAside = false;
    };
    organizeInBackground<Sorted>(
        Activity{request.lookUp ? Activity::Case::lookingUp : Activity::Case::sorting},
        [layout, groups = groups_, genreSource = collaborators_.genreSource, request, choices = collaborators_.choices,
         keepFolders = keepFolders_, geometry = geometry_] {
            Sorted sorted;
            const std::vector<gridmoor::AppInfo> apps = arranzo::appsWithGenres(layout, genreSource, &sorted.withoutGenre, request);
            // Without a choices file the run goes on with no remembered choices and nothing set
            // aside.
            gridmoor::ChoicesFile::Loaded taught = choices ? choices->load() : gridmoor::ChoicesFile::Loaded{};
            sorted.choicesSetAside = taught.setAside;
            sorted.classification = gridmoor::RuleClassifier(gridmoor::RuleTables::bundled(), taught.choices).classify(apps, groups);
            // Collects the apps that an earlier choice put into a kept folder. It stays empty when
            // folders are not kept.
            std::set<std::string> joined;
            if (keepFolders) {
                std::vector<std::string> ids;
                for (const gridmoor::AppInfo& app : apps) ids.push_back(app.bundleId);
                sorted.kept = gridmoor::withRememberedApps(gridmoor::userFolders(layout, groups), taught.choices, ids, geometry, &joined);
            }
            const std::set<std::string> keptApps = gridmoor::appsIn(sorted.kept);
            for (const gridmoor::Assignment& a : sorted.classification.assignments) {
                // Apps inside kept folders are skipped here because those that joined by choice
                // are added from `joined` afterwards. With three apps assigned by choice, one of
                // them having joined a kept folder, the loop counts two and the sum gives three,
                // not four.
                const bool byChoice = std::holds_alternative<gridmoor::ClassificationReason::Remembered>(a.reason.reason);
                if (byChoice && !keptApps.contains(a.bundleId)) ++sorted.remembered;
            }
            sorted.remembered += joined.size();
            return sorted;
        },
        [layout, intoFolders](ConnectionModel& model, Sorted sorted) {
            const gridmoor::Classification& classification = sorted.classification;
            const std::string other = gridmoor::otherFolderName();
            const gridmoor::Gathering gathering = gridmoor::purposeGathering(classification, model.groups_, other);
            if (intoFolders) {
                const std::vector<gridmoor::LayoutUnit> units = gridmoor::folderUnits(classification, model.groups_, other, model.geometry_, sorted.kept);
                model.compose(units, layout,
                              units.size() == 1 ? gridmoor::tr("Organized your apps into one folder by purpose.")
                                                : gridmoor::formatText(gridmoor::tr("Organized your apps into %1 folders by purpose."),
                                                                       {number(static_cast<std::int64_t>(units.size()))}),
                              gathering);
            } else {
                // A set, because many apps share a group: apps in groups A, A and B plus one
                // without a group make two groups in the message.
                std::unordered_set<std::string> groups;
                for (const gridmoor::Assignment& a : classification.assignments) {
                    if (a.group) groups.insert(a.group->rawValue());
                }
                model.compose(gridmoor::layoutUnits(classification, model.groups_, sorted.kept), layout,
                              gridmoor::formatText(gridmoor::tr("Organized your apps into %1 groups by purpose."),
                                                   {number(static_cast<std::int64_t>(groups.size()))}),
                              gathering);
            }
            // compose reports its own failure instead of throwing, so the pending target is
            // checked before notes are added to it.
            if (!model.pending_.target()) return;
            // Appends to the note compose may have left about apps put in folders to fit the
            // pages, so it has to run after compose. Two notes read as one line, parted by a
            // middle dot.
            const auto addNote = [&model](const std::string& text) {
                const std::optional<std::string>& before = model.pending_.note();
                model.pending_.setNote((before ? *before + " · " : std::string()) + text);
            };
            if (sorted.withoutGenre > 0) {
                addNote(gridmoor::formatText(gridmoor::tr("%1 apps sorted without their App Store genre"),
                                             {number(static_cast<std::int64_t>(sorted.withoutGenre))}));
            }
            if (sorted.remembered > 0) {
                addNote(sorted.remembered == 1 ? gridmoor::tr("1 app where you put it before")
                                               : gridmoor::formatText(gridmoor::tr("%1 apps where you put them before"),
                                                                      {number(static_cast<std::int64_t>(sorted.remembered))}));
            }
            // Said once: the damaged file is renamed, so the next organise finds none.
            if (sorted.choicesSetAside) addNote(gridmoor::tr("Your remembered choices were damaged and set aside"));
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
    using Plan = std::pair<std::vector<gridmoor::LayoutUnit>, gridmoor::Gathering>;
    organizeInBackground<Plan>(
        Activity{Activity::Case::sorting, 0, 0},
        [layout, groups = groups_, keepFolders = keepFolders_] {
            std::vector<gridmoor::LayoutUnit::Folder> kept;
            // With folders not kept the list stays empty, and so does the set of kept apps passed
            // on below.
            if (keepFolders) kept = gridmoor::userFolders(layout, groups);
            gridmoor::SortableApps sortable = gridmoor::SortableApps::of(layout, groups, gridmoor::appsIn(kept));
            const gridmoor::DevFolder dev{gridmoor::GroupDefinition{gridmoor::GroupID::dev}.name(), std::move(sortable.dev)};
            // Worked out before the next statement moves the apps away; after that move the list
            // can no longer be relied on.
            gridmoor::Gathering gathering = gridmoor::alphabeticalGathering(sortable.apps);
            // A collator per run: one is not to be shared between threads.
            return Plan{gridmoor::alphabeticalUnits(std::move(sortable.apps), kept, dev, collatedNameOrder()), std::move(gathering)};
        },
        [layout](ConnectionModel& model, Plan plan) {
            model.compose(plan.first, layout, gridmoor::tr("Sorted your apps from A to Z."), plan.second);
        },
        gridmoor::tr("Couldn’t sort your apps: "));
}

void ConnectionModel::organizeByColor() {
    // The session is needed besides canAct, since the icon lookup below calls it directly.
    if (!canAct() || !session_) return;
    gridmoor::IconState layout = phase_.snapshot->layout;
    // May be null, in which case every icon is fetched from the phone and the batch step is
    // skipped.
    std::shared_ptr<gridmoor::IconCache> cache = collaborators_.icons ? collaborators_.icons->cache() : nullptr;
    // An icon the cache lacks is asked of the phone; any failure, or no bytes, is no icon.
    ColorOrganization::PNG png = [cache, session = session_](const std::string& id) -> std::optional<gridmoor::Bytes> {
        // Failures stop here, so one unreadable icon does not end the whole run in a failed card.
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
            // Without this check a report delivered after the run would bring back an activity
            // that has already been cleared, or overwrite that of another kind of sort.
            if (!model.activity_ || model.activity_->kind != Activity::Case::analyzingColors) return;
            model.activity_ = Activity{Activity::Case::analyzingColors, static_cast<int>(done), static_cast<int>(total)};
            emit model.changed();
        });
    };
    organizeInBackground<ColorOrganization>(
        Activity{Activity::Case::analyzingColors, 0, 0},
        [layout, groups = groups_, png = std::move(png), progress = std::move(progress), cache, session = session_,
         keepFolders = keepFolders_] {
            // Whatever the cache lacks is asked of the phone in one batch before the sort asks icon by icon.
            if (cache) {
                try {
                    // A failed batch is not fatal, because the lookup above still tries each icon
                    // by itself.
                    cache->pngs(layout.allBundleIds(), gridmoor::IconCache::fetchFrom(session));
                } catch (...) {  // the sort asks again and counts what is missing
                }
            }
            std::vector<gridmoor::LayoutUnit::Folder> kept;
            if (keepFolders) kept = gridmoor::userFolders(layout, groups);
            return ColorOrganization::make(layout, groups, png, progress, std::move(kept));
        },
        [layout](ConnectionModel& model, ColorOrganization organization) {
            model.compose(organization.layoutUnits(), layout, gridmoor::tr("Organized your apps by color."),
                          gridmoor::colorGathering(organization.result));
        },
        gridmoor::tr("Couldn’t organize by color: "));
}

void ConnectionModel::compose(const std::vector<gridmoor::LayoutUnit>& units, const gridmoor::IconState& layout, std::string origin,
                              const gridmoor::Gathering& gathering) {
    // Nothing thrown while building gets out to the caller; it becomes the failed card, and
    // `changed` is emitted here so that callers outside a background run are covered too.
    try {
        const gridmoor::Composer composer{geometry_, gridmoor::archiveName(groups_)};
        // Filled by composeWithinPages with the number of apps it put in folders to stay within
        // the pages. At zero no note is set.
        std::size_t gathered = 0;
        setPending(gridmoor::composeWithinPages(composer, units, layout, gathering, &gathered), std::move(origin));
        // Why some apps are in folders the user did not ask for.
        if (gathered > 0) {
            pending_.setNote(gridmoor::formatText(gridmoor::tr("%1 apps in folders to fit the iPhone’s %2 pages"),
                                                  {number(static_cast<std::int64_t>(gathered)), number(geometry_.maxPages)}));
        }
    } catch (...) {
        setOutcomeFailed(gridmoor::tr("Couldn’t build the layout: ") + describe(std::current_exception()));
        emit changed();
    }
}

const GenreSource& ConnectionModel::defaultGenreSource() {
    // Built on the first call, which the language makes safe across threads. The cache folder and
    // the country are read only then, so a later change of country has no effect until the next
    // launch.
    static const GenreSource source = cachedGenreSource(gridmoor::GenreCache::defaultDirectory(), gridmoor::defaultCountry());
    return source;
}

}  // namespace arranzo
