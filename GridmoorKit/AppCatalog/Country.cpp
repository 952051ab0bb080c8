/*
 * Derives a two-letter country code from the locale environment variables, falling back to "us"
 * whenever they yield no region of exactly two ASCII letters.
 */
#include "AppCatalog/Country.hpp"

#include <cstdlib>
#include <string_view>

namespace gridmoor {

std::string defaultCountry() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        // An empty variable counts as unset. The first non-empty one decides alone: if it has no
        // usable region, the later ones are not tried.
        if (!value || !*value) continue;
        std::string_view locale(value);
        // Cuts the encoding and modifier: "de_AT@euro" becomes "de_AT", whose region gives "at".
        locale = locale.substr(0, locale.find_first_of(".@"));
        const std::size_t underscore = locale.find('_');
        if (underscore == std::string_view::npos) return "us";  // "C", "POSIX", "en": no region
        const std::string_view region = locale.substr(underscore + 1);
        if (region.size() != 2) return "us";
        std::string country;
        for (char c : region) {
            if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return "us";
            country += static_cast<char>(c | 0x20);
        }
        return country;
    }
    return "us";
}

}  // namespace gridmoor
