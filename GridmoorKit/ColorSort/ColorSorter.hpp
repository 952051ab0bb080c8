#pragma once

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "ColorSort/IconPalette.hpp"
#include "PropertyList/Value.hpp"

namespace gridmoor {

enum class ColorGroup { background, white };

struct ColorSortEntry {
    std::string bundleId;
    IconPalette palette;
    ColorGroup group = ColorGroup::background;
    friend bool operator==(const ColorSortEntry&, const ColorSortEntry&) = default;
};

/// Apps in colour order: coloured and dark icons round the colour circle, then white ones by
/// the colour of their accent; `missing` are the apps without a usable icon.
struct ColorSortResult {
    std::vector<ColorSortEntry> background;
    std::vector<ColorSortEntry> white;
    std::vector<std::string> missing;
    friend bool operator==(const ColorSortResult&, const ColorSortResult&) = default;
};

struct ColorSorter {
    static constexpr double greySaturation = 0.25;
    static constexpr double whiteValue = 0.75;
    static constexpr double darkBackgroundValue = 0.36;
    static constexpr double darkAccentValue = 0.2;
    static constexpr double hueShift = 0.04;

    /// White when the palette's background is a light grey, else background.
    static ColorGroup group(const IconPalette& palette);

    /// The apps of `order` sorted by their palettes; those without one are missing.
    static ColorSortResult sort(const std::unordered_map<std::string, IconPalette>& palettes, const std::vector<std::string>& order);

    /// Threads at most that share the icons of one sort.
    static constexpr std::size_t maxThreads = 8;

    /// The same from PNG bytes: `png` gives an app's icon (none when it has none), and
    /// `progress` hears (done, total) after each app, done counting up from 1. The icons are
    /// decoded on several threads at once, the calling one among them: `png` must be safe to
    /// call from any thread, concurrently; `progress` is called from any of them, never two at once.
    static ColorSortResult sort(const std::vector<std::string>& order,
                                const std::function<std::optional<Bytes>(const std::string&)>& png,
                                const std::function<void(std::size_t, std::size_t)>& progress);
};

}  // namespace gridmoor
