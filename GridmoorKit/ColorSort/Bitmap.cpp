#include "ColorSort/Bitmap.hpp"

#include <spng.h>

#include <algorithm>
#include <memory>

namespace gridmoor {

namespace {

struct ContextDeleter {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

// Icons are small; anything beyond this is no icon and would cost memory for nothing.
constexpr std::uint32_t maxSide = 8192;

}  // namespace

std::optional<Bitmap> Bitmap::fromPNG(std::span<const std::uint8_t> png) {
    Bitmap bitmap;
    if (!decodePNG(png, bitmap)) return std::nullopt;
    return bitmap;
}

bool Bitmap::decodePNG(std::span<const std::uint8_t> png, Bitmap& bitmap) {
    const std::unique_ptr<spng_ctx, ContextDeleter> ctx(spng_ctx_new(0));
    if (!ctx || png.empty()) return false;
    spng_set_image_limits(ctx.get(), maxSide, maxSide);
    spng_set_chunk_limits(ctx.get(), 1u << 24, 1u << 26);
    if (spng_set_png_buffer(ctx.get(), png.data(), png.size()) != 0) return false;
    spng_ihdr header{};
    if (spng_get_ihdr(ctx.get(), &header) != 0 || header.width == 0 || header.height == 0) return false;
    std::size_t size = 0;
    if (spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size) != 0) return false;
    bitmap.width = static_cast<int>(header.width);
    bitmap.height = static_cast<int>(header.height);
    bitmap.rgba.resize(size);  // keeps the memory of an earlier, larger icon
    if (spng_decode_image(ctx.get(), bitmap.rgba.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS) != 0) return false;

    // Premultiply to 8 bits, then undo it as the drawing step does.
    for (std::size_t i = 0; i < bitmap.rgba.size(); i += 4) {
        const unsigned a = bitmap.rgba[i + 3];
        if (a == 255) continue;
        for (std::size_t c = 0; c < 3; ++c) {
            if (a == 0) {
                bitmap.rgba[i + c] = 0;
                continue;
            }
            const unsigned premultiplied = (bitmap.rgba[i + c] * a + 127) / 255;
            bitmap.rgba[i + c] = static_cast<std::uint8_t>(std::min(255u, (premultiplied * 255 + a / 2) / a));
        }
    }
    return true;
}

std::array<std::uint8_t, 4> Bitmap::pixel(int x, int y) const {
    const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
    return {rgba[at], rgba[at + 1], rgba[at + 2], rgba[at + 3]};
}

Bitmap Bitmap::downscaled(int n) const {
    if (width == n && height == n) return *this;
    Bitmap out{n, n, std::vector<std::uint8_t>(static_cast<std::size_t>(n) * static_cast<std::size_t>(n) * 4)};
    const auto span = [n](int size, int i) {
        const long long from = static_cast<long long>(size) * i / n;
        const long long to = std::max(from + 1, static_cast<long long>(size) * (i + 1) / n);
        return std::pair<int, int>(static_cast<int>(from), static_cast<int>(to));
    };
    for (int i = 0; i < n; ++i) {
        const auto [y0, y1] = span(height, i);
        for (int j = 0; j < n; ++j) {
            const auto [x0, x1] = span(width, j);
            std::uint64_t sums[4] = {0, 0, 0, 0};
            for (int y = y0; y < y1; ++y) {
                const std::uint8_t* row = rgba.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width)) * 4;
                for (int x = x0; x < x1; ++x) {
                    for (int c = 0; c < 4; ++c) sums[c] += row[x * 4 + c];
                }
            }
            const std::uint64_t count = static_cast<std::uint64_t>(y1 - y0) * static_cast<std::uint64_t>(x1 - x0);
            std::uint8_t* target = out.rgba.data() + (static_cast<std::size_t>(i) * static_cast<std::size_t>(n) + static_cast<std::size_t>(j)) * 4;
            for (int c = 0; c < 4; ++c) target[c] = static_cast<std::uint8_t>((2 * sums[c] + count) / (2 * count));  // halves up
        }
    }
    return out;
}

}  // namespace gridmoor
