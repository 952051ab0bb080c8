#include "Phone.hpp"

#include <ctime>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace phonesim {

namespace {

constexpr std::int64_t unixTo2001 = 978307200;

// "2026-11-14T08:35:38Z" → seconds since 2001; nothing when the text is not such a date.
std::optional<std::int64_t> isoSeconds(const std::string& text) {
    std::tm tm{};
    char zulu = 0;
    int consumed = 0;
    if (text.size() != 20 ||
        std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c%n", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour, &tm.tm_min,
                    &tm.tm_sec, &zulu, &consumed) != 7 ||
        zulu != 'Z' || consumed != 20) {
        return std::nullopt;
    }
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    return static_cast<std::int64_t>(timegm(&tm)) - unixTo2001;
}

plist_t fromJson(const nlohmann::ordered_json& value) {
    switch (value.type()) {
    case nlohmann::ordered_json::value_t::object: {
        plist_t dict = plist_new_dict();
        for (const auto& [key, item] : value.items()) {
            if (!item.is_null()) plist_dict_set_item(dict, key.c_str(), fromJson(item));
        }
        return dict;
    }
    case nlohmann::ordered_json::value_t::array: {
        plist_t array = plist_new_array();
        for (const auto& item : value) plist_array_append_item(array, fromJson(item));
        return array;
    }
    case nlohmann::ordered_json::value_t::string: {
        const auto& text = value.get_ref<const std::string&>();
        if (const auto seconds = isoSeconds(text)) {
            // A phone's dates carry microseconds; a stable, never-zero fraction per date.
            const auto micros = static_cast<std::int32_t>(std::hash<std::string>{}(text) % 999999 + 1);
            return plist_new_date(static_cast<std::int32_t>(*seconds), micros);
        }
        return plist_new_string(text.c_str());
    }
    case nlohmann::ordered_json::value_t::boolean: return plist_new_bool(value.get<bool>() ? 1 : 0);
    case nlohmann::ordered_json::value_t::number_integer: return plist_new_uint(static_cast<std::uint64_t>(value.get<std::int64_t>()));
    case nlohmann::ordered_json::value_t::number_unsigned: return plist_new_uint(value.get<std::uint64_t>());
    case nlohmann::ordered_json::value_t::number_float: return plist_new_real(value.get<double>());
    default: return plist_new_string("");
    }
}

bool isApp(plist_t item) {
    return plist_get_node_type(item) == PLIST_DICT && itemAt(item, "bundleIdentifier") && !itemAt(item, "iconLists");
}

// A fresh app that the phone brings back from the App Library.
plist_t returnedApp(Phone& phone) {
    const auto now = static_cast<std::int32_t>(std::time(nullptr) - unixTo2001);
    const std::string n = std::to_string(++phone.returnedApps);
    const std::string bundleId = "com.arranzo.returned.app" + n;
    Dict app;
    app.set("bundleIdentifier", bundleId)
        .set("displayName", "Returned App " + n)
        .set("displayIdentifier", bundleId)
        .set("bundleVersion", "1.0")
        .set("iconModDate", plist_new_date(now, 250000));
    return app.release().release();
}

}  // namespace

Plist fixtureLayout(const std::filesystem::path& fixture) {
    std::ifstream in(fixture / "current_raw.json");
    if (!in) throw std::runtime_error("cannot read " + (fixture / "current_raw.json").string());
    nlohmann::ordered_json json;
    try {
        json = nlohmann::ordered_json::parse(in);
    } catch (const nlohmann::ordered_json::exception& e) {
        throw std::runtime_error((fixture / "current_raw.json").string() + ": " + e.what());
    }
    if (!json.is_array()) throw std::runtime_error((fixture / "current_raw.json").string() + ": not a list of pages");
    return Plist(fromJson(json));
}

