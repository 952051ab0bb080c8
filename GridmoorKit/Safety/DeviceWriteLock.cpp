/*
 * Keeps writers to one phone apart across processes with an exclusive `flock` on a file named
 * after its udid. Both ways of taking the lock go through `open` and differ only in whether they
 * wait. The open descriptor is the lock: it passes from object to object by move, and the file
 * stays on disk after release.
 */
#include "Safety/DeviceWriteLock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "Files/Files.hpp"
#include "Localization/Text.hpp"

namespace gridmoor {

namespace fs = std::filesystem;

fs::path DeviceWriteLock::directory() {
    // An unset, empty or relative value falls through to the temporary folder, where the uid keeps
    // users apart.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/') return fs::path(runtime) / "arranzo";
    return fs::temp_directory_path() / ("arranzo-" + std::to_string(::getuid()));
}

fs::path DeviceWriteLock::file(const std::string& udid, const fs::path& folder) {
    const bool plain = !udid.empty() && udid.size() <= 64 && udid.find_first_not_of("0123456789ABCDEFabcdef-") == std::string::npos;
    std::string name;
    if (plain) {
        name = udid;
    } else {
        static constexpr char hex[] = "0123456789abcdef";
        // Two hex digits per byte, so "a/b" gives "612f62.lock"; 100 bytes at most keep the name
        // to 205 characters.
        for (const unsigned char c : udid.substr(0, 100)) {
            name += hex[c >> 4];
            name += hex[c & 15];
        }
    }
    return folder / (name + ".lock");
}

std::optional<DeviceWriteLock> DeviceWriteLock::open(const std::string& udid, const fs::path& folder, bool wait) {
    std::error_code error;
    fs::create_directories(folder, error);
    // Private to the user, as a runtime folder is: another user cannot hold a phone's writes up.
    if (!error) fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, error);
    const fs::path path = file(udid, folder);
    // A failure to make the folder is not raised above; it surfaces here, when the file cannot be
    // opened.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) throw FileError(path.string(), std::string("cannot open the phone's write lock: ") + std::strerror(errno));
    for (;;) {
        if (::flock(fd, wait ? LOCK_EX : LOCK_EX | LOCK_NB) == 0) return DeviceWriteLock(fd);
        // Kept before `close`, which may overwrite `errno`.
        const int why = errno;
        // A signal ended the wait, not another holder: ask again on the same descriptor.
        if (why == EINTR) continue;
        ::close(fd);
        if (why == EWOULDBLOCK) return std::nullopt;
        throw FileError(path.string(), std::string("cannot take the phone's write lock: ") + std::strerror(why));
    }
}

std::optional<DeviceWriteLock> DeviceWriteLock::tryTake(const std::string& udid, const fs::path& folder) { return open(udid, folder, false); }

// A waiting `open` returns a lock or throws, so there is a value to move out.
DeviceWriteLock DeviceWriteLock::take(const std::string& udid, const fs::path& folder) { return std::move(*open(udid, folder, true)); }

DeviceWriteLock& DeviceWriteLock::operator=(DeviceWriteLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        // Without this, the destructor of `other` would close the descriptor now held here.
        other.fd_ = -1;
    }
    return *this;
}

DeviceWriteLock::~DeviceWriteLock() {
    if (fd_ >= 0) ::close(fd_);  // closing the last descriptor lets the lock go
}

std::string writerBusyMessage(DeviceClass device) {
    return device == DeviceClass::iPad ? tr("Arranzo is writing to this iPad; trying again when it is done")
                                       : tr("Arranzo is writing to this iPhone; trying again when it is done");
}

}  // namespace gridmoor
