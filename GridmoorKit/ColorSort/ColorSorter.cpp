#include "ColorSort/ColorSorter.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>
#include <tuple>

namespace gridmoor {

namespace {

using Key = std::tuple<int, double, double, std::size_t>;

double shifted(double hue) { return std::fmod(hue + ColorSorter::hueShift, 1.0); }

bool isGrey(const RGB& c) { return (c.r == c.g && c.g == c.b) || c.hsv().v == 0; }

}  // namespace

ColorGroup ColorSorter::group(const IconPalette& palette) {
    const HSV b = palette.background.hsv();
    return b.v > whiteValue && b.s < greySaturation ? ColorGroup::white : ColorGroup::background;
}

ColorSortResult ColorSorter::sort(const std::unordered_map<std::string, IconPalette>& palettes,
                                  const std::vector<std::string>& order) {
    std::vector<std::pair<Key, ColorSortEntry>> background, white;
    ColorSortResult result;
    for (std::size_t p = 0; p < order.size(); ++p) {
        const auto found = palettes.find(order[p]);
        if (found == palettes.end()) {
            result.missing.push_back(order[p]);
            continue;
        }
        const IconPalette& palette = found->second;
        const HSV b = palette.background.hsv();  // a grey comes out with saturation 0
        if (group(palette) == ColorGroup::white) {
            const HSV a = palette.accent.hsv();
            const Key key = isGrey(palette.accent) || a.v < darkAccentValue || a.s < greySaturation
                                ? Key{1, -a.v, 0, p}
                                : Key{0, shifted(a.h), 0, p};
            white.push_back({key, {order[p], palette, ColorGroup::white}});
        } else {
            const Key key = b.v < darkBackgroundValue || b.s < greySaturation ? Key{1, -b.v, 0, p} : Key{0, shifted(b.h), -b.v, p};
            background.push_back({key, {order[p], palette, ColorGroup::background}});
        }
    }
    const auto byKey = [](const auto& a, const auto& b) { return a.first < b.first; };
    std::sort(background.begin(), background.end(), byKey);
    std::sort(white.begin(), white.end(), byKey);
    for (auto& [key, entry] : background) result.background.push_back(std::move(entry));
    for (auto& [key, entry] : white) result.white.push_back(std::move(entry));
    return result;
}

ColorSortResult ColorSorter::sort(const std::vector<std::string>& order,
                                  const std::function<std::optional<Bytes>(const std::string&)>& png,
                                  const std::function<void(std::size_t, std::size_t)>& progress) {
    // Decoding and clustering an icon takes about a millisecond, so the icons are shared out
    // among the cores; the calling thread works too. Progress counts finished icons, one report
    // at a time.
    const std::size_t total = order.size();
    std::vector<std::optional<IconPalette>> found(total);
    std::atomic<std::size_t> next{0};
    std::mutex reporting;
    std::size_t done = 0;
    const auto work = [&] {
        // One decoded icon's memory per thread, reused: freeing and taking back an icon's worth
        // of memory for each icon made the allocator hand pages back to the system and fault
        // them in again, a fifth of the whole sort.
        Bitmap decoded;
        for (std::size_t i = next.fetch_add(1); i < total; i = next.fetch_add(1)) {
            try {
                if (const auto bytes = png(order[i])) {
                    if (Bitmap::decodePNG(*bytes, decoded)) found[i] = IconPalette::extract(decoded);
                }
            } catch (...) {  // an icon that cannot be had is a missing icon, never an error
                found[i].reset();
            }
            const std::lock_guard lock(reporting);
            ++done;
            if (progress) progress(done, total);
        }
    };
    const std::size_t threads = std::min<std::size_t>({std::max(1u, std::thread::hardware_concurrency()), maxThreads, total});
    {
        std::vector<std::jthread> helpers;
        for (std::size_t t = 1; t < threads; ++t) helpers.emplace_back(work);
        work();
    }
    std::unordered_map<std::string, IconPalette> palettes;
    for (std::size_t i = 0; i < total; ++i) {
        if (found[i]) palettes.insert_or_assign(order[i], std::move(*found[i]));  // a repeated id: the later one
    }
    return sort(palettes, order);
}

}  // namespace gridmoor
