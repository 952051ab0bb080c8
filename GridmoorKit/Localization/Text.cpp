#include "Localization/Text.hpp"

#include <utility>
#include <vector>

namespace gridmoor {

namespace {

// Texts written for a Mac, in the words of the computer they run on elsewhere. The keys stay
// the Mac's English texts, so that lookups and any later translation share one key.
constexpr std::pair<std::string_view, std::string_view> otherComputers[] = {
    {"Your iPhone doesn’t trust this Mac yet.", "Your iPhone doesn’t trust this computer yet."},
    {"Connect your iPhone to this Mac with a USB cable.", "Connect your iPhone to this computer with a USB cable."},
    {"An iPhone is connected to this Mac. Switching leaves the demo; changes you haven’t applied to the Demo iPhone are discarded.",
     "An iPhone is connected to this computer. Switching leaves the demo; changes you haven’t applied to the Demo iPhone are "
     "discarded."},
    {"The backup from %1 goes to the Trash. You can put it back from the Trash in Finder.",
     "The backup from %1 goes to the Trash. You can put it back from the Trash in your file manager."},
};

}  // namespace

std::string tr(std::string_view english) {
#ifndef __APPLE__
    for (const auto& [mac, here] : otherComputers) {
        if (english == mac) return std::string(here);
    }
#endif
    return std::string(english);
}

std::string formatText(std::string_view pattern, std::initializer_list<std::string_view> args) {
    const std::vector<std::string_view> values(args);
    std::string out;
    out.reserve(pattern.size() + 16);
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' && pattern[i + 1] <= '9') {
            const std::size_t n = static_cast<std::size_t>(pattern[i + 1] - '1');
            if (n < values.size()) {
                out += values[n];
                ++i;
                continue;
            }
        }
        out += pattern[i];
    }
    return out;
}

}  // namespace gridmoor
