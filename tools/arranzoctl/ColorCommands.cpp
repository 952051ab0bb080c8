// arranzoctl colors: icon palettes and the colour order, without a window.

#include <cstdio>
#include <iostream>
#include <memory>

#include "ColorSort/ColorSorter.hpp"
#include "Command.hpp"
#include "Files/Files.hpp"
#include "Inputs.hpp"
#include "Planner/Composer.hpp"

namespace arranzoctl {

namespace {

using namespace gridmoor;

Json colorJson(const RGB& c) {
    const HSV h = c.hsv();
    return {{"r", c.r}, {"g", c.g}, {"b", c.b}, {"h", h.h}, {"s", h.s}, {"v", h.v}};
}

std::string colorText(const RGB& c) {
    const HSV h = c.hsv();
    char text[96];
    std::snprintf(text, sizeof text, "#%02X%02X%02X h=%.3f s=%.2f v=%.2f", static_cast<int>(c.r * 255 + 0.5),
                  static_cast<int>(c.g * 255 + 0.5), static_cast<int>(c.b * 255 + 0.5), h.h, h.s, h.v);
    return text;
}

std::optional<IconPalette> paletteOf(const std::string& file) {
    const auto bitmap = Bitmap::fromPNG(readFile(file, std::size_t{64} << 20));
    return bitmap ? IconPalette::extract(*bitmap) : std::nullopt;
}

struct PaletteOptions {
    std::vector<std::string> files;
    bool json = false;
};

int palettes(const PaletteOptions& o) {
    Json list = Json::array();
    for (const std::string& file : o.files) {
        const auto palette = paletteOf(file);
        if (o.json) {
            Json entry = {{"file", file}, {"palette", nullptr}};
            if (palette) {
                Json clusters = Json::array();
                for (const auto& c : palette->clusters) clusters.push_back({{"r", c.center.r}, {"g", c.center.g}, {"b", c.center.b}, {"count", c.count}});
                entry["palette"] = {{"background", colorJson(palette->background)}, {"accent", colorJson(palette->accent)}, {"clusters", clusters}};
            }
            list.push_back(entry);
            continue;
        }
        std::cout << file << '\n';
        if (!palette) {
            std::cout << "  no palette (not a PNG, or no opaque pixel)\n";
            continue;
        }
        std::cout << "  background " << colorText(palette->background) << "\n  accent     " << colorText(palette->accent) << '\n';
        for (const auto& c : palette->clusters) std::cout << "  cluster    " << colorText(c.center) << " × " << c.count << '\n';
    }
    if (o.json) printJson(list);
    return exitOK;
}

struct SortOptions {
    std::string layout, icons;
    bool json = false;
};

int sortColors(const SortOptions& o) {
    const IconState layout = loadLayout(o.layout);
    const std::vector<std::string> order = Composer::movableBundleIds(layout);
    const ColorSortResult result = ColorSorter::sort(order, [&](const std::string& id) { return iconFromFolder(o.icons, id); }, nullptr);

    const auto entries = [](const std::vector<ColorSortEntry>& group, bool byAccent) {
        Json ids = Json::array(), detail = Json::array();
        for (const auto& e : group) {
            ids.push_back(e.bundleId);
            const HSV c = (byAccent ? e.palette.accent : e.palette.background).hsv();
            detail.push_back({{"bundleId", e.bundleId}, {"h", c.h}, {"s", c.s}, {"v", c.v}});
        }
        return std::pair(ids, detail);
    };
    const auto [backgroundIds, backgroundDetail] = entries(result.background, false);
    const auto [whiteIds, whiteDetail] = entries(result.white, true);
    if (o.json) {
        printJson({{"background", backgroundIds}, {"white", whiteIds}, {"missing", jsonArray(result.missing)},
                   {"detail", {{"background", backgroundDetail}, {"white", whiteDetail}}}});
        return exitOK;
    }
    const auto print = [](const char* title, const Json& detail) {
        std::cout << title << " (" << detail.size() << ")\n";
        int n = 0;
        for (const Json& e : detail) {
            char line[64];
            std::snprintf(line, sizeof line, "h=%.3f s=%.2f v=%.2f", e["h"].get<double>(), e["s"].get<double>(), e["v"].get<double>());
            std::cout << "  " << ++n << ". " << e["bundleId"].get<std::string>() << "  " << line << '\n';
        }
    };
    print("Background colour", backgroundDetail);
    print("White background (by accent)", whiteDetail);
    std::cout << "No icon (" << result.missing.size() << ")\n";
    for (const std::string& id : result.missing) std::cout << "  " << id << '\n';
    return exitOK;
}

}  // namespace

void addColorCommands(CLI::App& app, Action& chosen) {
    CLI::App* colors = app.add_subcommand("colors", "Icon palettes and the colour order");
    colors->require_subcommand(1);

    const auto p = std::make_shared<PaletteOptions>();
    CLI::App* palette = colors->add_subcommand("palette", "The background, accent and k-means clusters of each icon");
    palette->add_option("PNG", p->files, "Icon files")->required();
    palette->add_flag("--json", p->json, "One JSON array on standard output");
    palette->callback([&chosen, p] { chosen = [p] { return palettes(*p); }; });

    const auto s = std::make_shared<SortOptions>();
    CLI::App* sort = colors->add_subcommand("sort", "The movable apps of a layout in colour order");
    sort->add_option("LAYOUT", s->layout, "Layout file")->required();
    sort->add_option("--icons", s->icons, "Folder of <bundle id>.png icons")->required();
    sort->add_flag("--json", s->json, "One JSON object on standard output");
    sort->callback([&chosen, s] { chosen = [s] { return sortColors(*s); }; });
}

}  // namespace arranzoctl
