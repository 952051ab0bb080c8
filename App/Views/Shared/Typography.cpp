#include "Views/Shared/Typography.hpp"

#include <QFontDatabase>

#include <mutex>
#include <stdexcept>
#include <utility>

namespace arranzo {

namespace {

constexpr const char* interFamily = "Inter";
constexpr const char* symbolFamily = "Material Icons";

// The platform's symbol names and the Material Icons code points that draw the same thing.
constexpr std::pair<std::string_view, char16_t> symbols[] = {
    {"chevron.left", 0xE5CB},                   // chevron_left
    {"chevron.right", 0xE5CC},                  // chevron_right
    {"chevron.down", 0xE5CF},                   // expand_more
    {"square.grid.2x2", 0xE9B0},                // grid_view
    {"square.grid.2x2.fill", 0xE5C3},           // apps
    {"paintpalette.fill", 0xE40A},              // palette
    {"textformat.abc", 0xE053},                 // sort_by_alpha
    {"magnifyingglass", 0xE8B6},                // search
    {"folder.fill", 0xE2C7},                    // folder
    {"cellularbars", 0xE202},                   // signal_cellular_alt
    {"wifi", 0xE63E},                           // wifi
    {"battery.100percent", 0xE1A4},             // battery_full
    {"exclamationmark.triangle.fill", 0xE002},  // warning
    {"checkmark.circle.fill", 0xE86C},          // check_circle
    {"xmark.circle.fill", 0xE5C9},              // cancel
    {"hand.raised.fill", 0xE925},               // pan_tool
    {"clock.arrow.circlepath", 0xE889},         // history
    {"trash", 0xE92E},                          // delete_outline
    {"trash.fill", 0xE872},                     // delete
    {"circle.fill", 0xEF4A},                    // circle
    {"arrow.uturn.backward", 0xE166},           // undo
    {"checkmark", 0xE5CA},                      // check
    {"xmark", 0xE5CD},                          // close
    {"iphone", 0xE325},                         // phone_iphone
};

void load(const char* resource) {
    if (QFontDatabase::addApplicationFont(resource) < 0) {
        throw std::runtime_error(std::string("the font ") + resource + " is missing from the program");
    }
}

}  // namespace

void Typography::ensureLoaded() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (const char* font : {":/fonts/Inter-Regular.otf", ":/fonts/Inter-Medium.otf", ":/fonts/Inter-SemiBold.otf",
                                 ":/fonts/Inter-Bold.otf", ":/fonts/MaterialIcons-Regular.ttf"}) {
            load(font);
        }
    });
}

QFont Typography::systemFont(double size, QFont::Weight weight) {
    ensureLoaded();
    QFont font(interFamily);
    font.setPixelSize(qRound(size));
    font.setWeight(weight);
    font.setHintingPreference(QFont::PreferNoHinting);  // the same shapes at every scale
    return font;
}

QFont Typography::symbolFont(double size, QFont::Weight weight) {
    ensureLoaded();
    QFont font(symbolFamily);
    font.setPixelSize(qRound(size));
    font.setWeight(weight);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

std::optional<QString> Typography::symbol(std::string_view name) {
    for (const auto& [known, codePoint] : symbols) {
        if (known == name) return QString(QChar(codePoint));
    }
    return std::nullopt;
}

std::vector<std::string_view> Typography::symbolNames() {
    std::vector<std::string_view> names;
    for (const auto& entry : symbols) names.push_back(entry.first);
    return names;
}

}  // namespace arranzo
