/*
 * Keeps the genres of each app in a JSON file named after its bundle id. A request is answered
 * from these files first; the ids left over go to the caller's lookup in a single call, and its
 * answers are written back and merged into the result. The encoder and decoder define the file
 * format together and must change together. The object holds only the directory, so everything
 * remembered lives on disk.
 */
#include "AppCatalog/GenreCache.hpp"

#include <cstdlib>

#include <nlohmann/json.hpp>

#include "AppFolders/AppFolders.hpp"
#include "Files/Files.hpp"

namespace gridmoor {

namespace {

using Json = nlohmann::json;

}  // namespace

std::filesystem::path GenreCache::defaultDirectory() { return AppFolders::caches() / "genres"; }

std::string encodeAppGenre(const AppGenre& genre) {
    return Json{{"primaryName", genre.primaryName}, {"genreIds", genre.genreIds}}.dump();
}

std::optional<AppGenre> decodeAppGenre(std::string_view text) {
    // With exceptions off, malformed text gives a discarded value, which is not an object and so
    // fails the next test.
    const Json json = Json::parse(text.begin(), text.end(), nullptr, false);
    if (!json.is_object() || !json.contains("primaryName") || !json["primaryName"].is_string() ||
        !json.contains("genreIds") || !json["genreIds"].is_array()) {
        return std::nullopt;
    }
    AppGenre genre{json["primaryName"].get<std::string>(), {}};
    for (const Json& id : json["genreIds"]) {
        // One id that is not an integer rejects the whole record, so the app counts as a miss and
        // not as one with fewer genres.
        if (!id.is_number_integer()) return std::nullopt;
        genre.genreIds.push_back(id.get<std::int64_t>());
    }
    return genre;
}

std::optional<std::filesystem::path> GenreCache::fileFor(const std::string& bundleId) const {
    if (!isPlainFileName(bundleId)) return std::nullopt;
    return directory_ / (bundleId + ".json");
}

std::optional<AppGenre> GenreCache::cached(const std::string& bundleId) const {
    const auto file = fileFor(bundleId);
    if (!file) return std::nullopt;
    try {
        const Bytes bytes = readFile(file->string(), std::size_t{1} << 20);
        return decodeAppGenre(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    } catch (const FileError&) {
        return std::nullopt;
    }
}

GenreMap GenreCache::genres(const std::vector<std::string>& bundleIds, const Lookup& lookup) const {
    GenreMap result;
    std::vector<std::string> misses;
    for (const std::string& id : bundleIds) {
        if (auto genre = cached(id)) {
            result.insert_or_assign(id, std::move(*genre));
        } else {
            // A repeated id that is not cached is passed to the lookup as often as it occurs. Ids
            // without a usable file name also land here, every time.
            misses.push_back(id);
        }
    }
    if (misses.empty()) return result;

    // Nothing has been written yet, so an exception from the lookup leaves the disk as it was.
    // Apps missing from the answer get no file and are asked for again next time.
    GenreMap answers = lookup(misses);
    for (auto& [id, genre] : answers) {
        // An answer that cannot be stored under its id is still returned.
        if (const auto file = fileFor(id)) {
            std::error_code error;
            std::filesystem::create_directories(directory_, error);
            if (error) throw FileError(directory_.string(), "cannot create: " + error.message());
            const std::string text = encodeAppGenre(genre);
            // If storing fails partway, the exception discards the result, but files written for
            // earlier answers remain and serve the next call.
            writeFileAtomically(file->string(), Bytes(text.begin(), text.end()), Durability::cache);
        }
        result.insert_or_assign(id, std::move(genre));
    }
    return result;
}

}  // namespace gridmoor
