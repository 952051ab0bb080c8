#include "Launch/MigrationNotice.hpp"

#include <mutex>
#include <utility>

#include "AppFolders/AppFolders.hpp"
#include "Localization/Text.hpp"

namespace arranzo::MigrationNotice {

namespace {

std::mutex lock;
std::optional<std::string>& failure() {
    static std::optional<std::string> reason;
    return reason;
}

}  // namespace

void setFailure(std::string reason) {
    const std::lock_guard guard(lock);
    failure() = std::move(reason);
}

std::optional<std::string> takeFailure() {
    const std::lock_guard guard(lock);
    return std::exchange(failure(), std::nullopt);
}

std::string title() { return gridmoor::tr("Couldn’t move your old data"); }

std::string message(const std::string& reason) {
    // The key names the Mac's folder; the text names the folder the old data is really in.
    const std::string folder = gridmoor::AppFolders::displayPath(gridmoor::AppFolders::legacyData());
    return gridmoor::formatText(gridmoor::tr("Your backups, groups, and manual assignments are still in %1. %2 will start with a "
                                             "new folder.\n\nReason: %3"),
                                {folder, gridmoor::AppFolders::name, reason});
}

}  // namespace arranzo::MigrationNotice
