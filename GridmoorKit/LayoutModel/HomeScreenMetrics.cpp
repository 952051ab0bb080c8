/*
 * Turns a device's answer about its Home Screen into a geometry that can be relied on, and turns a
 * geometry into a stored record and back. Reading starts from the default of the device class and
 * overwrites only what passes a type and range check, while each missing or rejected key leaves a
 * line in `ignored`. Records use the same keys as the answer, so reading one back runs through the
 * same checks; only the device class is looked up first, because it picks the defaults.
 */
#include "LayoutModel/HomeScreenMetrics.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

namespace gridmoor {

namespace {

// Text for the `ignored` notes. `std::to_string` writes a real with six decimals, so the trailing
// zeros go first and then a bare point: 4.500000 becomes "4.5", and 12.000000 becomes "12." and
// then "12".
std::string describeValue(const plist::Value& value) {
    if (const auto* n = value.asInteger()) return std::to_string(*n);
    if (const auto* x = value.asReal()) {
        std::string text = std::to_string(*x);
        text.erase(text.find_last_not_of('0') + 1);
        if (!text.empty() && text.back() == '.') text.pop_back();
        return text;
    }
    return "not a number";
}

// Reads the answer's keys, noting each one that cannot be used.
class Reader {
public:
    // Holds references only: the dictionary and the list of notes must both outlive the reader.
    Reader(const plist::Dictionary& answer, std::vector<std::string>& ignored) : answer_(answer), ignored_(ignored) {}

    // A whole number in [low, high]; none when missing or unusable (noted).
    std::optional<int> count(std::string_view key, int low, int high) {
        const plist::Value* value = answer_.find(key);
        if (!value) return missing(key);
        std::optional<double> number;
        if (const auto* n = value->asInteger()) number = static_cast<double>(*n);
        if (const auto* x = value->asReal()) number = *x;
        // A real such as 4.0 passes as the count 4, while 4.5, infinity and NaN are refused.
        if (!number || !std::isfinite(*number) || *number != std::floor(*number)) return unusable(key, *value, "is not a whole number");
        if (*number < low || *number > high) {
            return unusable(key, *value, "is out of " + std::to_string(low) + "–" + std::to_string(high));
        }
        // The cast comes after the range check because converting a double that does not fit an
        // int is undefined.
        return static_cast<int>(*number);
    }

    // A size in points in [low, high]; none when missing or unusable (noted).
    std::optional<double> points(std::string_view key, double low, double high) {
        const plist::Value* value = answer_.find(key);
        if (!value) return missing(key);
        std::optional<double> number;
        if (const auto* n = value->asInteger()) number = static_cast<double>(*n);
        if (const auto* x = value->asReal()) number = *x;
        if (!number || !std::isfinite(*number)) return unusable(key, *value, "is not a number");
        if (*number < low || *number > high) return unusable(key, *value, "is out of range");
        return *number;
    }

private:
    // Returning `nullopt_t` lets `count` and `points` both return this call directly, though their
    // optionals hold different types.
    std::nullopt_t missing(std::string_view key) {
        ignored_.push_back(std::string(key) + ": missing");
        return std::nullopt;
    }
    std::nullopt_t unusable(std::string_view key, const plist::Value& value, const std::string& why) {
        ignored_.push_back(std::string(key) + ": " + describeValue(value) + " " + why);
        return std::nullopt;
    }

