#pragma once

#include <optional>
#include <string>

namespace arranzo {

/// Why moving the data of the earlier product name failed, kept by start-up until the first
/// controller takes it, so the card appears once per process however many windows open.
namespace MigrationNotice {

void setFailure(std::string reason);
/// The reason, once; absent after the first call and when nothing failed.
std::optional<std::string> takeFailure();

/// The card's title and message for a failure, naming the folder where the old data still is.
std::string title();
std::string message(const std::string& reason);

}  // namespace MigrationNotice

}  // namespace arranzo