namespace {

// Removes the app's icons from `items`, inside folders too; true when any went.
bool removeApp(plist_t items, const std::string& bundleId) {
    bool removed = false;
    for (std::uint32_t i = plist_array_get_size(items); i-- > 0;) {
        plist_t item = plist_array_get_item(items, i);
        if (isApp(item)) {
            plist_t id = itemAt(item, "bundleIdentifier");
            char* text = nullptr;
            if (plist_get_node_type(id) == PLIST_STRING) plist_get_string_val(id, &text);
            const bool match = text && bundleId == text;
            std::free(text);
            if (match) {
                plist_array_remove_item(items, i);
                removed = true;
            }
        } else if (plist_t pages = plist_get_node_type(item) == PLIST_DICT ? itemAt(item, "iconLists") : nullptr;
                   pages && plist_get_node_type(pages) == PLIST_ARRAY) {
            bool inside = false;
            for (std::uint32_t p = plist_array_get_size(pages); p-- > 0;) {
                plist_t page = plist_array_get_item(pages, p);
                if (plist_get_node_type(page) != PLIST_ARRAY || !removeApp(page, bundleId)) continue;
                inside = true;
                if (plist_array_get_size(page) == 0) plist_array_remove_item(pages, p);
            }
            removed |= inside;
            if (inside && plist_array_get_size(pages) == 0) plist_array_remove_item(items, i);
        }
    }
    return removed;
}

}  // namespace

bool deleteApp(Phone& phone, const std::string& bundleId) {
    plist_t layout = phone.layout.get();
    if (!layout || plist_get_node_type(layout) != PLIST_ARRAY) return false;
    bool removed = false;
    for (std::uint32_t list = plist_array_get_size(layout); list-- > 0;) {
        plist_t items = plist_array_get_item(layout, list);
        if (plist_get_node_type(items) != PLIST_ARRAY || !removeApp(items, bundleId)) continue;
        removed = true;
        if (list > 0 && plist_array_get_size(items) == 0) plist_array_remove_item(layout, list);
    }
    return removed;
}

void addWidget(Phone& phone, const std::string& size) {
    plist_t layout = phone.layout.get();
    if (!layout || plist_get_node_type(layout) != PLIST_ARRAY) return;
    const std::string n = std::to_string(++phone.addedWidgets);
    Dict widget;
    widget.set("iconType", "custom")
        .set("elementType", "widget")
        .set("gridSize", size)
        .set("containerBundleIdentifier", "com.apple.weather")
        .set("widgetIdentifier", "com.apple.weather.widget")
        .set("displayName", "Added Widget " + n)
        .set("uniqueIdentifier", "ADDED-WIDGET-" + n);
    plist_t page = plist_new_array();
    plist_array_append_item(page, widget.release().release());
    plist_array_append_item(layout, page);
}

void changeAfterWrite(Phone& phone, std::chrono::steady_clock::time_point now) {
    plist_t layout = phone.layout.get();
    if (!layout || plist_get_node_type(layout) != PLIST_ARRAY) return;
    if (phone.swapAfterWrite) {
        // The first two apps on the pages (the dock, item 0, stays as it is) trade places.
        std::vector<std::pair<plist_t, std::uint32_t>> apps;  // (page, index)
        for (std::uint32_t p = 1; p < plist_array_get_size(layout) && apps.size() < 2; ++p) {
            plist_t page = plist_array_get_item(layout, p);
            if (plist_get_node_type(page) != PLIST_ARRAY) continue;
            for (std::uint32_t i = 0; i < plist_array_get_size(page) && apps.size() < 2; ++i) {
                if (isApp(plist_array_get_item(page, i))) apps.emplace_back(page, i);
            }
        }
        if (apps.size() == 2) {
            plist_t first = plist_copy(plist_array_get_item(apps[0].first, apps[0].second));
            plist_t second = plist_copy(plist_array_get_item(apps[1].first, apps[1].second));
            plist_array_set_item(apps[0].first, second, apps[0].second);
            plist_array_set_item(apps[1].first, first, apps[1].second);
        }
    }
    if (phone.dropWidgetAfterWrite) {
        // A widget (anything that is neither app nor folder) goes missing, as on a phone that
        // refused its size.
        bool dropped = false;
        for (std::uint32_t p = 1; p < plist_array_get_size(layout) && !dropped; ++p) {
            plist_t page = plist_array_get_item(layout, p);
            if (plist_get_node_type(page) != PLIST_ARRAY) continue;
            for (std::uint32_t i = 0; i < plist_array_get_size(page); ++i) {
                plist_t item = plist_array_get_item(page, i);
                if (plist_get_node_type(item) == PLIST_DICT && !itemAt(item, "bundleIdentifier") && !itemAt(item, "iconLists")) {
                    plist_array_remove_item(page, i);
                    dropped = true;
                    break;
                }
            }
        }
    }
    if (phone.addAfterWrite > 0) {
        // The first half comes back on a new last page at once, the rest a moment later.
        const int first = (phone.addAfterWrite + 1) / 2;
        plist_t page = plist_new_array();
        for (int i = 0; i < first; ++i) plist_array_append_item(page, returnedApp(phone));
        plist_array_append_item(layout, page);
        phone.secondPassApps = phone.addAfterWrite - first;
        phone.secondPassAt = now + appLibraryPassGap;
    }
}

