#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "AppCatalog/ITunesLookup.hpp"
#include "Classifier/Classification.hpp"
#include "LayoutModel/IconState.hpp"

namespace arranzo {

/// App Store genres for bundle ids; called on a worker; may raise.
using GenreSource = std::function<gridmoor::GenreMap(const std::vector<std::string>& bundleIds)>;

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
/// reached it raises `GenresOffline` with what the cache holds.
/// A lookup request the store has not answered within `timeout` counts as the store being out of
/// reach, so that a service that takes the connection and never answers cannot hold the sort.
GenreSource cachedGenreSource(const std::filesystem::path& cacheDirectory, const std::string& country,
                              std::chrono::seconds timeout = std::chrono::seconds(10));

/// The movable apps of `layout` with their genres from `source` (none without one). When the
/// store cannot be reached and `withoutGenre` is given, the cached genres count and it is set to
/// how many apps went without; otherwise that failure is raised. Blocks: call it on a worker.
std::vector<gridmoor::AppInfo> appsWithGenres(const gridmoor::IconState& layout, const GenreSource& source,
                                              std::size_t* withoutGenre = nullptr);

}  // namespace arranzo
