// arranzoctl classify and genres: organising by purpose, without a window.

#include <cstdio>
#include <iostream>
#include <memory>

#include "AppCatalog/Country.hpp"
#include "AppCatalog/CurlFetcher.hpp"
#include "AppCatalog/GenreCache.hpp"
#include "Classifier/ManualGroups.hpp"
#include "Classifier/RuleClassifier.hpp"
#include "Command.hpp"
#include "Files/Files.hpp"
#include "Inputs.hpp"
#include "Planner/PurposePlan.hpp"

namespace arranzoctl {

namespace {

using namespace gridmoor;

// Genres through the cache, asking the App Store for what it lacks.
GenreMap cachedLookup(const std::vector<std::string>& ids, const std::string& cacheDir, const std::string& country) {
    CurlFetcher fetcher;
    const ITunesLookup lookup(fetcher, country);
    const GenreCache cache(cacheDir.empty() ? GenreCache::defaultDirectory() : std::filesystem::path(cacheDir));
    return cache.genres(ids, [&](const std::vector<std::string>& misses) { return lookup.genres(misses); });
}

struct ClassifyOptions {
    std::string layout, genresFile, manualFile, cacheDir, country, choices;
    bool lookup = false;
    bool json = false;
};

Json assignmentJson(const Assignment& a, const std::string& name) {
    return {{"bundleId", a.bundleId}, {"displayName", name}, {"reason", a.reason.description()}};
}

int classify(const ClassifyOptions& o) {
    const IconState layout = loadLayout(o.layout);
    std::vector<AppInfo> apps = movableApps(layout);

    GenreMap genres;
    std::vector<std::string> ids;
    for (const AppInfo& app : apps) ids.push_back(app.bundleId);
    if (!o.genresFile.empty()) {
        const std::string text = readText(o.genresFile);
        try {
            genres = parseLookupResponse(Bytes(text.begin(), text.end()));
        } catch (const LookupError& e) {
            throw FileError(o.genresFile, e.what());
        }
    } else if (o.lookup) {
        genres = cachedLookup(ids, o.cacheDir, o.country.empty() ? defaultCountry() : o.country);
    }
    apps = withGenres(std::move(apps), genres);

    std::optional<std::unordered_map<std::string, GroupID>> manual;
    if (!o.manualFile.empty()) {
        manual = parseManualGroups(readText(o.manualFile));
        if (!manual) throw FileError(o.manualFile, "not an object of group ids, each with an array of bundle ids");
    }

    const auto& groups = GroupDefinition::defaults();
    const Classification result = RuleClassifier(RuleTables::bundled(), rememberedChoices(o.choices)).classify(apps, groups);
    std::unordered_map<std::string, std::string> names;
    for (const AppInfo& app : apps) names.try_emplace(app.bundleId, app.displayName);

    const auto unclassified = result.unclassified();
    const Classification::Agreement agreement = manual ? result.agreement(*manual) : Classification::Agreement{};

    if (o.json) {
        Json groupList = Json::array();
        for (const GroupDefinition& group : groups) {
            Json members = Json::array();
            for (const Assignment& a : result.assignments) {
                if (a.group == group.id) members.push_back(assignmentJson(a, names[a.bundleId]));
            }
            groupList.push_back({{"id", group.id.rawValue()}, {"name", group.name()}, {"apps", members}});
        }
        Json rest = Json::array();
        for (const Assignment& a : unclassified) rest.push_back(assignmentJson(a, names[a.bundleId]));
        Json out = {{"groups", groupList}, {"unclassified", rest}, {"classifiedRatio", result.classifiedRatio()}};
        out["agreement"] = manual ? Json{{"agreed", agreement.agreed}, {"compared", agreement.compared}} : Json();
        printJson(out);
        return exitOK;
    }

    const auto line = [&](const Assignment& a) {
        std::cout << "  " << names[a.bundleId] << " [" << a.bundleId << "] — " << a.reason.description() << '\n';
    };
    for (const GroupDefinition& group : groups) {
        std::cout << group.name() << " (" << result.bundleIds(group.id).size() << ")\n";
        for (const Assignment& a : result.assignments) {
            if (a.group == group.id) line(a);
        }
    }
    std::cout << "Unclassified (" << unclassified.size() << ")\n";
    for (const Assignment& a : unclassified) line(a);
    char ratio[32];
    std::snprintf(ratio, sizeof ratio, "%.1f", result.classifiedRatio() * 100);
    std::cout << "Classified " << ratio << "% of " << apps.size() << " movable apps\n";
    if (manual) std::cout << "Agreement with the manual grouping: " << agreement.agreed << "/" << agreement.compared << '\n';
    return exitOK;
}

struct GenresOptions {
    std::vector<std::string> bundleIds;
    std::string cacheDir, country;
    bool json = false;
};

int genres(const GenresOptions& o) {
    const GenreMap found = cachedLookup(o.bundleIds, o.cacheDir, o.country.empty() ? defaultCountry() : o.country);
    if (o.json) {
        Json map = Json::object();
        Json missing = Json::array();
        for (const std::string& id : o.bundleIds) {
            const auto genre = found.find(id);
            if (genre == found.end()) {
                missing.push_back(id);
            } else {
                map[id] = {{"primaryName", genre->second.primaryName}, {"genreIds", genre->second.genreIds}};
            }
        }
        printJson({{"genres", map}, {"missing", missing}});
        return exitOK;
    }
    for (const std::string& id : o.bundleIds) {
        const auto genre = found.find(id);
        std::cout << id << ": ";
        if (genre == found.end()) {
            std::cout << "not found on the App Store\n";
            continue;
        }
        std::cout << genre->second.primaryName << " [";
        for (std::size_t i = 0; i < genre->second.genreIds.size(); ++i) std::cout << (i ? ", " : "") << genre->second.genreIds[i];
        std::cout << "]\n";
    }
    return exitOK;
}

}  // namespace

void addClassifyCommands(CLI::App& app, Action& chosen) {
    const auto c = std::make_shared<ClassifyOptions>();
    CLI::App* classifyCommand = app.add_subcommand(
        "classify", "Sort the movable apps of a layout into purpose groups, with the reason for each");
    classifyCommand->add_option("LAYOUT", c->layout, "Layout file")->required();
    auto* genresOption = classifyCommand->add_option("--genres", c->genresFile, "App Store lookup answer to take genres from");
    auto* lookupOption = classifyCommand->add_flag("--lookup", c->lookup, "Ask the App Store, through the genre cache");
    genresOption->excludes(lookupOption);
    classifyCommand->add_option("--manual", c->manualFile, "Hand-made grouping to compare with (group id → bundle ids)");
    classifyCommand->add_option("--cache", c->cacheDir, "Genre cache folder (default: the user cache folder's Arranzo/genres)");
    classifyCommand->add_option("--country", c->country, "App Store country (default: the locale's region, else us)");
    classifyCommand->add_option("--choices", c->choices,
                                "Remembered choices, applied first (default: the file Arranzo keeps in its data folder)");
    classifyCommand->add_flag("--json", c->json, "One JSON object on standard output");
    classifyCommand->callback([&chosen, c] { chosen = [c] { return classify(*c); }; });

    const auto g = std::make_shared<GenresOptions>();
    CLI::App* genresCommand = app.add_subcommand("genres", "The App Store genres of apps, through the genre cache");
    genresCommand->add_option("BUNDLE_ID", g->bundleIds, "Bundle ids")->required();
    genresCommand->add_option("--cache", g->cacheDir, "Genre cache folder (default: the user cache folder's Arranzo/genres)");
    genresCommand->add_option("--country", g->country, "App Store country (default: the locale's region, else us)");
    genresCommand->add_flag("--json", g->json, "One JSON object on standard output");
    genresCommand->footer("The lookup address is ARRANZO_LOOKUP_URL when set, else the public App Store lookup service.\n");
    genresCommand->callback([&chosen, g] { chosen = [g] { return genres(*g); }; });
}

}  // namespace arranzoctl
