#include "Files/Files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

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

// The bytes in a complete, synced temporary file beside `path`; its name starts with "." and
// ends in random letters, so it is never taken for the file itself.
std::string writeTemporary(const std::string& path, const Bytes& bytes) {
    const std::filesystem::path target(path);
    const std::filesystem::path directory = target.has_parent_path() ? target.parent_path() : ".";
    std::string temporary = (directory / ("." + target.filename().string() + ".XXXXXX")).string();
    Descriptor file{::mkstemp(temporary.data())};
    if (file.fd < 0) failWithErrno(path, "cannot write");
    const auto discard = [&](const std::string& doing) {
        const int saved = errno;
        ::unlink(temporary.c_str());
        errno = saved;
        failWithErrno(path, doing);
    };
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(file.fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            discard("cannot write");
        }
        written += static_cast<std::size_t>(n);
    }
    // mkstemp makes the file private; give it the mode a plainly created file would have.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (::fchmod(file.fd, 0666 & ~mask) != 0 || ::fsync(file.fd) != 0) discard("cannot write");
    return temporary;
}

}  // namespace

void writeFileAtomically(const std::string& path, const Bytes& bytes) {
    const std::string temporary = writeTemporary(path, bytes);
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int saved = errno;
        ::unlink(temporary.c_str());
        errno = saved;
        failWithErrno(path, "cannot replace");
    }
}

bool writeNewFileAtomically(const std::string& path, const Bytes& bytes) {
    const std::string temporary = writeTemporary(path, bytes);
    // link() gives the complete file its name only if that name is free.
    const int linked = ::link(temporary.c_str(), path.c_str());
    const int saved = errno;
    ::unlink(temporary.c_str());
    if (linked == 0) return true;
    if (saved == EEXIST) return false;
    errno = saved;
    failWithErrno(path, "cannot write");
}

}  // namespace gridmoor
