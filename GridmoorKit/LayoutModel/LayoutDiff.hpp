#pragma once

#include <string>
#include <vector>

#include "LayoutModel/IconState.hpp"

namespace gridmoor {

/// How the layout read back from the phone differs from the one that was sent, app icon
/// by app icon. Widgets and other entries are not compared here; the preflight counts them.
struct LayoutDiff {
    LayoutDiff() = default;
    /// Compares by placement keys, so an app's second icon is told from its first.
    LayoutDiff(const IconState& expected, const IconState& actual);

    /// App icons only in `actual`, in its document order.
    std::vector<std::string> added;
    /// App icons only in `expected`, in its document order.
    std::vector<std::string> missing;
    /// App icons in both, in another container, in expected document order.
    std::vector<std::string> moved;
    /// Containers whose common, unmoved entries come in another order, ascending.
    std::vector<std::string> reordered;

    bool isEmpty() const { return added.empty() && missing.empty() && moved.empty() && reordered.empty(); }

    friend bool operator==(const LayoutDiff&, const LayoutDiff&) = default;
};

}  // namespace gridmoor
