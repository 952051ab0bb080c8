#pragma once

#include <string>

#include "LayoutModel/IconState.hpp"

namespace arranzo {

/// A layout as read from a phone, with the phone's name and system version: what the
/// preview draws.
struct LayoutSnapshot {
    std::string deviceName;
    std::string productVersion;
    gridmoor::IconState layout;

    friend bool operator==(const LayoutSnapshot&, const LayoutSnapshot&) = default;
};

}  // namespace arranzo
