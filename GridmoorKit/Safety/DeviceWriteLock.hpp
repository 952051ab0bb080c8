#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "LayoutModel/HomeScreenGeometry.hpp"

namespace gridmoor {

/// One writer per phone across programs (the window, arranzoctl, a second window): an advisory
/// lock (`flock`) on a file per device in the user's runtime folder, held for a write or a
/// restore. It goes when the object goes, or with the process however it ends.
class DeviceWriteLock {
public:
    /// `$XDG_RUNTIME_DIR/arranzo`, else `arranzo-<uid>` in the temporary folder.
    static std::filesystem::path directory();

    /// The lock of the phone `udid`, taken at once; none while another holds it. Raises
    /// `FileError` when the folder or its file cannot be made.
    static std::optional<DeviceWriteLock> tryTake(const std::string& udid, const std::filesystem::path& folder = directory());
    /// The same, waiting for it as long as another holds it.
    static DeviceWriteLock take(const std::string& udid, const std::filesystem::path& folder = directory());

    /// The file that stands for `udid`: its name is the udid when that is plainly one (letters,
    /// digits, dashes), else the udid's bytes in hex, so that no daemon's word becomes a path.
    static std::filesystem::path file(const std::string& udid, const std::filesystem::path& folder = directory());

    DeviceWriteLock(DeviceWriteLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    DeviceWriteLock& operator=(DeviceWriteLock&& other) noexcept;
    DeviceWriteLock(const DeviceWriteLock&) = delete;
    DeviceWriteLock& operator=(const DeviceWriteLock&) = delete;
    ~DeviceWriteLock();

private:
    explicit DeviceWriteLock(int fd) : fd_(fd) {}
    static std::optional<DeviceWriteLock> open(const std::string& udid, const std::filesystem::path& folder, bool wait);
    int fd_ = -1;
};

/// "Arranzo is writing to this iPhone; trying again when it is done" (iPad on an iPad).
std::string writerBusyMessage(DeviceClass device = DeviceClass::iPhone);

}  // namespace gridmoor
