/*
 * Models a phone's Home Screen as a property list: an array whose item 0 is the dock and whose
 * later items are pages. A layout comes from fixture JSON or from a stored file, and writes reach
 * it through receiveWrite, which shows them at once or parks them until catchUp finds them due.
 * Either way changeAfterWrite then spills what the grid cannot hold and applies the phone's
 * after-write settings. Installing, deleting and adding widgets edit the same tree in place. The
 * caller passes in the time, so delayed steps happen only when catchUp is called, and the Phone
 * state is changed here without taking a lock.
 */
#include "Phone.hpp"

#include <algorithm>
#include <ctime>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace phonesim {

namespace {

// Seconds from the Unix epoch to 2001-01-01 00:00 UTC, from which property list dates count: 11323
// days of 86400 seconds.
constexpr std::int64_t unixTo2001 = 978307200;

// "2026-11-14T08:35:38Z" → seconds since 2001; nothing when the text is not such a date.
std::optional<std::int64_t> isoSeconds(const std::string& text) {
    std::tm tm{};
    char zulu = 0;
    int consumed = 0;
    // The %n conversion is not counted by sscanf, so a full match returns 7, not 8. The consumed
    // count then shows that the match reached the last of the 20 characters.
    if (text.size() != 20 ||
        std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c%n", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour, &tm.tm_min,
                    &tm.tm_sec, &zulu, &consumed) != 7 ||
        zulu != 'Z' || consumed != 20) {
        return std::nullopt;
    }
    // struct tm counts years from 1900 and months from 0, so 2026-11 becomes 126 and 10. timegm
    // reads the fields as UTC, whatever the machine's time zone: "2001-01-01T00:00:10Z" gives
    // 978307210, and so 10 after the subtraction.
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    return static_cast<std::int64_t>(timegm(&tm)) - unixTo2001;
}

