#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "ColorSort/Bitmap.hpp"
#include "ColorSort/KMeans.hpp"

namespace gridmoor {

/// An icon reduced to its colours: the dominant one, the most colourful significant one,
/// and the k-means clusters they came from, most populous first.
struct IconPalette {
    static constexpr int thumbnailSize = 64;
    static constexpr std::uint8_t alphaThreshold = 200;
    static constexpr int clusterCount = 4;
    static constexpr double accentMinShare = 0.04;

    RGB background;
    RGB accent;
    std::vector<KMeans::Cluster> clusters;

    /// None when the icon has no pixel more opaque than `alphaThreshold`. The same bitmap
    /// gives the same palette on every run and machine.
    static std::optional<IconPalette> extract(const Bitmap& bitmap);

    friend bool operator==(const IconPalette&, const IconPalette&) = default;
};

}  // namespace gridmoor
