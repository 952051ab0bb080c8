#include "IconCache/IconCache.hpp"

#include "AppFolders/AppFolders.hpp"
#include "Files/Files.hpp"

namespace gridmoor {

std::filesystem::path IconCache::defaultDirectory() { return AppFolders::caches() / "icons"; }

std::optional<std::filesystem::path> IconCache::fileFor(const std::string& bundleId) const {
    // "../x", "a/b" or ".hidden" must never reach the disk, inside the folder or out of it.
    if (!isPlainFileName(bundleId) || bundleId.front() == '.') return std::nullopt;
    return directory_ / (bundleId + ".png");
}

std::optional<Bytes> IconCache::cached(const std::string& bundleId) {
    {
        const std::lock_guard guard(lock_);
        if (const auto it = memory_.find(bundleId); it != memory_.end()) return it->second;
    }
    const auto file = fileFor(bundleId);
    if (!file) return std::nullopt;
    Bytes bytes;
    try {
        bytes = readFile(file->string(), std::size_t{16} << 20);
    } catch (const FileError&) {
        return std::nullopt;
    }
    if (bytes.empty()) return std::nullopt;
    const std::lock_guard guard(lock_);
    memory_[bundleId] = bytes;
    return bytes;
}

Bytes IconCache::png(const std::string& bundleId, const Fetch& fetch) {
    if (auto bytes = cached(bundleId)) return std::move(*bytes);
    Bytes fetched = fetch(bundleId);
    if (fetched.empty()) return fetched;
    store(fetched, bundleId);
    return fetched;
}

void IconCache::store(const Bytes& bytes, const std::string& bundleId) {
    if (const auto file = fileFor(bundleId)) {
        std::error_code error;
        std::filesystem::create_directories(directory_, error);
        if (error) throw FileError(directory_.string(), "cannot create the folder: " + error.message());
        writeFileAtomically(file->string(), bytes, Durability::cache);
    }
    const std::lock_guard guard(lock_);
    memory_[bundleId] = bytes;
}

}  // namespace gridmoor
