#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "AppCatalog/HTTPFetching.hpp"
#include "AppCatalog/ITunesLookup.hpp"
#include "Classifier/Classification.hpp"
#include "LayoutModel/IconState.hpp"

namespace arranzo {

/// What one sort may ask of the App Store.
struct GenreRequest {
    /// False when the user chose to sort without the App Store: only the genres already cached
    /// count, and nothing is sent.
    bool lookUp = true;
    /// Set from any thread to give up a lookup under way (the user's Cancel): what the cache
    /// holds counts, as when the store is out of reach.
    std::shared_ptr<std::atomic<bool>> cancelled;
};

/// App Store genres for bundle ids; called on a worker; may raise.
using GenreSource = std::function<gridmoor::GenreMap(const std::vector<std::string>& bundleIds, const GenreRequest& request)>;

/// Raised by a genre source that could not reach the App Store (no network, a proxy, the
/// service down): the genres it had cached, and how many of the apps asked for went without.
class GenresOffline : public std::runtime_error {
public:
    GenresOffline(gridmoor::GenreMap cached, std::size_t withoutGenre, const std::string& why)
        : std::runtime_error(why), cached_(std::move(cached)), withoutGenre_(withoutGenre) {}
    const gridmoor::GenreMap& cached() const { return cached_; }
    std::size_t withoutGenre() const { return withoutGenre_; }

private:
    gridmoor::GenreMap cached_;
    std::size_t withoutGenre_;
};

/// A genre source on the genre cache in `cacheDirectory`, asking the App Store of `country`
/// (through `ITunesLookup`'s address) for what the cache lacks; when the store cannot be
/// reached, the request says not to ask it, or the lookup is cancelled, it raises
/// `GenresOffline` with what the cache holds (when the cache lacks any of the apps).
/// A whole lookup, every batch of it, that has not ended within `timeout` counts as the store
/// being out of reach, so that a service that takes the connection and never answers, or
/// answers slowly, cannot hold the sort.
GenreSource cachedGenreSource(const std::filesystem::path& cacheDirectory, const std::string& country,
                              std::chrono::seconds timeout = std::chrono::seconds(10));
/// The same through `fetcher` (for tests), which the source shares; its own limits apply.
GenreSource cachedGenreSource(const std::filesystem::path& cacheDirectory, const std::string& country,
                              std::shared_ptr<gridmoor::HTTPFetching> fetcher);

/// The movable apps of `layout` with their genres from `source` (none without one). When the
/// store cannot be reached and `withoutGenre` is given, the cached genres count and it is set to
/// how many apps went without; otherwise that failure is raised. Blocks: call it on a worker.
std::vector<gridmoor::AppInfo> appsWithGenres(const gridmoor::IconState& layout, const GenreSource& source,
                                              std::size_t* withoutGenre = nullptr, const GenreRequest& request = {});

}  // namespace arranzo
