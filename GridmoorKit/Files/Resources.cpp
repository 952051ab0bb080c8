#include "Files/Resources.hpp"

#if defined(__APPLE__)
#include <mach-o/dyld.h>
#endif

#include <cstdint>
#include <system_error>

namespace gridmoor {

std::filesystem::path programDirectory() {
#if defined(__APPLE__)
    char buffer[4096];
    std::uint32_t size = sizeof buffer;
    if (_NSGetExecutablePath(buffer, &size) != 0) return {};
    std::error_code error;
    const auto program = std::filesystem::weakly_canonical(buffer, error);
    return error ? std::filesystem::path() : program.parent_path();
#else
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : program.parent_path();
#endif
}

std::filesystem::path resourceDirectory() {
    const std::filesystem::path program = programDirectory();
    if (program.empty()) return {};
    return (program / ".." / "share" / "arranzo").lexically_normal();
}

}  // namespace gridmoor
