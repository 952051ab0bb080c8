#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "PropertyList/Value.hpp"

namespace gridmoor {

class DeviceSession;

/// App icons as PNG bytes by bundle id: in memory for this run and as files in a folder for
/// every later one, so the phone is asked once per icon, ever. Safe from any thread. A
/// bundle id that could name anything but a file directly in the folder is kept in memory only.
class IconCache {
public:
    using Fetch = std::function<Bytes(const std::string& bundleId)>;
    /// One icon of a batch: its bytes (empty when the phone has none), or why it failed.
    struct Fetched {
        Bytes png;
        std::optional<std::string> failure;
        bool fromCache = false;  // stored by this run or an earlier one, not asked of the phone now
    };
    /// Asks the phone for several icons at once: one result per id, in order.
    using FetchMany = std::function<std::vector<Fetched>(const std::vector<std::string>& bundleIds)>;

    /// A phone session's icons, asked in batches; the fetch keeps the session open.
    static FetchMany fetchFrom(std::shared_ptr<DeviceSession> session);
    /// The same for a session the caller keeps open while the fetch is used.
    static FetchMany fetchFrom(DeviceSession& session);
    /// A batch fetch that asks `fetch` once per id; what it raises is that icon's failure.
    static FetchMany oneByOne(Fetch fetch);

    explicit IconCache(std::filesystem::path directory) : directory_(std::move(directory)) {}

    /// The "icons" folder of the application's cache folder.
    static std::filesystem::path defaultDirectory();

    const std::filesystem::path& directory() const { return directory_; }

    /// The icon if this run or an earlier one stored it; an empty or unreadable file is none.
    std::optional<Bytes> cached(const std::string& bundleId);
    /// The cached icon, or else `fetch`'s, stored for next time (empty bytes are not stored).
    /// Raises what `fetch` raises, and `FileError` when storing fails.
    Bytes png(const std::string& bundleId, const Fetch& fetch);
    /// The icons of `bundleIds`, one result per id in order: each stored one from the cache,
    /// every other id asked once, all in one call of `fetchMany`, and stored for next time
    /// (empty bytes are not). Raises what `fetchMany` raises, and `FileError` when storing fails,
    /// after every fetched icon is kept in memory for this run.
    std::vector<Fetched> pngs(const std::vector<std::string>& bundleIds, const FetchMany& fetchMany);

    /// The wallpaper last kept for the phone `key` (its udid), from the "wallpapers" folder
    /// inside; none when none was kept, or for a key that could name anything but a file there.
    /// The bytes are as the phone sent them: check them before decoding.
    std::optional<Bytes> wallpaper(const std::string& key) const;
    /// Keeps `png` as the wallpaper of the phone `key`, replacing the last one; only a wallpaper
    /// that was checked belongs here. Raises `FileError` when storing fails.
    void storeWallpaper(const std::string& key, const Bytes& png);

private:
    std::optional<std::filesystem::path> wallpaperFile(const std::string& key) const;
    void store(const Bytes& bytes, const std::string& bundleId);
    void makeFolder();
    std::optional<std::filesystem::path> fileFor(const std::string& bundleId) const;

    std::filesystem::path directory_;
    std::mutex lock_;
    std::unordered_map<std::string, Bytes> memory_;
};

}  // namespace gridmoor
