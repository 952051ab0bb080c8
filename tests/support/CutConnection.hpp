#pragma once

// What the tests of a cable that cuts requests look for in what a user is shown.

#include <cstdlib>
#include <string>

namespace gridmoor::test {

/// Whether `text` carries the device library's own words for a cut connection, which no user
/// should read.
inline bool hasLibraryText(const std::string& text) {
    for (const char* word : {"idevice(", "Io(", "Tls(", "connection to the device failed", "stream truncated"}) {
        if (text.find(word) != std::string::npos) return true;
    }
    return false;
}

/// The simulator's count of cut requests, from its stats line; -1 when it gives none.
inline int cutsIn(const std::string& stats) {
    const auto at = stats.find("cuts=");
    return at == std::string::npos ? -1 : std::atoi(stats.c_str() + at + 5);
}

}  // namespace gridmoor::test
