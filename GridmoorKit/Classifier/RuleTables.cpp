#include "Classifier/RuleTables.hpp"

#include "Classifier/AppGenre.hpp"
#include "Files/Resources.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

#include <nlohmann/json.hpp>


namespace gridmoor {

namespace {

using Json = nlohmann::json;

Json parseJson(std::string_view text, std::string_view file) {
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const Json::exception& e) {
        throw RuleTablesError(std::string(file) + ": " + e.what());
    }
}

std::string readWhole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw RuleTablesError("cannot read " + path.string() + ": " + std::strerror(errno));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

RuleTables RuleTables::parse(std::string_view bundleGroupsJson, std::string_view genreGroupsJson) {
    RuleTables tables;

    const Json bundles = parseJson(bundleGroupsJson, "bundle-groups.json");
    if (!bundles.is_object()) throw RuleTablesError("bundle-groups.json: not an object");
    for (const auto& [bundleId, group] : bundles.items()) {
        if (!group.is_string()) throw RuleTablesError("bundle-groups.json: the group of \"" + bundleId + "\" is not a string");
        tables.bundleGroups.insert_or_assign(bundleId, GroupID(group.get<std::string>()));
    }

    const Json genres = parseJson(genreGroupsJson, "genre-groups.json");
    if (!genres.is_object()) throw RuleTablesError("genre-groups.json: not an object");
    for (const auto& [key, row] : genres.items()) {
        const auto id = parseGenreId(key);
        if (!id) throw RuleTablesError("genre-groups.json: the key \"" + key + "\" is not a decimal integer");
        if (!row.is_object() || !row.contains("name") || !row["name"].is_string() || !row.contains("group") ||
            !row["group"].is_string()) {
            throw RuleTablesError("genre-groups.json: \"" + key + "\" needs a string \"name\" and a string \"group\"");
        }
        const bool added =
            tables.genreGroups.try_emplace(*id, Genre{row["name"].get<std::string>(), GroupID(row["group"].get<std::string>())})
                .second;
        if (!added) throw RuleTablesError("genre-groups.json: two keys denote the genre " + std::to_string(*id));
    }
    return tables;
}

RuleTables RuleTables::load(const std::filesystem::path& bundleDirectory) {
    return parse(readWhole(bundleDirectory / "bundle-groups.json"), readWhole(bundleDirectory / "genre-groups.json"));
}

RuleTables RuleTables::load() {
    const auto bundle = findBundle();
    if (!bundle) throw RuleTablesError("unable to find bundle named GridmoorKit_Classifier");
    return load(*bundle);
}

std::optional<std::filesystem::path> RuleTables::findBundle() {
    const std::filesystem::path program = programDirectory();
    if (program.empty()) return std::nullopt;
    for (const std::filesystem::path& place : {program / ".." / "share" / "arranzo", program, program / ".."}) {
        std::error_code error;
        const auto candidate = place / bundleName;
        if (std::filesystem::is_directory(candidate, error)) return candidate.lexically_normal();
    }
    return std::nullopt;
}

const RuleTables& RuleTables::bundled() {
    static const RuleTables tables = [] {
        try {
            return load();
        } catch (const RuleTablesError& e) {
            std::fprintf(stderr, "Fatal error: %s\n", e.what());
            std::abort();
        }
    }();
    return tables;
}

}  // namespace gridmoor
