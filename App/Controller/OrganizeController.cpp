// Organising by purpose, by colour and from A to Z, each from the phone's layout on a worker
// leaving a new pending target or a failed card; and the remembered choices: what an applied
// layout teaches from the apps moved by hand, and forgetting it all after the user confirms.

#include "Controller/OrganizeController.hpp"

#include <QCollator>
#include <QDebug>
#include <QString>

#include "AppCatalog/Country.hpp"
#include "AppCatalog/GenreCache.hpp"
#include "Classifier/RuleClassifier.hpp"
#include "Controller/WindowController.hpp"
#include "Localization/Text.hpp"
#include "Planner/AlphabeticalPlan.hpp"
#include "Planner/ColorOrganization.hpp"
#include "Planner/Composer.hpp"
#include "Planner/PageBudget.hpp"
#include "Planner/PurposeOrganization.hpp"
#include "Planner/PurposePlan.hpp"
#include "Planner/UserFolders.hpp"
#include "DeviceKit/DeviceTransport.hpp"
#include "Safety/Backup.hpp"

namespace arranzo {

using gridmoor::ColorOrganization;

namespace {

std::string number(std::int64_t n) { return gridmoor::numberText(n); }

}  // namespace

OrganizeController::OrganizeController(ControllerContext& context, WindowController& window)
    : context_(context), window_(window), self_(std::make_shared<OrganizeController*>(this)) {}

OrganizeController::~OrganizeController() = default;

std::vector<gridmoor::AppInfo> OrganizeController::movableApps(const gridmoor::IconState& layout) { return gridmoor::movableApps(layout); }

std::vector<gridmoor::AppInfo> OrganizeController::appsWithGenres(const gridmoor::IconState& layout) const {
    return arranzo::appsWithGenres(layout, context_.collaborators.genreSource);
}

// The common run of both organizes: `work` on a worker while busy with `activity`; then, on
// the UI thread, `landed` with its result (only if the same phone is still connected: retry
// does not wait for the work), or a failed card starting with `failurePrefix`.
template <typename T>
void OrganizeController::organizeInBackground(Activity activity, std::function<T()> work,
                                           std::function<void(OrganizeController&, T)> landed, std::string failurePrefix) {
    context_.busy = true;
    context_.activity = activity;
    emit changed();
    context_.scheduler.background<T>(
        std::move(work),
        [self = std::weak_ptr(self_), session = context_.session, landed = std::move(landed),
         failurePrefix = std::move(failurePrefix)](Scheduler::Outcome<T> outcome) {
            const auto alive = self.lock();
            if (!alive) return;
            OrganizeController& organizer = **alive;
            organizer.context_.busy = false;
            organizer.context_.activity.reset();
            try {
                T result = std::move(outcome).get();
                if (organizer.context_.session == session) landed(organizer, std::move(result));
            } catch (...) {
                organizer.window_.writer().setOutcomeFailed(failurePrefix + describe(std::current_exception()));
            }
            emit organizer.changed();
        });
}

void OrganizeController::organize() { organizeByPurpose(false); }

void OrganizeController::organizeIntoFolders() { organizeByPurpose(true); }

void OrganizeController::setStoreLookup(bool lookUp) {
    if (storeLookup_ == lookUp) return;
    storeLookup_ = lookUp;
    emit storeLookupChanged(lookUp);
    emit changed();
}

void OrganizeController::answerStoreLookup(bool lookUp) {
    if (!askingStoreLookupFor_) return;
    const bool intoFolders = *askingStoreLookupFor_;
    askingStoreLookupFor_.reset();
    setStoreLookup(lookUp);
    organizeByPurpose(intoFolders);
    emit changed();
}

void OrganizeController::dismissStoreLookupQuestion() {
    askingStoreLookupFor_.reset();
    emit changed();
}

void OrganizeController::setKeepFolders(bool keep) {
    if (keepFolders_ == keep) return;
    keepFolders_ = keep;
    emit keepFoldersChanged(keep);
    emit changed();
}

void OrganizeController::cancelLookup() {
    if (lookupCancel_ && context_.activity && context_.activity->kind == Activity::Case::lookingUp) lookupCancel_->store(true);
}

void OrganizeController::organizeByPurpose(bool intoFolders) {
    if (!window_.canAct()) return;
    // The demo phone's genres are its saved App Store answer: nothing is sent, so nothing to ask.
    const bool local = window_.demoPhone().demo() == DemoController::Demo::on;
    if (!storeLookup_ && !local) {
        // Nothing goes to the App Store before the user has said it may.
        askingStoreLookupFor_ = intoFolders;
        emit changed();
        return;
    }
    gridmoor::IconState layout = *window_.connection().phoneLayout();
    lookupCancel_ = std::make_shared<std::atomic<bool>>(false);
    const GenreRequest request{local || *storeLookup_, lookupCancel_};
    struct Sorted {
        gridmoor::PurposeOrganization organization;
        std::size_t withoutGenre = 0;  // apps sorted without their genre
        bool choicesSetAside = false;
    };
    organizeInBackground<Sorted>(
        Activity{request.lookUp ? Activity::Case::lookingUp : Activity::Case::sorting},
        [layout, groups = context_.groups, genreSource = context_.collaborators.genreSource, request,
         choices = context_.collaborators.choices, keepFolders = keepFolders_, geometry = window_.connection().geometry()] {
            Sorted sorted;
            const std::vector<gridmoor::AppInfo> apps = arranzo::appsWithGenres(layout, genreSource, &sorted.withoutGenre, request);
            const gridmoor::ChoicesFile::Loaded taught = choices ? choices->load() : gridmoor::ChoicesFile::Loaded{};
            sorted.choicesSetAside = taught.setAside;
            sorted.organization = gridmoor::PurposeOrganization::make(layout, apps, groups, taught.choices, keepFolders, geometry);
            return sorted;
        },
        [layout, intoFolders](OrganizeController& organizer, Sorted sorted) {
            const gridmoor::PurposeOrganization& organization = sorted.organization;
            const std::vector<gridmoor::GroupDefinition>& groups = organizer.context_.groups;
            const std::vector<gridmoor::LayoutUnit> units =
                organization.units(groups, intoFolders, organizer.window_.connection().geometry());
            std::string origin;
            if (intoFolders) {
                origin = gridmoor::trn("Organized your apps into one folder by purpose.", "Organized your apps into %n folders by purpose.",
                                       units.size());
            } else {
                origin = gridmoor::trn("Organized your apps into one group by purpose.", "Organized your apps into %n groups by purpose.",
                                       organization.groupsUsed());
            }
            organizer.compose(units, layout, std::move(origin), organization.gathering(groups));
            EditController& editor = organizer.window_.editor();
            if (!editor.pendingTarget()) return;
            const auto addNote = [&editor](const std::string& text) {
                const std::optional<std::string>& before = editor.pending().note();
                editor.setPendingNote((before ? *before + " · " : std::string()) + text);
            };
            if (sorted.withoutGenre > 0) {
                addNote(gridmoor::trn("%n app sorted without its App Store genre", "%n apps sorted without their App Store genre",
                                      sorted.withoutGenre));
            }
            if (organization.remembered > 0) {
                addNote(gridmoor::trn("%n app where you put it before", "%n apps where you put them before", organization.remembered));
            }
            // Said once: the damaged file is renamed, so the next organise finds none.
            if (sorted.choicesSetAside) addNote(gridmoor::tr("Your remembered choices were damaged and set aside"));
        },
        gridmoor::tr("Couldn’t sort your apps: "));
}

std::function<int(const std::string& first, const std::string& second)> collatedNameOrder() {
    // The user's language's order, its case and accents left to the collator, numbers by value.
    auto collator = std::make_shared<QCollator>();
    collator->setCaseSensitivity(Qt::CaseInsensitive);
    collator->setNumericMode(true);
    return [collator](const std::string& first, const std::string& second) {
        return collator->compare(QString::fromStdString(first), QString::fromStdString(second));
    };
}

void OrganizeController::organizeAlphabetically() {
    if (!window_.canAct()) return;
    gridmoor::IconState layout = *window_.connection().phoneLayout();
    using Plan = std::pair<std::vector<gridmoor::LayoutUnit>, gridmoor::Gathering>;
    organizeInBackground<Plan>(
        Activity{Activity::Case::sorting, 0, 0},
        [layout, groups = context_.groups, keepFolders = keepFolders_] {
            std::vector<gridmoor::LayoutUnit::Folder> kept;
            if (keepFolders) kept = gridmoor::userFolders(layout, groups);
            gridmoor::SortableApps sortable = gridmoor::SortableApps::of(layout, groups, gridmoor::appsIn(kept));
            const gridmoor::DevFolder dev{gridmoor::GroupDefinition{gridmoor::GroupID::dev}.name(), std::move(sortable.dev)};
            gridmoor::Gathering gathering = gridmoor::alphabeticalGathering(sortable.apps);
            // A collator per run: one is not to be shared between threads.
            return Plan{gridmoor::alphabeticalUnits(std::move(sortable.apps), kept, dev, collatedNameOrder()), std::move(gathering)};
        },
        [layout](OrganizeController& organizer, Plan plan) {
            organizer.compose(plan.first, layout, gridmoor::tr("Sorted your apps from A to Z."), plan.second);
        },
        gridmoor::tr("Couldn’t sort your apps: "));
}

void OrganizeController::organizeByColor() {
    if (!window_.canAct() || !context_.session) return;
    gridmoor::IconState layout = *window_.connection().phoneLayout();
    std::shared_ptr<gridmoor::IconCache> cache = context_.collaborators.icons ? context_.collaborators.icons->cache() : nullptr;
    // An icon the cache lacks is asked of the phone; any failure, or no bytes, is no icon.
    ColorOrganization::PNG png = [cache, session = context_.session](const std::string& id) -> std::optional<gridmoor::Bytes> {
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
    ColorOrganization::Progress progress = [self = std::weak_ptr(self_), post = context_.scheduler.poster()](std::size_t done, std::size_t total) {
        post([self, done, total] {
            const auto alive = self.lock();
            if (!alive) return;
            OrganizeController& organizer = **alive;
            if (!organizer.context_.activity || organizer.context_.activity->kind != Activity::Case::analyzingColors) return;
            organizer.context_.activity = Activity{Activity::Case::analyzingColors, static_cast<int>(done), static_cast<int>(total)};
            emit organizer.changed();
        });
    };
    organizeInBackground<ColorOrganization>(
        Activity{Activity::Case::analyzingColors, 0, 0},
        [layout, groups = context_.groups, png = std::move(png), progress = std::move(progress), cache, session = context_.session,
         keepFolders = keepFolders_] {
            // Whatever the cache lacks is asked of the phone in one batch before the sort asks icon by icon.
            if (cache) {
                try {
                    cache->pngs(layout.allBundleIds(), gridmoor::IconCache::fetchFrom(session));
                } catch (...) {  // the sort asks again and counts what is missing
                }
            }
            std::vector<gridmoor::LayoutUnit::Folder> kept;
            if (keepFolders) kept = gridmoor::userFolders(layout, groups);
            return ColorOrganization::make(layout, groups, png, progress, std::move(kept));
        },
        [layout](OrganizeController& organizer, ColorOrganization organization) {
            organizer.compose(organization.layoutUnits(), layout, gridmoor::tr("Organized your apps by color."),
                          gridmoor::colorGathering(organization.result));
        },
        gridmoor::tr("Couldn’t organize by color: "));
}

void OrganizeController::compose(const std::vector<gridmoor::LayoutUnit>& units, const gridmoor::IconState& layout, std::string origin,
                              const gridmoor::Gathering& gathering) {
    try {
        const gridmoor::Composer composer{window_.connection().geometry(), gridmoor::archiveName(context_.groups)};
        std::size_t gathered = 0;
        window_.editor().setPending(gridmoor::composeWithinPages(composer, units, layout, gathering, &gathered), std::move(origin));
        // Why some apps are in folders the user did not ask for.
        if (gathered > 0) {
            window_.editor().setPendingNote(gridmoor::formatText(
                window_.connection().geometry().device == gridmoor::DeviceClass::iPad
                    ? gridmoor::trn("%n app in a folder to fit the iPad’s %1 pages", "%n apps in folders to fit the iPad’s %1 pages", gathered)
                    : gridmoor::trn("%n app in a folder to fit the iPhone’s %1 pages", "%n apps in folders to fit the iPhone’s %1 pages", gathered),
                {number(window_.connection().geometry().maxPages)}));
        }
    } catch (...) {
        window_.writer().setOutcomeFailed(gridmoor::tr("Couldn’t build the layout: ") + describe(std::current_exception()));
        emit changed();
    }
}

const GenreSource& OrganizeController::defaultGenreSource() {
    static const GenreSource source = cachedGenreSource(gridmoor::GenreCache::defaultDirectory(), gridmoor::defaultCountry());
    return source;
}

std::function<void(const gridmoor::IconState& written)> OrganizeController::learning() const {
    if (!context_.collaborators.choices || window_.editor().pending().movedByHand().empty()) return nullptr;
    return [file = *context_.collaborators.choices, moved = window_.editor().pending().movedByHand(), genreSource = context_.collaborators.genreSource,
            groups = context_.groups](const gridmoor::IconState& written) {
        try {
            // Only the genres already cached: nothing is sent anywhere for this.
            std::size_t withoutGenre = 0;
            const std::vector<gridmoor::AppInfo> apps =
                arranzo::appsWithGenres(written, genreSource, &withoutGenre, GenreRequest{false, nullptr});
            gridmoor::RememberedChoices stored = file.load().choices;
            const gridmoor::Classification now = gridmoor::RuleClassifier(gridmoor::RuleTables::bundled(), stored).classify(apps, groups);
            const gridmoor::Classification builtIn = gridmoor::RuleClassifier(gridmoor::RuleTables::bundled()).classify(apps, groups);
            const gridmoor::RememberedChoices learned = gridmoor::learnedChoices(written, moved, now, groups);
            if (learned.empty()) return;
            const gridmoor::RememberedChoices before = stored;
            gridmoor::remember(stored, learned, builtIn);
            if (stored != before) file.save(stored);
        } catch (const std::exception& e) {
            // The layout was written; only the lesson is lost, and the next organise sorts by the rules.
            qWarning("Couldn’t remember where you moved your apps: %s", e.what());
        }
    };
}

void OrganizeController::requestForgetChoices() {
    if (!window_.canAct()) return;
    forgettingChoices_ = context_.collaborators.choices ? context_.collaborators.choices->load().choices.size() : 0;
    emit changed();
}

void OrganizeController::confirmForgetChoices() {
    if (!forgettingChoices_) return;
    forgettingChoices_.reset();
    if (context_.collaborators.choices) {
        try {
            context_.collaborators.choices->save({});
            window_.editor().showEditMessage(gridmoor::tr("Forgot your choices. Organizing sorts every app by its rules again."));
        } catch (...) {
            window_.editor().showEditMessage(gridmoor::tr("Couldn’t forget your choices: ") + describe(std::current_exception()));
        }
    }
    emit changed();
}

void OrganizeController::dismissForgetChoices() {
    forgettingChoices_.reset();
    emit changed();
}

}  // namespace arranzo
