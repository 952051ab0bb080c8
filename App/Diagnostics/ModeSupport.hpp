#pragma once

// What the diagnostic modes share: the log line, number formatting, the phone they work on.

#include <chrono>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DeviceKit/DeviceTransport.hpp"
#include "LayoutModel/HomeScreenGeometry.hpp"
#include "LayoutModel/IconState.hpp"

namespace arranzo::Diagnostics {

/// The Home Screen the modes plan and check for: they were made for the iPhones of their day.
inline constexpr const gridmoor::HomeScreenGeometry& geometry = gridmoor::HomeScreenGeometry::iPhone;

using Clock = std::chrono::steady_clock;

/// One line on standard error: "[2026-12-14T04:21:03.123Z] message".
void log(const std::string& message);
/// The seconds since `since`, to three decimals.
std::string seconds(Clock::time_point since);
/// `value` with `digits` decimals in the user's locale.
std::string fixed(double value, int digits);
/// "[1, 2, 3]".
template <typename Numbers>
std::string ints(const Numbers& numbers) {
    std::string out = "[";
    bool first = true;
    for (const auto n : numbers) {
        out += (first ? "" : ", ") + std::to_string(n);
        first = false;
    }
    return out + "]";
}
/// "[\"a\", \"b\"]".
std::string texts(const std::vector<std::string>& items);
/// How many items each page holds.
std::vector<std::size_t> pageCounts(const gridmoor::IconState& layout);
/// An app's bundle id, "folder:Name(12)", or "other".
std::string summary(const gridmoor::IconItem& item);
/// The last page's items, summarised.
std::string lastPage(const gridmoor::IconState& layout);
/// The write check's messages about `target` against `current`.
std::string violations(const gridmoor::IconState& current, const gridmoor::IconState& target);
/// An error as the cards describe it.
std::string error(std::exception_ptr e);

/// The phone every phone mode works on: the first one listed, its layout read.
struct Phone {
    std::shared_ptr<gridmoor::DeviceSession> session;
    gridmoor::IconState layout;
    std::size_t bytes = 0;
};
/// Raised when no phone is listed.
struct NoDevice {};
/// Opens the first phone and reads its layout; `readStart` gets the time the read began.
Phone preparePhone(std::optional<Clock::time_point>* readStart = nullptr);

/// Runs a mode's body; "no device" and the mode's failure line end it with status 1.
int guarded(const std::string& failure, const std::function<int()>& body);
/// Runs `work` on a thread of its own while the calling thread waits for its status.
int onWorker(const std::function<int()>& work);
bool has(const std::vector<std::string>& arguments, std::string_view flag);

// The modes.
int probe();
int classify(const std::vector<std::string>& arguments);
int colorSort(const std::vector<std::string>& arguments);
int verify(const std::vector<std::string>& arguments);

}  // namespace arranzo::Diagnostics
