/*
 * Converts string text between UTF-8 and UTF-16 and tells which kinds of characters a text holds.
 * Both conversions go one code point at a time and carry an unpaired surrogate across as a
 * three-byte sequence, so such a string read from UTF-16 turns back into the same units. Malformed
 * UTF-8 raises `Error`, while any sequence of UTF-16 units is accepted. The functions share no
 * state.
 */
#include <cstdint>
#include <cstring>
#include <string>

#include "PropertyList/Codec.hpp"
#include "PropertyList/detail/Formats.hpp"

namespace gridmoor::plist::detail {

bool isAscii(std::string_view text) {
    // Eight bytes at a time: a layout writes thousands of short texts.
    const char* p = text.data();
    std::size_t n = text.size();
    // Gathers the bits of every byte, so one test at the end finds a top bit set anywhere; empty
    // text leaves it 0 and counts as ASCII.
    std::uint64_t high = 0;
    for (; n >= 8; p += 8, n -= 8) {
        std::uint64_t word;
        // Copied rather than read through a cast pointer, since `p` may not be aligned for a
        // 64-bit load.
        std::memcpy(&word, p, 8);
        high |= word;
    }
    for (; n > 0; ++p, --n) high |= static_cast<unsigned char>(*p);
    return (high & 0x8080808080808080ull) == 0;
}

bool holdsSurrogate(std::string_view text) {
    // 0xED followed by 0xA0–0xBF starts U+D800–U+DFFF.
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        // The second byte decides: U+D7FF, the last character before the surrogates, is ED 9F BF.
        if (static_cast<unsigned char>(text[i]) == 0xED && static_cast<unsigned char>(text[i + 1]) >= 0xA0 &&
            static_cast<unsigned char>(text[i + 1]) <= 0xBF) {
            return true;
        }
    }
    return false;
}

std::u16string utf16FromUtf8(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    const auto malformed = [&](std::size_t at) {
        return Error("string is not valid UTF-8 (byte " + std::to_string(at) + " of \"" + std::string(text.substr(0, 40)) + "\")");
    };
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length;
        char32_t cp;
        if (lead < 0x80) { length = 1; cp = lead; }
        else if ((lead & 0xE0) == 0xC0) { length = 2; cp = lead & 0x1F; }
        else if ((lead & 0xF0) == 0xE0) { length = 3; cp = lead & 0x0F; }
        else if ((lead & 0xF8) == 0xF0) { length = 4; cp = lead & 0x07; }
        else { throw malformed(i); }
        // Must come before the loop below, which reads `length - 1` bytes past the lead without
        // checking the end.
        if (i + length > text.size()) throw malformed(i);
        for (std::size_t k = 1; k < length; ++k) {
            const auto c = static_cast<unsigned char>(text[i + k]);
            if ((c & 0xC0) != 0x80) throw malformed(i + k);
            cp = (cp << 6) | (c & 0x3F);
        }
        // Indexed by sequence length, to refuse overlong forms: C1 81 decodes to 0x41, below the
        // 0x80 that two bytes must reach.
        static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        // A surrogate's three-byte form is an unpaired surrogate read from UTF-16 (see Value).
        if (cp < smallest[length] || cp > 0x10FFFF) throw malformed(i);
        // U+1F600 leaves 0xF600, whose upper ten bits give D83D and lower ten DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += length;
    }
    return out;
}

std::string utf8FromUtf16(std::u16string_view text) {
    std::string out;
    // Enough for the worst case: a lone unit takes at most three bytes, and a pair takes four of
    // its six.
    out.reserve(text.size() * 3);
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        // Only a high surrogate directly followed by a low one is joined; D83D DE00 gives U+1F600.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        // An unpaired surrogate stays itself, in the three-byte form of its value.
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            // A lone D800 also comes through here and becomes ED A0 80.
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

}  // namespace gridmoor::plist::detail