void receiveWrite(Phone& phone, Plist layout, std::chrono::steady_clock::time_point now) {
    if (phone.applyDelayMilliseconds > 0) {
        phone.incoming = std::move(layout);  // a later write replaces one not shown yet
        phone.incomingAt = now + std::chrono::milliseconds(phone.applyDelayMilliseconds);
        return;
    }
    phone.layout = std::move(layout);
    changeAfterWrite(phone, now);
}

bool catchUp(Phone& phone, std::chrono::steady_clock::time_point now) {
    bool changed = false;
    if (phone.incoming && now >= phone.incomingAt) {
        phone.layout = std::move(phone.incoming);
        phone.incoming.reset();
        changeAfterWrite(phone, now);
        changed = true;
    }
    plist_t layout = phone.layout.get();
    if (phone.secondPassApps > 0 && now >= phone.secondPassAt && layout && plist_get_node_type(layout) == PLIST_ARRAY &&
        plist_array_get_size(layout) > 1) {
        plist_t last = plist_array_get_item(layout, plist_array_get_size(layout) - 1);
        for (; phone.secondPassApps > 0; --phone.secondPassApps) plist_array_append_item(last, returnedApp(phone));
        changed = true;
    }
    return changed;
}

bool installApp(Phone& phone, const std::string& bundleId) {
    plist_t layout = phone.layout.get();
    if (!layout || plist_get_node_type(layout) != PLIST_ARRAY || bundleId.empty()) return false;
    const std::function<bool(plist_t)> holds = [&](plist_t items) {
        for (std::uint32_t i = 0; i < plist_array_get_size(items); ++i) {
            plist_t item = plist_array_get_item(items, i);
            if (isApp(item) && stringAt(item, "bundleIdentifier") == bundleId) return true;
            plist_t pages = plist_get_node_type(item) == PLIST_DICT ? itemAt(item, "iconLists") : nullptr;
            for (std::uint32_t p = 0; pages && plist_get_node_type(pages) == PLIST_ARRAY && p < plist_array_get_size(pages); ++p) {
                plist_t page = plist_array_get_item(pages, p);
                if (plist_get_node_type(page) == PLIST_ARRAY && holds(page)) return true;
            }
        }
        return false;
    };
    for (std::uint32_t list = 0; list < plist_array_get_size(layout); ++list) {
        plist_t items = plist_array_get_item(layout, list);
        if (plist_get_node_type(items) == PLIST_ARRAY && holds(items)) return false;
    }
    Dict app;
    app.set("bundleIdentifier", bundleId)
        .set("displayName", bundleId.substr(bundleId.rfind('.') + 1))
        .set("displayIdentifier", bundleId)
        .set("bundleVersion", "1.0");
    const std::uint32_t lists = plist_array_get_size(layout);
    plist_t last = lists > 1 ? plist_array_get_item(layout, lists - 1) : nullptr;
    if (!last || plist_get_node_type(last) != PLIST_ARRAY || plist_array_get_size(last) >= 24) {
        last = plist_new_array();
        plist_array_append_item(layout, last);
    }
    plist_array_append_item(last, app.release().release());
    return true;
}