    const plist::Dictionary& answer_;
    std::vector<std::string>& ignored_;
};

}  // namespace

// The match is exact, case included: "ipad" gives an iPhone.
DeviceClass deviceClassNamed(std::string_view deviceClass) { return deviceClass == "iPad" ? DeviceClass::iPad : DeviceClass::iPhone; }

// `geometryRecord` stores this name and `geometryFromRecord` hands it to `deviceClassNamed`, so
// the two functions must stay each other's inverse.
std::string_view deviceClassName(DeviceClass kind) { return kind == DeviceClass::iPad ? "iPad" : "iPhone"; }

std::string_view systemName(DeviceClass kind) { return kind == DeviceClass::iPad ? "iPadOS" : "iOS"; }

const HomeScreenGeometry& defaultGeometry(DeviceClass kind) {
    return kind == DeviceClass::iPad ? HomeScreenGeometry::iPad : HomeScreenGeometry::iPhone;
}

HomeScreenMetrics HomeScreenMetrics::read(const plist::Value& answer, DeviceClass kind) {
    // A copy of the class's default, so any field left alone below already holds a usable value.
    // `device` comes from `kind` and is never taken from the answer.
    HomeScreenMetrics metrics{defaultGeometry(kind), {}};
    const plist::Dictionary* dictionary = answer.asDictionary();
    if (!dictionary) {
        metrics.ignored.push_back("the answer is not a dictionary");
        return metrics;
    }
    HomeScreenGeometry& g = metrics.geometry;
    Reader reader(*dictionary, metrics.ignored);
    // Both halves are read before either is tested, so that a fault in each gets its note. With 12
    // columns and 6 rows the columns are noted and the default grid stays, rows included.
    const auto columns = reader.count("homeScreenIconColumns", 3, 8);
    const auto rows = reader.count("homeScreenIconRows", 3, 8);
    if (columns && rows) {
        g.columns = *columns;
        g.rows = *rows;
    }
    if (const auto dock = reader.count("homeScreenIconDockMaxCount", 1, 20)) g.dockSlots = *dock;
    const auto folderColumns = reader.count("homeScreenIconFolderColumns", 2, 6);
    const auto folderRows = reader.count("homeScreenIconFolderRows", 2, 6);
    if (folderColumns && folderRows) {
        g.folderColumns = *folderColumns;
        g.folderRows = *folderRows;
    }
    // Fewer pages than the default are the device's; more are never written.
    if (const auto pages = reader.count("homeScreenIconMaxPages", 1, 100)) g.maxPages = std::min(g.maxPages, *pages);
    // With a default of 15, a reported 10 gives 10 and a reported 20 gives 15; the capped value
    // gets no note, since it passed its range.
    if (const auto pages = reader.count("homeScreenIconFolderMaxPages", 1, 100)) g.maxFolderPages = std::min(g.maxFolderPages, *pages);
    // Both sides share one range because the device may answer in landscape: 1180 by 820 is
    // accepted and stored as 820 wide and 1180 high.
    const auto width = reader.points("homeScreenWidth", 200, 3000);
    const auto height = reader.points("homeScreenHeight", 200, 3000);
    if (width && height) {
        // Portrait, whichever way the device was held when it answered.
        g.screenWidth = std::min(*width, *height);
        g.screenHeight = std::max(*width, *height);
    }
    return metrics;
}

// The keys must match those `HomeScreenMetrics::read` asks for; one renamed on one side only would
// read back as missing and fall to the default.
plist::Dictionary geometryRecord(const HomeScreenGeometry& g) {
    return plist::Dictionary{
        {"deviceClass", std::string(deviceClassName(g.device))},
        {"homeScreenIconColumns", std::int64_t{g.columns}},
        {"homeScreenIconRows", std::int64_t{g.rows}},
        {"homeScreenIconDockMaxCount", std::int64_t{g.dockSlots}},
        {"homeScreenIconFolderColumns", std::int64_t{g.folderColumns}},
        {"homeScreenIconFolderRows", std::int64_t{g.folderRows}},
        {"homeScreenIconFolderMaxPages", std::int64_t{g.maxFolderPages}},
        {"homeScreenIconMaxPages", std::int64_t{g.maxPages}},
        {"homeScreenWidth", g.screenWidth},
        {"homeScreenHeight", g.screenHeight},
    };
}

HomeScreenMetrics geometryFromRecord(const plist::Value& record) {
    const plist::Dictionary* fields = record.asDictionary();
    const plist::Value* kind = fields ? fields->find("deviceClass") : nullptr;
    const std::string* name = kind ? kind->asString() : nullptr;
    // A missing or non-string class ends up as an iPhone. A record that is no dictionary also gets
    // here, and `read` notes it. The temporary string lives until the call is over, so the view
    // passed on stays valid.
    return HomeScreenMetrics::read(record, deviceClassNamed(name ? *name : std::string()));
}

}  // namespace gridmoor
