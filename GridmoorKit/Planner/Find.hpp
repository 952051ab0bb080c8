#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "LayoutModel/IconState.hpp"
#include "LayoutModel/LayoutPlace.hpp"

namespace gridmoor {

/// The apps whose display name or bundle id holds `query` (case and accents folded, spaces at
/// either end ignored), in the order of the layout: the Dock, then each page, an app in a
/// folder where its folder stands. Nothing for an empty query.
std::vector<FindMatch> findApps(const IconState& layout, const std::string& query);

}  // namespace gridmoor
