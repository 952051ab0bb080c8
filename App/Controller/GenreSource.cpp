#include "Controller/GenreSource.hpp"

#include "AppCatalog/CurlFetcher.hpp"
#include "AppCatalog/GenreCache.hpp"
#include "Planner/PurposePlan.hpp"

namespace arranzo {

std::vector<gridmoor::AppInfo> appsWithGenres(const gridmoor::IconState& layout, const GenreSource& genreSource,
                                              std::size_t* withoutGenre, const GenreRequest& request) {
    std::vector<gridmoor::AppInfo> apps = gridmoor::movableApps(layout);
    std::vector<std::string> ids;
    ids.reserve(apps.size());
    for (const gridmoor::AppInfo& app : apps) ids.push_back(app.bundleId);
    if (!genreSource) return apps;  // no source: no genres, as when the store knows none of them
    try {
        return gridmoor::withGenres(std::move(apps), genreSource(ids, request));
    } catch (const GenresOffline& offline) {
        // Sorting goes on with what the cache knows; the built-in tables place the rest.
        if (!withoutGenre) throw;
        *withoutGenre = offline.withoutGenre();
        return gridmoor::withGenres(std::move(apps), offline.cached());
    }
}

namespace {

// `lookup` makes the fetcher that asks the store for one sort; none means a fetcher shared by all.
GenreSource makeSource(const std::filesystem::path& cacheDirectory, const std::string& country,
                       std::function<std::shared_ptr<gridmoor::HTTPFetching>(const GenreRequest&)> fetcherFor) {
    auto cache = std::make_shared<gridmoor::GenreCache>(cacheDirectory);
    return [cache, country, fetcherFor = std::move(fetcherFor)](const std::vector<std::string>& bundleIds, const GenreRequest& request) {
        const auto offline = [&](const std::string& why) {
            gridmoor::GenreMap cached;
            for (const std::string& id : bundleIds) {
                if (auto genre = cache->cached(id)) cached.insert_or_assign(id, std::move(*genre));
            }
            return GenresOffline(std::move(cached), bundleIds.size() - cached.size(), why);
        };
        if (!request.lookUp) {
            // Sorting without the App Store: the cache alone, nothing sent.
            GenresOffline cached = offline("the App Store was not asked");
            if (cached.withoutGenre() > 0) throw cached;
            return cached.cached();
        }
        const std::shared_ptr<gridmoor::HTTPFetching> fetcher = fetcherFor(request);
        const gridmoor::ITunesLookup lookup(*fetcher, country);
        // The store could not be reached, or gave no usable answer: what the cache holds still
        // counts. A cache that cannot be written is another matter and fails as it did.
        try {
            return cache->genres(bundleIds, [&lookup](const std::vector<std::string>& missing) { return lookup.genres(missing); });
        } catch (const gridmoor::FetchError& e) {
            throw offline(e.what());
        } catch (const gridmoor::LookupError& e) {
            throw offline(e.what());
        }
    };
}

}  // namespace

GenreSource cachedGenreSource(const std::filesystem::path& cacheDirectory, const std::string& country, std::chrono::seconds timeout) {
    return makeSource(cacheDirectory, country, [timeout](const GenreRequest& request) {
        // One limit for the whole lookup, however many batches it takes, and the user's Cancel.
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        gridmoor::CurlFetcher::Limits limits;
        limits.timeout = timeout;
        limits.abandon = [deadline, cancelled = request.cancelled] {
            return (cancelled && cancelled->load()) || std::chrono::steady_clock::now() >= deadline;
        };
        return std::make_shared<gridmoor::CurlFetcher>(limits);
    });
}

GenreSource cachedGenreSource(const std::filesystem::path& cacheDirectory, const std::string& country,
                              std::shared_ptr<gridmoor::HTTPFetching> fetcher) {
    return makeSource(cacheDirectory, country, [fetcher](const GenreRequest&) { return fetcher; });
}

}  // namespace arranzo
