/*
 * Builds test icons in memory: iconPixels paints a flat RGBA array row by row from the top, and
 * encodePng has libspng compress it. The array carries no dimensions, so a caller passes the
 * icon's size again as width and height.
 */
#pragma once

// Encodes RGBA pixels as a PNG, so tests can state the icon they mean.

#include <spng.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace gridmoor::test {

inline std::vector<std::uint8_t> encodePng(int width, int height, const std::vector<std::uint8_t>& rgba) {
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr header{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), 8,
                     SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 0, 0, 0};
    spng_set_ihdr(ctx, &header);
    // SPNG_FMT_PNG takes the pixels in the header's own format, so rgba must hold width * height *
    // 4 bytes.
    spng_encode_image(ctx, rgba.data(), rgba.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    std::size_t length = 0;
    int error = 0;
    void* buffer = spng_get_png_buffer(ctx, &length, &error);
    std::vector<std::uint8_t> png(static_cast<std::uint8_t*>(buffer), static_cast<std::uint8_t*>(buffer) + length);
    // The caller owns the buffer libspng hands out, so it is freed here, after the copy.
    std::free(buffer);
    spng_ctx_free(ctx);
    return png;
}

/// A square icon of one colour with a centred square of another.
inline std::vector<std::uint8_t> iconPixels(int size, std::array<std::uint8_t, 4> outer, std::array<std::uint8_t, 4> inner, int innerSize) {
    std::vector<std::uint8_t> rgba;
    // Rounds down: size 5 with innerSize 2 gives 1, so the inner square covers 1 and 2, with one
    // pixel before it and two after.
    const int from = (size - innerSize) / 2;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const bool in = x >= from && x < from + innerSize && y >= from && y < from + innerSize;
            const auto& c = in ? inner : outer;
            rgba.insert(rgba.end(), c.begin(), c.end());
        }
    }
    return rgba;
}

}  // namespace gridmoor::test
