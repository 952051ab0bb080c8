#pragma once

#include <vector>

#include "Classifier/Classification.hpp"
#include "LayoutModel/IconState.hpp"

namespace gridmoor {

/// The apps that organising may move, each with its display name (its bundle id when it has
/// none; the first name met wins), in the composer's order, without genres.
std::vector<AppInfo> movableApps(const IconState& layout);

/// `apps` with the genre of each from `genres`, where there is one.
template <typename GenreLookup>
std::vector<AppInfo> withGenres(std::vector<AppInfo> apps, const GenreLookup& genres) {
    for (AppInfo& app : apps) {
        if (const auto found = genres.find(app.bundleId); found != genres.end()) app.genre = found->second;
    }
    return apps;
}

}  // namespace gridmoor
