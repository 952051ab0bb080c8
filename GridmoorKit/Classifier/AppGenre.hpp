#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gridmoor {

/// The App Store genres of one app: its primary genre's name and the genre ids in the
/// order the store lists them.
struct AppGenre {
    std::string primaryName;
    std::vector<std::int64_t> genreIds;

    friend bool operator==(const AppGenre&, const AppGenre&) = default;
};

/// A genre id as the App Store and the rule tables write it: an optional sign, then
/// decimal digits, nothing else. None for any other text or a number beyond 64 bits.
inline std::optional<std::int64_t> parseGenreId(std::string_view text) {
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) text.remove_prefix(1);
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    std::uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (magnitude > (negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1)) return std::nullopt;
    return negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
}

}  // namespace gridmoor
