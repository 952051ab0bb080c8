/*
 * Gives the diagnostic modes their common steps: opening and reading a phone, running a body with
 * its failures turned into a status, and formatting values for the log. preparePhone throws
 * NoDevice when no phone is listed and guarded catches it, so a mode that reads a phone should do
 * so inside guarded. The text helpers return strings and leave the logging to the caller.
 */
#include "Diagnostics/ModeSupport.hpp"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <future>
#include <iostream>

#include "Controller/WindowController.hpp"
#include "DeviceKit/IdeviceTransport.hpp"
#include "LayoutModel/WritePreflight.hpp"
#include "Safety/LayoutApplier.hpp"

namespace arranzo::Diagnostics {

// One line on standard error: "[2026-12-14T04:21:03.123Z] message".
void log(const std::string& message) {
    // The time is taken in UTC, which gives the stamp its trailing Z.
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    std::cerr << '[' << now.toStdString() << "] " << message << '\n' << std::flush;
}

std::string seconds(Clock::time_point since) {
    const double s = std::chrono::duration<double>(Clock::now() - since).count();
    // The decimal sign follows the default locale, so 1.234 may be logged as "1,234s".
    return QLocale().toString(s, 'f', 3).toStdString() + "s";
}

std::string fixed(double value, int digits) { return QLocale().toString(value, 'f', digits).toStdString(); }

// Items are quoted as they stand, and an empty list gives "[]".
std::string texts(const std::vector<std::string>& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) out += (i ? ", \"" : "\"") + items[i] + "\"";
    return out + "]";
}

// Counting starts at list 1 because list 0 is the dock: lists of 4, 24 and 10 items give 24 and
// 10.
std::vector<std::size_t> pageCounts(const gridmoor::IconState& layout) {
    std::vector<std::size_t> counts;
    for (std::size_t list = 1; list < layout.lists.size(); ++list) counts.push_back(layout.lists[list].size());
    return counts;
}

// A folder's number is the total over its own pages, so pages of 9 and 3 apps give "(12)".
std::string summary(const gridmoor::IconItem& item) {
    if (const auto* app = item.app()) return app->bundleId;
    if (const auto* folder = item.folder()) {
        std::size_t count = 0;
        for (const auto& page : folder->pages) count += page.size();
        return "folder:" + folder->name + "(" + std::to_string(count) + ")";
    }
    return "other";
}

std::string lastPage(const gridmoor::IconState& layout) {
    std::vector<std::string> items;
    // back() on an empty vector is undefined, so a layout with no lists gives "[]" instead.
    if (!layout.lists.empty()) {
        for (const auto& item : layout.lists.back()) items.push_back(summary(item));
    }
    return texts(items);
}

std::string violations(const gridmoor::IconState& current, const gridmoor::IconState& target) {
    std::vector<std::string> messages;
    for (const auto& v : gridmoor::WritePreflight::check(current, target, geometry)) messages.push_back(v.message());
    return texts(messages);
}

std::string error(std::exception_ptr e) { return describe(e); }

Phone preparePhone(std::optional<Clock::time_point>* readStart) {
    gridmoor::IdeviceTransport transport;
    const auto devices = transport.listDevices();
    if (devices.empty()) throw NoDevice{};
    Phone phone;
    phone.session = transport.open(devices.front().udid);
    log("device: " + phone.session->name() + " iOS " + phone.session->productVersion());
    // Set after the session is open, so a caller timing from here measures the read and the parse
    // but not the connection.
    if (readStart) *readStart = Clock::now();
    const gridmoor::Bytes bytes = phone.session->readIconState(gridmoor::LayoutApplier::formatVersion);
    phone.bytes = bytes.size();
    phone.layout = gridmoor::IconState::parse(bytes);
    return phone;
}

// Runs a mode's body; "no device" and the mode's failure line end it with status 1.
int guarded(const std::string& failure, const std::function<int()>& body) {
    try {
        return body();
    } catch (const NoDevice&) {
        log("no device");
    } catch (...) {
        log(failure + ": " + error(std::current_exception()));
    }
    return 1;
}

// Runs `work` on a thread of its own while the calling thread waits for its status.
int onWorker(const std::function<int()>& work) { return std::async(std::launch::async, work).get(); }

// The whole argument must match, so "--fixture=x" does not count as "--fixture".
bool has(const std::vector<std::string>& arguments, std::string_view flag) {
    return std::find(arguments.begin(), arguments.end(), flag) != arguments.end();
}

}  // namespace arranzo::Diagnostics
