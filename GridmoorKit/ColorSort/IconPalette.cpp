#include "ColorSort/IconPalette.hpp"

namespace gridmoor {

std::optional<IconPalette> IconPalette::extract(const Bitmap& bitmap) {
    const Bitmap thumbnail = bitmap.downscaled(thumbnailSize);
    std::vector<RGB> points;
    points.reserve(static_cast<std::size_t>(thumbnailSize) * thumbnailSize);
    for (std::size_t i = 0; i < thumbnail.rgba.size(); i += 4) {
        if (thumbnail.rgba[i + 3] <= alphaThreshold) continue;
        points.push_back({thumbnail.rgba[i] / 255.0, thumbnail.rgba[i + 1] / 255.0, thumbnail.rgba[i + 2] / 255.0});
    }
    std::vector<KMeans::Cluster> clusters = KMeans::run(points, clusterCount, 4, 0);
    if (clusters.empty()) return std::nullopt;

    IconPalette palette{clusters.front().center, clusters.front().center, {}};
    bool found = false;
    double bestChroma = 0;
    for (const KMeans::Cluster& cluster : clusters) {
        if (static_cast<double>(cluster.count) / static_cast<double>(points.size()) <= accentMinShare) continue;
        const double chroma = cluster.center.chroma();
        if (!found || chroma > bestChroma) {
            palette.accent = cluster.center;
            bestChroma = chroma;
            found = true;
        }
    }
    palette.clusters = std::move(clusters);
    return palette;
}

}  // namespace gridmoor
