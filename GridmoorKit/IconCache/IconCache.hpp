#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "PropertyList/Value.hpp"

namespace gridmoor {

/// App icons as PNG bytes by bundle id: in memory for this run and as files in a folder for
/// every later one, so the phone is asked once per icon, ever. Safe from any thread. A
/// bundle id that could name anything but a file directly in the folder is kept in memory only.
class IconCache {
public:
    using Fetch = std::function<Bytes(const std::string& bundleId)>;

    explicit IconCache(std::filesystem::path directory) : directory_(std::move(directory)) {}

    /// The "icons" folder of the application's cache folder.
    static std::filesystem::path defaultDirectory();

    const std::filesystem::path& directory() const { return directory_; }

    /// The icon if this run or an earlier one stored it; an empty or unreadable file is none.
    std::optional<Bytes> cached(const std::string& bundleId);
    /// The cached icon, or else `fetch`'s, stored for next time (empty bytes are not stored).
    /// Raises what `fetch` raises, and `FileError` when storing fails.
    Bytes png(const std::string& bundleId, const Fetch& fetch);

private:
    void store(const Bytes& bytes, const std::string& bundleId);
    std::optional<std::filesystem::path> fileFor(const std::string& bundleId) const;

    std::filesystem::path directory_;
    std::mutex lock_;
    std::unordered_map<std::string, Bytes> memory_;
};

}  // namespace gridmoor
