#pragma once

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace arranzo {

/// Decoding of images that come from outside (the phone, a fixture, the cache on disk), which
/// may be damaged or made to exhaust memory: checked against limits before a pixel is decoded.
namespace OutsideImage {

struct Limits {
    std::size_t bytes;       // the encoded file
    int side;                // either side, in pixels
    std::int64_t pixels;     // width × height
};

/// An app icon: a phone sends 180 × 180 or less.
inline constexpr Limits icon{std::size_t{4} << 20, 1024, std::int64_t{1024} * 1024};
/// A wallpaper: the largest iPad's screen is 2048 × 2732; a little room above that.
inline constexpr Limits wallpaper{std::size_t{32} << 20, 4096, std::int64_t{4096} * 4096};

/// The first image of PNG bytes, when they are a PNG within `limits` that decodes whole; none
/// otherwise (empty bytes included).
std::optional<QImage> decodePNG(std::span<const std::uint8_t> bytes, const Limits& limits);

}  // namespace OutsideImage

}  // namespace arranzo
