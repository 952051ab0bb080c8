#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include "LayoutModel/IconState.hpp"

namespace gridmoor {

/// Turns plans into target layouts. So far: which apps a plan may move.
struct Composer {
    /// Apps a plan may not move: every app in the dock (dock folders included) and every
    /// app with more than one icon.
    static std::unordered_set<std::string> fixedBundleIds(const IconState& state);
    /// The other apps of the pages, folders included, each once, in document order.
    static std::vector<std::string> movableBundleIds(const IconState& state);
};

}  // namespace gridmoor
