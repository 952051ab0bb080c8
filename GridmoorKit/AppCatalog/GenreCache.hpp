#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "AppCatalog/ITunesLookup.hpp"

namespace gridmoor {

/// App Store genres kept on disk, one JSON file per app, so that each app is looked up
/// once. Unreadable or corrupt files count as misses and are replaced by the next answer.
class GenreCache {
public:
    using Lookup = std::function<GenreMap(const std::vector<std::string>&)>;

    explicit GenreCache(std::filesystem::path directory) : directory_(std::move(directory)) {}

    /// <user cache folder>/Arranzo/genres: $XDG_CACHE_HOME or ~/.cache on Linux,
    /// ~/Library/Caches on macOS.
    static std::filesystem::path defaultDirectory();

    const std::filesystem::path& directory() const { return directory_; }

    /// The cached genres of one app, if its file holds them.
    std::optional<AppGenre> cached(const std::string& bundleId) const;

    /// The genres of the apps: from the cache, and from one call of `lookup` for the ones it
    /// lacks; every answer of that call is stored. Raises what `lookup` raises (nothing is
    /// stored then) and `FileError` when an answer cannot be stored.
    GenreMap genres(const std::vector<std::string>& bundleIds, const Lookup& lookup) const;

    /// The file that holds an app's genres, or none for an id that cannot be a file name
    /// in the cache folder (empty, ".", "..", or holding "/" or NUL).
    std::optional<std::filesystem::path> fileFor(const std::string& bundleId) const;

private:
    std::filesystem::path directory_;
};

/// The genres as the cache stores them: {"primaryName": "Finance", "genreIds": [6015]}.
std::string encodeAppGenre(const AppGenre& genre);
/// None when the text is not such an object.
std::optional<AppGenre> decodeAppGenre(std::string_view text);

}  // namespace gridmoor