// Builds the node tree depth first. Each child is handed to its parent dict or array, which then
// owns it, so the caller has only the returned root to free. ordered_json keeps the keys in the
// order of the file.
plist_t fromJson(const nlohmann::ordered_json& value) {
    switch (value.type()) {
    case nlohmann::ordered_json::value_t::object: {
        plist_t dict = plist_new_dict();
        for (const auto& [key, item] : value.items()) {
            // A null member is left out altogether, so looking up its key later finds nothing.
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
        // A string becomes a date by its shape alone, whatever its key. The modulo gives 0 to
        // 999998, so adding 1 keeps the fraction within 1 to 999999 microseconds.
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
    // A null inside an array ends up here. The empty string holds its place, so the items after it
    // keep their index.
    default: return plist_new_string("");
    }
}

// Folders are told apart by their "iconLists". A widget made by addWidget has a
// "containerBundleIdentifier" but no "bundleIdentifier", so it does not count as an app either.
bool isApp(plist_t item) {
    return plist_get_node_type(item) == PLIST_DICT && itemAt(item, "bundleIdentifier") && !itemAt(item, "iconLists");
}

// A fresh app that the phone brings back from the App Library.
plist_t returnedApp(Phone& phone) {
    const auto now = static_cast<std::int32_t>(std::time(nullptr) - unixTo2001);
    // The counter goes up before use and is kept in the phone, so the first app is number 1 and
    // apps brought back after later writes get new bundle ids.
    const std::string n = std::to_string(++phone.returnedApps);
    const std::string bundleId = "com.arranzo.returned.app" + n;
    Dict app;
    app.set("bundleIdentifier", bundleId)
        .set("displayName", "Returned App " + n)
        .set("displayIdentifier", bundleId)
        .set("bundleVersion", "1.0")
        .set("iconModDate", plist_new_date(now, 250000));
    // The first release turns the builder into an owning Plist, the second gives up the raw node.
    // The caller must put it into a tree, which then frees it.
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
    // The other functions index the root as an array of lists, so a different root is refused here
    // with the file's name instead of being ignored later.
    if (!json.is_array()) throw std::runtime_error((fixture / "current_raw.json").string() + ": not a list of pages");
    return Plist(fromJson(json));
}

namespace {

// Removes the app's icons from `items`, inside folders too; true when any went.
bool removeApp(plist_t items, const std::string& bundleId) {
    bool removed = false;
    // Runs from the end because a removal shifts the items behind it: those still to be visited
    // have lower indexes and stay where they are.
    for (std::uint32_t i = plist_array_get_size(items); i-- > 0;) {
        plist_t item = plist_array_get_item(items, i);
        if (isApp(item)) {
            plist_t id = itemAt(item, "bundleIdentifier");
            char* text = nullptr;
            // plist_get_string_val allocates a copy that must be freed. When the identifier is not
            // a string, text stays null, the item does not match, and freeing null does nothing.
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
                // Only a page that just lost an icon can be dropped here, since the line above
                // skips the others. A folder page that was already empty stays.
                if (plist_array_get_size(page) == 0) plist_array_remove_item(pages, p);
            }
            removed |= inside;
            // The folder goes once its last page is gone. Removing it frees its pages as well, so
            // neither may be used after this.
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
        // The dock stays even when it is empty: without it the first page would move to index 0
        // and be taken for the dock.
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
    // The widget gets a page of its own, added behind all the others, so no existing item moves
    // and no grid check is made here.
    plist_t page = plist_new_array();
    plist_array_append_item(page, widget.release().release());
    plist_array_append_item(layout, page);
}

Metrics defaultMetrics(DeviceClass kind) {
    if (kind == DeviceClass::iPhone) return Metrics{};
    // Starts from the iPhone's values and replaces those that differ, so the 6 rows and the page
    // limits stay. An iPad page thus has 5 × 6 = 30 slots and a folder page 4 × 4 = 16.
    Metrics ipad;
    ipad.columns = 5;
    ipad.dockMaxCount = 14;
    ipad.folderColumns = ipad.folderRows = 4;
    ipad.screenWidth = 820;
    ipad.screenHeight = 1180;
    ipad.iconWidth = ipad.iconHeight = 74;
    return ipad;
}

Plist metricsAnswer(const Metrics& m) {
    const auto count = [](int n) { return plist_new_uint(static_cast<std::uint64_t>(n)); };
    Dict answer;
    answer.set("homeScreenIconColumns", count(m.columns))
        .set("homeScreenIconRows", count(m.rows))
        .set("homeScreenIconDockMaxCount", count(m.dockMaxCount))
        .set("homeScreenIconFolderColumns", count(m.folderColumns))
        .set("homeScreenIconFolderRows", count(m.folderRows))
        .set("homeScreenIconFolderMaxPages", count(m.folderMaxPages))
        .set("homeScreenIconMaxPages", count(m.maxPages))
        .set("homeScreenWidth", plist_new_real(m.screenWidth))
        .set("homeScreenHeight", plist_new_real(m.screenHeight))
        .set("homeScreenIconWidth", plist_new_real(m.iconWidth))
        .set("homeScreenIconHeight", plist_new_real(m.iconHeight));
    return answer.release();
}

void setDeviceClass(Phone& phone, DeviceClass kind) {
    if (kind != phone.deviceClass) {
        // The current model is copied out before its fields are overwritten, then stored as the
        // other one. Two changes of class therefore restore the first model.
        Model current{phone.productType, phone.productVersion, phone.buildVersion};
        phone.productType = std::move(phone.otherModel.productType);
        phone.productVersion = std::move(phone.otherModel.productVersion);
        phone.buildVersion = std::move(phone.otherModel.buildVersion);
        phone.otherModel = std::move(current);
        // Only the default name says what the phone is; a name given by hand stays.
        const std::string from = kind == DeviceClass::iPad ? "Arranzo Demo iPhone" : "Arranzo Demo iPad";
        const std::string to = kind == DeviceClass::iPad ? "Arranzo Demo iPad" : "Arranzo Demo iPhone";
        // A default name may carry a suffix after a space, which is kept: a trailing " 2" is still
        // there after the change. Requiring the space leaves a name alone that merely begins with
        // the same letters.
        if (phone.name == from || phone.name.starts_with(from + " ")) phone.name = to + phone.name.substr(from.size());
        phone.deviceClass = kind;
    }
    // Done even when the class stays the same, so any metrics set on the phone before are replaced
    // by the class's defaults.
    phone.metrics = defaultMetrics(kind);
}

namespace {

// One entry of a written list, borrowed from the write; `moved` once the phone put it on
// another list than the one it was written on.
struct Entry {
    plist_t item = nullptr;
    bool moved = false;
};
using Entries = std::vector<Entry>;

// Slots across and down; the default of 1 × 1 is an app's or a folder's icon.
struct Block {
    int columns = 1, rows = 1;
};

// Either sign is enough: a "gridSize" of any kind, or one of the two element types without a size.
// The latter takes the largest block in blockOf.
bool isWidget(plist_t item) {
    if (plist_get_node_type(item) != PLIST_DICT) return false;
    const auto type = stringAt(item, "elementType");
    return itemAt(item, "gridSize") || type == "widget" || type == "widgetStack";
}

// The slots an entry takes: one, or a widget's block by its "gridSize". A size the phone does
// not know takes the largest block, so that a client guessing small sees its page overflow.
Block blockOf(plist_t item) {
    if (!isWidget(item)) return {};
    static const std::pair<const char*, Block> sizes[] = {
        {"small", {2, 2}}, {"medium", {4, 2}}, {"large", {4, 4}}, {"extraLarge", {4, 4}}};
    const std::string size = stringAt(item, "gridSize").value_or("");
    for (const auto& [name, block] : sizes) {
        if (size == name) return block;
    }
    return {4, 4};
}

// Which of a page's entries its grid shows whole. They are placed in order, as the phone does:
// an icon in the first free slot in reading order, a widget at the first row where its block is
// free, at a column that is a multiple of its width (a block wider than the grid as wide as it).
// Rows go on below the grid for what does not fit there.
std::vector<bool> shownOnGrid(const Entries& page, int columns, int rows) {
    std::vector<bool> taken;  // row after row of `columns` slots
    const auto slot = [&](int row, int column) { return static_cast<std::size_t>(row * columns + column); };
    // Slots past the end of `taken` count as free. The search in `place` therefore always ends, at
    // the latest in the first row below everything placed so far.
    const auto isFree = [&](int row, int column, Block block) {
        for (int r = row; r < row + block.rows; ++r) {
            for (int c = column; c < column + block.columns; ++c) {
                if (slot(r, c) < taken.size() && taken[slot(r, c)]) return false;
            }
        }
        return true;
    };
    const auto place = [&](Block block) {
        // Each search starts again at row 0, so an icon can fill a gap left before a wider widget.
        // On 4 columns, an icon, a medium widget and another icon land at row 0 column 0, row 1
        // column 0 and row 0 column 1.
        for (int row = 0;; ++row) {
            // Stepping by the block's width keeps widgets aligned: on 5 columns a small one may
            // start at column 0 or 2, but not at 4, where it would stick out.
            for (int column = 0; column + block.columns <= columns; column += block.columns) {
                if (isFree(row, column, block)) return std::pair{row, column};
            }
        }
    };
    std::vector<bool> shown;
    for (const Entry& entry : page) {
        Block block = blockOf(entry.item);
        // Without this limit a block wider than the grid would fit at no column, and the search
        // for a row would never end.
        block.columns = std::min(block.columns, columns);
        const auto [row, column] = place(block);
        // slot(row + block.rows, 0) is the number of slots down to the block's last row, so the
        // marking below stays inside the vector.
        if (taken.size() < slot(row + block.rows, 0)) taken.resize(slot(row + block.rows, 0), false);
        for (int r = row; r < row + block.rows; ++r) {
            for (int c = column; c < column + block.columns; ++c) taken[slot(r, c)] = true;
        }
        // With 6 rows, a small widget placed at row 5 would need rows 5 and 6, and 5 + 2 > 6, so
        // it is not shown. It still holds its slots, so later entries do not fill them.
        shown.push_back(row + block.rows <= rows);
    }
    return shown;
}

// Each list keeps what `shows` says it shows; the rest goes, in order, onto a new list right
// after it, which is looked at in turn.
void spill(std::vector<Entries>& lists, std::size_t first, const std::function<std::vector<bool>(const Entries&)>& shows) {
    // The size is read anew on each turn, because a list inserted below must be checked too. With
    // a capacity of 9, a page of 20 becomes 9 and 11, and the 11 then become 9 and 2.
    for (std::size_t i = first; i < lists.size(); ++i) {
        const std::vector<bool> shown = shows(lists[i]);
        Entries kept, rest;
        for (std::size_t n = 0; n < lists[i].size(); ++n) {
            // The first entry stays even when no page could show it, so that spilling ends.
            if (n == 0 || shown[n]) {
                kept.push_back(lists[i][n]);
            } else {
                // The flag is set, not counted, so an entry pushed on over several lists still
                // counts as one move: 11 in the example above, not 13.
                rest.push_back({lists[i][n].item, true});
            }
        }
        if (rest.empty()) continue;
        lists[i] = std::move(kept);
        // Inserting can move the whole vector in memory, so lists are reached by index and no
        // reference is held across this line.
        lists.insert(lists.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::move(rest));
    }
}

// The entries point into the list and own nothing, so they are valid only while the tree that
// holds the list lives.
Entries entriesOf(plist_t list) {
    Entries entries;
    for (std::uint32_t i = 0; i < plist_array_get_size(list); ++i) entries.push_back({plist_array_get_item(list, i)});
    return entries;
}

// A new list of copies of the entries; adds those moved to `moved`.
plist_t copyOf(const Entries& entries, int& moved) {
    // Copies are needed because a node has one parent: the written list still owns the originals
    // and will free them.
    plist_t list = plist_new_array();
    for (const Entry& entry : entries) {
        plist_array_append_item(list, plist_copy(entry.item));
        moved += entry.moved ? 1 : 0;
    }
    return list;
}

// A folder's pages hold folderColumns × folderRows apps each.
int layOutFolder(plist_t folder, const Metrics& metrics) {
    plist_t pages = itemAt(folder, "iconLists");
    if (!pages || plist_get_node_type(pages) != PLIST_ARRAY) return 0;
    std::vector<Entries> lists;
    for (std::uint32_t p = 0; p < plist_array_get_size(pages); ++p) {
        plist_t page = plist_array_get_item(pages, p);
        if (plist_get_node_type(page) != PLIST_ARRAY) return 0;  // not a folder the phone would take
        lists.push_back(entriesOf(page));
    }
    // 3 × 3 = 9 on an iPhone, 16 on an iPad. At least 1, so that odd metrics cannot give a
    // capacity of zero or less.
    const auto capacity = static_cast<std::size_t>(std::max(1, metrics.folderColumns * metrics.folderRows));
    spill(lists, 0, [capacity](const Entries& page) {
        std::vector<bool> shown(page.size(), false);
        std::fill_n(shown.begin(), std::min(capacity, page.size()), true);
        return shown;
    });
    // Spilling only ever adds lists, so an equal count means that nothing moved and the folder can
    // stay as it was written.
    if (lists.size() == plist_array_get_size(pages)) return 0;
    int moved = 0;
    plist_t laidOut = plist_new_array();
    for (const Entries& page : lists) plist_array_append_item(laidOut, copyOf(page, moved));
    plist_dict_set_item(folder, "iconLists", laidOut);  // frees the written pages, after they were copied
    return moved;
}

}  // namespace

int layOutOnGrid(Phone& phone) {
    plist_t layout = phone.layout.get();
    if (!layout || plist_get_node_type(layout) != PLIST_ARRAY || plist_array_get_size(layout) == 0) return 0;
    const Metrics& m = phone.metrics;
    int moved = 0;
    std::vector<Entries> lists;
    for (std::uint32_t l = 0; l < plist_array_get_size(layout); ++l) {
        plist_t list = plist_array_get_item(layout, l);
        if (plist_get_node_type(list) != PLIST_ARRAY) return 0;  // not a layout the phone would take
        for (std::uint32_t i = 0; i < plist_array_get_size(list); ++i) {
            plist_t item = plist_array_get_item(list, i);
            // Folders come first and are changed in place. The folder node itself stays the same,
            // so the entry borrowed for it afterwards remains valid.
            if (plist_get_node_type(item) == PLIST_DICT && itemAt(item, "iconLists")) moved += layOutFolder(item, m);
        }
        lists.push_back(entriesOf(list));
    }
    // The dock keeps its first ones; the rest go to the end of the last page, which may spill.
    const auto dockMax = static_cast<std::size_t>(std::max(0, m.dockMaxCount));
    if (lists.front().size() > dockMax) {
        // With only a dock there is no page to take the overflow, so an empty one is added.
        // Otherwise back() would be the dock itself.
        if (lists.size() == 1) lists.emplace_back();
        // With room for 4 and 6 written, items 4 and 5 move. This comes before the pages are
        // spilled, so that the last page is checked with them on it.
        for (std::size_t i = dockMax; i < lists.front().size(); ++i) lists.back().push_back({lists.front()[i].item, true});
        lists.front().erase(lists.front().begin() + static_cast<std::ptrdiff_t>(dockMax), lists.front().end());
    }
    const int columns = std::max(1, m.columns), rows = std::max(1, m.rows);
    // Starts at 1 because the dock was cut to its own limit above and has no rows.
    spill(lists, 1, [columns, rows](const Entries& page) { return shownOnGrid(page, columns, rows); });

    const bool changed = std::any_of(lists.begin(), lists.end(), [](const Entries& list) {
        return std::any_of(list.begin(), list.end(), [](const Entry& entry) { return entry.moved; });
    });
    if (!changed) return moved;  // folders, if any, were laid out in place
    Plist laidOut(plist_new_array());
    for (const Entries& list : lists) plist_array_append_item(laidOut.get(), copyOf(list, moved));
    phone.layout = std::move(laidOut);  // the entries borrowed from the write go with it, after they were copied
    return moved;
}

void changeAfterWrite(Phone& phone, std::chrono::steady_clock::time_point now) {
    // Must come before the layout is fetched: laying out can replace and free the whole tree,
    // which would leave an earlier pointer dangling.
    phone.overflowed += layOutOnGrid(phone);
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
            // Both are copied before either is set, since plist_array_set_item frees the node it
            // replaces. The two apps may be on different pages, and a page with fewer than two
            // leaves the search running on.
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
        // Added after the grid layout, so these apps are not spilled and do not count as
        // overflowed.
        plist_array_append_item(layout, page);
        phone.secondPassApps = phone.addAfterWrite - first;
        phone.secondPassAt = now + appLibraryPassGap;
    }
}

void receiveWrite(Phone& phone, Plist layout, std::chrono::steady_clock::time_point now) {
    if (phone.applyDelayMilliseconds > 0) {
        // Until it is due, the old layout stays in place. Replacing a parked write also starts its
        // delay again.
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
    // Fetched only now, because a write shown just above has replaced the tree.
    plist_t layout = phone.layout.get();
    // A write shown in this same call has set its second pass to a later time, so that pass waits
    // for another call. While there is no page besides the dock, the apps stay pending.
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
    // A std::function, because the search calls itself for the pages of a folder.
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
    // A lone list is the dock, which must not receive the app, so a new page is started for it.
    plist_t last = lists > 1 ? plist_array_get_item(layout, lists - 1) : nullptr;
    const auto slots = static_cast<std::uint32_t>(std::max(1, phone.metrics.columns * phone.metrics.rows));
    if (!last || plist_get_node_type(last) != PLIST_ARRAY || plist_array_get_size(last) >= slots) {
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
    // A file that cannot be opened means no stored layout and gives null; one that opens but
    // cannot be parsed throws.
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
    // Written beside the target, so the rename stays within one directory and replaces the old
    // file in a single step. The inner block closes the stream, and so flushes it, before the
    // rename.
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
        // An entry without a string id is skipped and the rest of the list is still read. Of the
        // other fields, a missing name falls back to the id.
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
        // The deleted set is checked first, so a deleted app is not marked as seen and can still
        // be listed below if the layout holds an icon for it.
        if (!phone.uninstalled.contains(app.bundleId) && seen.insert(app.bundleId).second) apps.push_back(app);
    }
    const std::function<void(plist_t)> walk = [&](plist_t items) {
        for (std::uint32_t i = 0; i < plist_array_get_size(items); ++i) {
            plist_t item = plist_array_get_item(items, i);
            if (isApp(item)) {
                const auto id = stringAt(item, "bundleIdentifier");
                if (id && seen.insert(*id).second) {
                    // The layout has no version or system flag to take over here, so the version
                    // is fixed and the flag follows from the id's prefix. An app also in the
                    // fixture's list keeps that entry, since it was seen first.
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
