#include "Controller/GenreSource.hpp"

#include "AppCatalog/CurlFetcher.hpp"
#include "AppCatalog/GenreCache.hpp"
#include "Planner/PurposePlan.hpp"

namespace arranzo {

std::vector<gridmoor::AppInfo> appsWithGenres(const gridmoor::IconState& layout, const GenreSource& genreSource,
                                              std::size_t* withoutGenre) {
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

GenreSource cachedGenreSource(const std::filesystem::path& cacheDirectory, const std::string& country, std::chrono::seconds timeout) {
    auto cache = std::make_shared<gridmoor::GenreCache>(cacheDirectory);
    gridmoor::CurlFetcher::Limits limits;
    limits.timeout = timeout;
    auto fetcher = std::make_shared<gridmoor::CurlFetcher>(limits);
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

}  // namespace arranzo
