#pragma once

namespace gridmoor {

struct HSV;

/// A colour with channels in 0…1.
struct RGB {
    double r = 0, g = 0, b = 0;

    /// The colour of an HSV value.
    static RGB fromHSV(const HSV& hsv);
    HSV hsv() const;
    /// Largest minus smallest channel: saturation × value.
    double chroma() const;

    friend bool operator==(const RGB&, const RGB&) = default;
};

/// Hue as a fraction of the colour circle in [0, 1) (0 = red); saturation and value in 0…1.
struct HSV {
    double h = 0, s = 0, v = 0;
    friend bool operator==(const HSV&, const HSV&) = default;
};

}  // namespace gridmoor
