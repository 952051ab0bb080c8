#include "Files/Files.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>

namespace gridmoor {

namespace {

[[noreturn]] void failWithErrno(const std::string& path, const std::string& doing) {
    throw FileError(path, doing + ": " + std::strerror(errno));
}

struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

bool isPlainFileName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

Bytes readFile(const std::string& path, std::size_t maxBytes) {
    Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0) failWithErrno(path, "cannot open");
    struct stat info {};
    if (::fstat(file.fd, &info) != 0) failWithErrno(path, "cannot read");
    if (S_ISDIR(info.st_mode)) throw FileError(path, "is a directory");
    if (S_ISREG(info.st_mode) && static_cast<std::uint64_t>(info.st_size) > maxBytes) throw FileError(path, "is too large");

    Bytes bytes;
    if (S_ISREG(info.st_mode)) bytes.reserve(static_cast<std::size_t>(info.st_size));
    std::uint8_t buffer[65536];
    for (;;) {
        const ssize_t n = ::read(file.fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            failWithErrno(path, "cannot read");
        }
        if (n == 0) break;
        bytes.insert(bytes.end(), buffer, buffer + n);
        if (bytes.size() > maxBytes) throw FileError(path, "is too large");
    }
    return bytes;
}

namespace {

void writeAll(int fd, const Bytes& bytes, const std::function<void(const std::string&)>& fail, Durability durability = Durability::synced) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail("cannot write");
        }
        written += static_cast<std::size_t>(n);
    }
    if (durability == Durability::synced && ::fsync(fd) != 0) fail("cannot write");
}

// The bytes in a complete temporary file beside `path` (synced unless it is a cache's); its name starts with "." and
// ends in random letters, so it is never taken for the file itself. Created with mode 0666 so
// that the kernel applies the process's umask, which is never read or changed here: changing
// it would race with every other thread creating files.
std::string writeTemporary(const std::string& path, const Bytes& bytes, Durability durability = Durability::synced) {
    const std::filesystem::path target(path);
    const std::filesystem::path directory = target.has_parent_path() ? target.parent_path() : ".";
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937_64 random{std::random_device{}()};
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        std::string suffix(8, 'x');
        for (char& c : suffix) c = letters[random() % (sizeof letters - 1)];
        temporary = (directory / ("." + target.filename().string() + "." + suffix)).string();
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && (errno != EEXIST || attempt > 100)) failWithErrno(path, "cannot write");
    }
    Descriptor file{fd};
    writeAll(
        file.fd, bytes,
        [&](const std::string& doing) {
            const int saved = errno;
            ::unlink(temporary.c_str());
            errno = saved;
            failWithErrno(path, doing);
        },
        durability);
    return temporary;
}

// The file system has no such operation, as opposed to a real failure such as a full disk.
bool refusedByFileSystem(int error) {
    return error == EPERM || error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS || error == EINVAL || error == EMLINK;
}

// Gives `temporary` the name `path` unless it is taken: 1 done, 0 taken, -1 refused by the file
// system (errno says why).
int renameWithoutReplacing(const std::string& temporary, const std::string& path) {
#if defined(__APPLE__)
    if (::renamex_np(temporary.c_str(), path.c_str(), RENAME_EXCL) == 0) return 1;
#elif defined(RENAME_NOREPLACE)
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) return 1;
#else
    errno = ENOSYS;
#endif
    return errno == EEXIST ? 0 : -1;
}

bool createExclusively(const std::string& path, const Bytes& bytes) {
    Descriptor file{::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666)};
    if (file.fd < 0) {
        if (errno == EEXIST) return false;
        failWithErrno(path, "cannot write");
    }
    // Written in place: a failure must not leave half a file under the name.
    writeAll(file.fd, bytes, [&](const std::string& doing) {
        const int saved = errno;
        ::unlink(path.c_str());
        errno = saved;
        failWithErrno(path, doing);
    });
    return true;
}

}  // namespace

void writeFileAtomically(const std::string& path, const Bytes& bytes, Durability durability) {
    const std::string temporary = writeTemporary(path, bytes, durability);
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int saved = errno;
        ::unlink(temporary.c_str());
        errno = saved;
        failWithErrno(path, "cannot replace");
    }
}

bool writeNewFileAtomically(const std::string& path, const Bytes& bytes, NewFileMethod first) {
    if (first == NewFileMethod::exclusiveCreate) return createExclusively(path, bytes);
    const std::string temporary = writeTemporary(path, bytes);
    // The temporary goes whatever happens, keeping the errno of the step that decided.
    const auto dropTemporary = [&] {
        const int saved = errno;
        ::unlink(temporary.c_str());
        errno = saved;
    };
    if (first == NewFileMethod::hardLink) {
        // link() gives the complete file its name only if that name is free.
        const bool linked = ::link(temporary.c_str(), path.c_str()) == 0;
        if (linked || errno == EEXIST || !refusedByFileSystem(errno)) {
            dropTemporary();
            if (linked) return true;
            if (errno == EEXIST) return false;
            failWithErrno(path, "cannot write");
        }
    }
    const int renamed = renameWithoutReplacing(temporary, path);
    if (renamed == 1) return true;
    dropTemporary();
    if (renamed == 0) return false;
    if (!refusedByFileSystem(errno)) failWithErrno(path, "cannot write");
    return createExclusively(path, bytes);
}

}  // namespace gridmoor
