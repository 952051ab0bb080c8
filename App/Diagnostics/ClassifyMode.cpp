/*
 * Sorts the movable apps of a layout into the default groups and logs the result, then composes a
 * target layout that is only checked and logged, not written. The layout comes from the demo
 * fixtures or from the first listed phone, and genres are joined to the apps before the rules run.
 * One classification feeds the listing for each group, the comparison with the manual groups and
 * the target.
 */
#include "Diagnostics/ModeSupport.hpp"

#include "AppCatalog/ITunesLookup.hpp"
#include "Classifier/RuleClassifier.hpp"
#include "Controller/WindowController.hpp"
#include "Controller/FixtureSource.hpp"
#include "Files/Files.hpp"
#include "Launch/LaunchMode.hpp"
#include "Planner/Composer.hpp"
#include "Planner/PurposePlan.hpp"

namespace arranzo::Diagnostics {

int classify(const std::vector<std::string>& arguments) {
    return guarded("classify failed", [&] {
        const std::filesystem::path fixtures = LaunchMode::demoPhone();
        gridmoor::IconState layout;
        std::vector<gridmoor::AppInfo> apps;
        // With the flag, layout and genres both come from fixture files, so neither preparePhone
        // nor the default genre source is called.
        if (has(arguments, "--fixture")) {
            layout = FixtureSource::snapshot(fixtures).layout;
            const auto genres = gridmoor::parseLookupResponse(gridmoor::readFile((fixtures / "itunes-lookup.json").string()));
            apps = gridmoor::withGenres(gridmoor::movableApps(layout), genres);
        } else {
            layout = preparePhone().layout;
            apps = gridmoor::movableApps(layout);
            std::vector<std::string> ids;
            // The ids are copied out beforehand because the call below gives up apps with
            // std::move while also asking for their genres.
            for (const auto& app : apps) ids.push_back(app.bundleId);
            const auto start = Clock::now();
            apps = gridmoor::withGenres(std::move(apps), OrganizeController::defaultGenreSource()(ids, GenreRequest{}));
            log("genres " + std::to_string(apps.size()) + ": " + seconds(start));
        }
        const auto manual = FixtureSource::manualGroups(fixtures);
        const auto& groups = gridmoor::GroupDefinition::defaults();
        // The time logged for "classify" covers loading the remembered choices and the bundled
        // tables as well as running the rules.
        const auto start = Clock::now();
        // The user's earlier choices come first, as when the window organises.
        const gridmoor::ChoicesFile choices(gridmoor::ChoicesFile::defaultPath());
        const gridmoor::ChoicesFile::Loaded remembered = choices.load();
        if (remembered.setAside) log("remembered choices damaged, set aside: " + choices.path().string());
        const gridmoor::Classification classification =
            gridmoor::RuleClassifier(gridmoor::RuleTables::bundled(), remembered.choices).classify(apps, groups);
        log("classify: " + seconds(start));

        std::unordered_map<std::string, std::string> names;
        for (const auto& app : apps) names.emplace(app.bundleId, app.displayName);
        const auto line = [&](const gridmoor::Assignment& a) {
            log("  " + names[a.bundleId] + " [" + a.bundleId + "] — " + a.reason.description());
        };
        // Groups are listed in the order of the defaults, and one with no members still gets its
        // line, ending in (0).
        for (const gridmoor::GroupDefinition& group : groups) {
            std::vector<const gridmoor::Assignment*> members;
            for (const auto& a : classification.assignments) {
                if (a.group == group.id) members.push_back(&a);
            }
            log(group.name() + " (" + std::to_string(members.size()) + ")");
            for (const auto* a : members) line(*a);
        }
        const auto unclassified = classification.unclassified();
        log("미분류 (" + std::to_string(unclassified.size()) + ")");
        for (const auto& a : unclassified) line(a);
        log("classified " + fixed(classification.classifiedRatio() * 100, 1) + "% of " + std::to_string(apps.size()) + " movable apps");
        // The manual groups are read from the fixtures even when the layout came from a phone, so
        // the agreement is then measured against the demo's groups.
        if (manual) {
            const auto agreement = classification.agreement(*manual);
            log("agreement with manual layout " + std::to_string(agreement.agreed) + "/" + std::to_string(agreement.compared));
        }
        // The current layout is the base for composing and again for the check below, where
        // "preflight []" means the check gave no messages.
        const gridmoor::IconState target = gridmoor::composeWithinPages(
            gridmoor::Composer{geometry, gridmoor::archiveName(groups)}, gridmoor::layoutUnits(classification, groups), layout,
            gridmoor::purposeGathering(classification, groups, gridmoor::otherFolderName()));
        log("target: pages " + ints(pageCounts(target)) + ", preflight " + violations(layout, target));
        return 0;
    });
}

}  // namespace arranzo::Diagnostics
