#pragma once

#include <cstdint>
#include <vector>

#include "ColorSort/Color.hpp"

namespace gridmoor {

/// The published SplitMix64 generator: the same sequence on every machine.
struct SplitMix64 {
    std::uint64_t state = 0;

    std::uint64_t nextRaw();
    /// A number in 0…below−1. Precondition: below > 0.
    std::uint64_t next(std::uint64_t below) { return nextRaw() % below; }
};

/// Deterministic k-means over colours: k-means++ seeding from a SplitMix64 generator and
/// Lloyd iterations, the best of several restarts.
struct KMeans {
    struct Cluster {
        RGB center;
        std::int64_t count = 0;
        friend bool operator==(const Cluster&, const Cluster&) = default;
    };

    /// The clusters of the restart with the lowest inertia (the earliest on ties), largest
    /// first. k is lowered to the number of distinct colours; no points give no clusters.
    static std::vector<Cluster> run(const std::vector<RGB>& points, int k, int restarts, std::uint64_t seed);
};

}  // namespace gridmoor
