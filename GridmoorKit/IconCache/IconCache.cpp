/*
 * Serves icons by bundle id from memory, then from a folder of PNG files, then from a fetch
 * function the caller supplies. Icons found on disk or fetched are put in memory, while empty
 * answers and failures are not kept and are asked for again. The lock covers only the map, not
 * file access or fetching, so two threads that miss the same id may both fetch it and the later
 * result stays. Wallpapers have their own subfolder and bypass the map.
 */
#include "IconCache/IconCache.hpp"

#include "DeviceKit/DeviceTransport.hpp"

#include <stdexcept>

#include "AppFolders/AppFolders.hpp"
#include "Files/Files.hpp"

namespace gridmoor {

std::filesystem::path IconCache::defaultDirectory() { return AppFolders::caches() / "icons"; }

// The plain-name check also refuses an empty id, so front() has a character to look at. An id
// refused here gets no file but can still be kept in memory.
std::optional<std::filesystem::path> IconCache::fileFor(const std::string& bundleId) const {
    // "../x", "a/b" or ".hidden" must never reach the disk, inside the folder or out of it.
    if (!isPlainFileName(bundleId) || bundleId.front() == '.') return std::nullopt;
    return directory_ / (bundleId + ".png");
}

std::optional<Bytes> IconCache::cached(const std::string& bundleId) {
    {
        const std::lock_guard guard(lock_);
        // The copy is made while the lock is held; a reference into the map could be overwritten
        // by another thread afterwards.
        if (const auto it = memory_.find(bundleId); it != memory_.end()) return it->second;
    }
    const auto file = fileFor(bundleId);
    if (!file) return std::nullopt;
    // An icon never stored is the common miss: found out without raising and catching.
    std::error_code missing;
    if (!std::filesystem::is_regular_file(*file, missing)) return std::nullopt;
    Bytes bytes;
    try {
        // At most 16 MiB is read. A larger or unreadable file counts as a miss, so the icon is
        // fetched again and its file replaced.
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
    // If storing raises, the caller gets that error instead of the icon.
    store(fetched, bundleId);
    return fetched;
}

// The function returned holds only a reference, so the session must outlive it; the overload
// taking a shared_ptr has no such condition.
IconCache::FetchMany IconCache::fetchFrom(DeviceSession& session) {
    return [&session](const std::vector<std::string>& ids) {
        std::vector<Fetched> out;
        out.reserve(ids.size());
        for (auto& result : session.iconPNGs(ids)) {
            out.push_back({std::move(result.png), result.error ? std::optional(result.error->description()) : std::nullopt});
        }
        return out;
    };
}

IconCache::FetchMany IconCache::fetchFrom(std::shared_ptr<DeviceSession> session) {
    // The captured pointer keeps the connection open for as long as this function or a copy of it
    // exists.
    return [session = std::move(session)](const std::vector<std::string>& ids) { return fetchFrom(*session)(ids); };
}

IconCache::FetchMany IconCache::oneByOne(Fetch fetch) {
    return [fetch = std::move(fetch)](const std::vector<std::string>& bundleIds) {
        // Sized in advance, so each result sits at its id's index and a failure leaves the others
        // in place, as `pngs` requires.
        std::vector<Fetched> results(bundleIds.size());
        for (std::size_t i = 0; i < bundleIds.size(); ++i) {
            try {
                results[i].png = fetch(bundleIds[i]);
            } catch (const std::exception& e) {
                results[i].failure = e.what();
            }
        }
        return results;
    };
}

// Each missing id is fetched once, however often it is asked for. With ids a, b, a, c and only c
// cached, `missing` is a, b and `wanted` maps a to places 0 and 2 and b to 1; the first answer
// then fills both places of a.
std::vector<IconCache::Fetched> IconCache::pngs(const std::vector<std::string>& bundleIds, const FetchMany& fetchMany) {
    std::vector<Fetched> results(bundleIds.size());
    std::vector<std::string> missing;
    std::unordered_map<std::string, std::vector<std::size_t>> wanted;  // a missing id's places in `results`
    for (std::size_t i = 0; i < bundleIds.size(); ++i) {
        if (auto bytes = cached(bundleIds[i])) {
            results[i].png = std::move(*bytes);
            results[i].fromCache = true;
            continue;
        }
        auto& places = wanted[bundleIds[i]];
        if (places.empty()) missing.push_back(bundleIds[i]);
        places.push_back(i);
    }
    if (missing.empty()) return results;
    std::vector<Fetched> fetched = fetchMany(missing);
    // Answers are matched to ids by index alone, so a different count would pair icons with the
    // wrong apps or read past the end.
    if (fetched.size() != missing.size()) {
        throw std::logic_error("an icon fetch answered " + std::to_string(fetched.size()) + " of " + std::to_string(missing.size()) + " icons");
    }
    // The folder is made once for the batch; after a first failure to store, the rest stay in
    // memory only, and the failure is raised at the end.
    std::optional<FileError> storeFailure;
    try {
        makeFolder();
    } catch (const FileError& e) {
        storeFailure = e;
    }
    for (std::size_t k = 0; k < missing.size(); ++k) {
        if (!fetched[k].failure && !fetched[k].png.empty()) {
            if (!storeFailure) {
                try {
                    if (const auto file = fileFor(missing[k])) writeFileAtomically(file->string(), fetched[k].png, Durability::cache);
                } catch (const FileError& e) {
                    storeFailure = e;
                }
            }
            const std::lock_guard guard(lock_);
            memory_[missing[k]] = fetched[k].png;
        }
        // Copied rather than moved, because a repeated id needs the same answer in several places.
        // Failures and empty icons are passed on too.
        for (std::size_t place : wanted[missing[k]]) results[place] = fetched[k];
    }
    // The results are not returned in this case, but the fetched icons are already in memory, so
    // asking again does not fetch them again.
    if (storeFailure) throw *storeFailure;
    return results;
}

std::optional<std::filesystem::path> IconCache::wallpaperFile(const std::string& key) const {
    // A folder of its own: no bundle id's "<id>.png" can stand for a phone's wallpaper.
    if (!isPlainFileName(key) || key.front() == '.') return std::nullopt;
    return directory_ / "wallpapers" / (key + ".png");
}

std::optional<Bytes> IconCache::wallpaper(const std::string& key) const {
    const auto file = wallpaperFile(key);
    std::error_code missing;
    if (!file || !std::filesystem::is_regular_file(*file, missing)) return std::nullopt;
    try {
        Bytes bytes = readFile(file->string(), std::size_t{32} << 20);
        // An empty file falls through to the same answer as a missing or unreadable one.
        if (!bytes.empty()) return bytes;
    } catch (const FileError&) {
    }
    return std::nullopt;
}

void IconCache::storeWallpaper(const std::string& key, const Bytes& png) {
    const auto file = wallpaperFile(key);
    // An unusable key or an empty picture is ignored without an error, and a wallpaper saved
    // earlier stays.
    if (!file || png.empty()) return;
    std::error_code error;
    std::filesystem::create_directories(file->parent_path(), error);
    if (error) throw FileError(file->parent_path().string(), "cannot create the folder: " + error.message());
    writeFileAtomically(file->string(), png, Durability::cache);
}

void IconCache::makeFolder() {
    std::error_code error;
    // A folder that already exists is no error, so this can run before every store.
    std::filesystem::create_directories(directory_, error);
    if (error) throw FileError(directory_.string(), "cannot create the folder: " + error.message());
}

// The file is written first: if that raises, memory stays as it was, whereas `pngs` keeps the icon
// in memory even when its file fails.
void IconCache::store(const Bytes& bytes, const std::string& bundleId) {
    if (const auto file = fileFor(bundleId)) {
        makeFolder();
        writeFileAtomically(file->string(), bytes, Durability::cache);
    }
    const std::lock_guard guard(lock_);
    memory_[bundleId] = bytes;
}

}  // namespace gridmoor
