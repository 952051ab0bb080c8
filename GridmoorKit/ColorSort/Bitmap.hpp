#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace gridmoor {

/// An image as straight-alpha RGBA bytes, rows from the top.
struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // width × height × 4

    /// Decodes the first image of PNG data, as the platform's drawing would give it: alpha
    /// premultiplied to 8 bits and undone again, so half-transparent pixels round alike on
    /// every machine. None for data that is no PNG or has no pixels.
    static std::optional<Bitmap> fromPNG(std::span<const std::uint8_t> png);
    /// The same into `into`, whose memory is reused: for decoding many icons in a row. False,
    /// with `into` unspecified, where `fromPNG` gives none.
    static bool decodePNG(std::span<const std::uint8_t> png, Bitmap& into);

    std::array<std::uint8_t, 4> pixel(int x, int y) const;

    /// An n × n image of block averages (larger images) or repeated pixels (smaller ones);
    /// the bitmap itself when it is n × n already.
    Bitmap downscaled(int n) const;

    friend bool operator==(const Bitmap&, const Bitmap&) = default;
};

}  // namespace gridmoor