std::filesystem::path persistedLayoutPath(const std::filesystem::path& stateDirectory, const std::string& udid) {
    return stateDirectory / (udid + ".layout.plist");
}

Plist loadPersistedLayout(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return nullptr;
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    Plist layout = parsePlist(std::vector<std::uint8_t>(s.begin(), s.end()));
    if (!layout) throw std::runtime_error("unreadable stored layout " + file.string());
    return layout;
}

void persistLayout(const std::filesystem::path& file, plist_t layout) {
    const std::vector<std::uint8_t> bytes = toBinary(layout);
    const std::filesystem::path temporary = file.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) throw std::runtime_error("cannot write " + temporary.string());
    }
    std::filesystem::rename(temporary, file);
}

std::vector<InstalledEntry> fixtureInstalledApps(const std::filesystem::path& fixture) {
    std::ifstream in(fixture / "installed-apps.json");
    if (!in) return {};
    nlohmann::ordered_json json;
    try {
        json = nlohmann::ordered_json::parse(in);
    } catch (const nlohmann::ordered_json::exception& e) {
        throw std::runtime_error((fixture / "installed-apps.json").string() + ": " + e.what());
    }
    std::vector<InstalledEntry> apps;
    if (!json.is_object() || !json.contains("apps") || !json["apps"].is_array()) return apps;
    for (const auto& entry : json["apps"]) {
        if (!entry.is_object() || !entry.contains("bundleId") || !entry["bundleId"].is_string()) continue;
        InstalledEntry app;
        app.bundleId = entry["bundleId"].get<std::string>();
        app.name = entry.value("name", app.bundleId);
        app.version = entry.value("version", "");
        app.system = entry.value("system", false);
        app.hidden = entry.value("hidden", false);
        apps.push_back(std::move(app));
    }
    return apps;
}

std::vector<InstalledEntry> installedApps(const Phone& phone) {
    std::vector<InstalledEntry> apps;
    std::set<std::string> seen;
    for (const InstalledEntry& app : phone.installed) {
        if (!phone.uninstalled.contains(app.bundleId) && seen.insert(app.bundleId).second) apps.push_back(app);
    }
    const std::function<void(plist_t)> walk = [&](plist_t items) {
        for (std::uint32_t i = 0; i < plist_array_get_size(items); ++i) {
            plist_t item = plist_array_get_item(items, i);
            if (isApp(item)) {
                const auto id = stringAt(item, "bundleIdentifier");
                if (id && seen.insert(*id).second) {
                    apps.push_back({*id, stringAt(item, "displayName").value_or(*id), "1.0", id->starts_with("com.apple."), false});
                }
            }
            plist_t pages = plist_get_node_type(item) == PLIST_DICT ? itemAt(item, "iconLists") : nullptr;
            for (std::uint32_t p = 0; pages && plist_get_node_type(pages) == PLIST_ARRAY && p < plist_array_get_size(pages); ++p) {
                plist_t page = plist_array_get_item(pages, p);
                if (plist_get_node_type(page) == PLIST_ARRAY) walk(page);
            }
        }
    };
    plist_t layout = phone.layout.get();
    for (std::uint32_t list = 0; layout && plist_get_node_type(layout) == PLIST_ARRAY && list < plist_array_get_size(layout); ++list) {
        plist_t items = plist_array_get_item(layout, list);
        if (plist_get_node_type(items) == PLIST_ARRAY) walk(items);
    }
    return apps;
}

}  // namespace phonesim
