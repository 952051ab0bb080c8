#include "ColorSort/KMeans.hpp"

#include <algorithm>
#include <array>
#include <cstring>

namespace gridmoor {

std::uint64_t SplitMix64::nextRaw() {
    state += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

namespace {

inline double distance2(const RGB& a, const RGB& b) {
    const double dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
    return dr * dr + dg * dg + db * db;
}

// The number of distinct colours, counted no further than `limit`: that is all k needs.
std::size_t distinctColours(const std::vector<RGB>& points, std::size_t limit) {
    std::vector<RGB> seen;
    for (const RGB& p : points) {
        if (seen.size() >= limit) break;
        if (std::find(seen.begin(), seen.end(), p) == seen.end()) seen.push_back(p);
    }
    return seen.size();
}

std::vector<RGB> seedCenters(const std::vector<RGB>& points, std::size_t k, SplitMix64& random) {
    std::vector<RGB> centers;
    centers.push_back(points[random.next(points.size())]);
    std::vector<double> nearest(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) nearest[i] = distance2(points[i], centers[0]);
    while (centers.size() < k) {
        const std::uint64_t z = random.nextRaw();
        double sum = 0;
        for (double d : nearest) sum += d;
        std::size_t chosen = points.size() - 1;
        if (sum > 0) {
            double u = static_cast<double>(z >> 11) * 0x1.0p-53 * sum;
            for (std::size_t i = 0; i < points.size(); ++i) {
                u -= nearest[i];
                if (u <= 0) {
                    chosen = i;
                    break;
                }
            }
        } else {
            chosen = static_cast<std::size_t>(z % points.size());
        }
        centers.push_back(points[chosen]);
        for (std::size_t i = 0; i < points.size(); ++i) nearest[i] = std::min(nearest[i], distance2(points[i], centers.back()));
    }
    return centers;
}

struct Result {
    std::vector<KMeans::Cluster> clusters;
    double inertia = 0;
};

Result lloyd(const std::vector<RGB>& points, std::vector<RGB> centers) {
    constexpr std::size_t unassigned = static_cast<std::size_t>(-1);
    const std::size_t k = centers.size();
    std::vector<std::size_t> assignment(points.size(), unassigned);
    std::vector<std::int64_t> counts(k);
    for (int iteration = 0; iteration < 100; ++iteration) {
        bool changed = false;
        for (std::size_t i = 0; i < points.size(); ++i) {
            std::size_t best = 0;
            double bestDistance = distance2(points[i], centers[0]);
            for (std::size_t c = 1; c < k; ++c) {
                const double d = distance2(points[i], centers[c]);
                if (d < bestDistance) {
                    bestDistance = d;
                    best = c;
                }
            }
            if (assignment[i] != best) {
                assignment[i] = best;
                changed = true;
            }
        }
        if (!changed) break;

        std::vector<std::array<double, 3>> sums(k, {0, 0, 0});
        std::fill(counts.begin(), counts.end(), 0);
        for (std::size_t i = 0; i < points.size(); ++i) {  // in point order: the same sums everywhere
            auto& s = sums[assignment[i]];
            s[0] += points[i].r;
            s[1] += points[i].g;
            s[2] += points[i].b;
            ++counts[assignment[i]];
        }
        for (std::size_t c = 0; c < k; ++c) {
            if (counts[c] > 0) {
                const auto n = static_cast<double>(counts[c]);
                centers[c] = {sums[c][0] / n, sums[c][1] / n, sums[c][2] / n};
            }
        }
        for (std::size_t c = 0; c < k; ++c) {
            if (counts[c] != 0) continue;
            std::size_t farthest = 0;
            double farthestDistance = -1;
            for (std::size_t i = 0; i < points.size(); ++i) {
                const double d = distance2(points[i], centers[assignment[i]]);
                if (d > farthestDistance) {
                    farthestDistance = d;
                    farthest = i;
                }
            }
            if (farthestDistance <= 0) break;
            centers[c] = points[farthest];
            --counts[assignment[farthest]];
            assignment[farthest] = c;
            ++counts[c];
        }
    }

    Result result;
    std::fill(counts.begin(), counts.end(), 0);
    for (std::size_t i = 0; i < points.size(); ++i) {
        ++counts[assignment[i]];
        result.inertia += distance2(points[i], centers[assignment[i]]);
    }
    for (std::size_t c = 0; c < k; ++c) result.clusters.push_back({centers[c], counts[c]});
    return result;
}

}  // namespace

std::vector<KMeans::Cluster> KMeans::run(const std::vector<RGB>& points, int k, int restarts, std::uint64_t seed) {
    const std::size_t effective = distinctColours(points, static_cast<std::size_t>(std::max(k, 0)));
    if (effective < 1) return {};
    SplitMix64 random{seed};
    Result best;
    bool first = true;
    for (int round = 0; round < std::max(restarts, 1); ++round) {
        Result result = lloyd(points, seedCenters(points, effective, random));
        if (first || result.inertia < best.inertia) best = std::move(result);
        first = false;
    }
    std::stable_sort(best.clusters.begin(), best.clusters.end(), [](const Cluster& a, const Cluster& b) { return a.count > b.count; });
    return best.clusters;
}

}  // namespace gridmoor
