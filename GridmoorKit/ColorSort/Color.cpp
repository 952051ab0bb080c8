#include "ColorSort/Color.hpp"

#include <algorithm>
#include <cmath>

namespace gridmoor {

HSV RGB::hsv() const {
    const double max = std::max({r, g, b});
    const double min = std::min({r, g, b});
    if (max == min || max == 0) return {0, 0, max};
    const double d = max - min;
    const double rc = (max - r) / d, gc = (max - g) / d, bc = (max - b) / d;
    double h = r == max ? bc - gc : g == max ? 2 + rc - bc : 4 + gc - rc;
    h = std::fmod(h / 6, 1.0);
    if (h < 0) h += 1;
    return {h, d / max, max};
}

RGB RGB::fromHSV(const HSV& c) {
    if (c.s == 0) return {c.v, c.v, c.v};
    const double i = std::floor(c.h * 6);
    const double f = c.h * 6 - i;
    const double p = c.v * (1 - c.s), q = c.v * (1 - c.s * f), t = c.v * (1 - c.s * (1 - f));
    switch (static_cast<long long>(i) % 6) {
        case 0: return {c.v, t, p};
        case 1: return {q, c.v, p};
        case 2: return {p, c.v, t};
        case 3: return {p, q, c.v};
        case 4: return {t, p, c.v};
        default: return {c.v, p, q};
    }
}

double RGB::chroma() const { return std::max({r, g, b}) - std::min({r, g, b}); }

}  // namespace gridmoor
