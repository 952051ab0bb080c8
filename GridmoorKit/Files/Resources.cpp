/*
 * Finds the program's folders relative to the running executable, so the tree can be moved as a
 * whole. The resource and library folders both derive from the executable's folder, and a module's
 * symbol is looked up in the library folder.
 */
#include "Files/Resources.hpp"

#if defined(__APPLE__)
#include <mach-o/dyld.h>
#endif

#include <dlfcn.h>

#include <cstdint>
#include <system_error>

#include "Files/Files.hpp"

namespace gridmoor {

std::filesystem::path programDirectory() {
#if defined(__APPLE__)
    char buffer[4096];
    std::uint32_t size = sizeof buffer;
    if (_NSGetExecutablePath(buffer, &size) != 0) return {};
    std::error_code error;
    // The system may report a path through symbolic links or "..", so it is resolved before its
    // parent is taken.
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
    // From "/opt/demo/bin" this gives "/opt/demo/share/arranzo"; the ".." is removed as text,
    // without asking the disk.
    return (program / ".." / "share" / "arranzo").lexically_normal();
}

std::filesystem::path privateLibraryDirectory() {
    const std::filesystem::path program = programDirectory();
    if (program.empty()) return {};
    return (program / ".." / ARRANZO_PRIVATE_LIBDIR).lexically_normal();
}

void* privateSymbol(const std::string& module, const char* symbol) {
    const std::filesystem::path file = privateLibraryDirectory() / module;
    // A module loaded before is found again, not loaded twice; it is never unloaded.
    void* library = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = ::dlerror();
        throw FileError(file.string(), "cannot load " + file.string() + ": " + (why ? why : "unknown reason"));
    }
    void* address = ::dlsym(library, symbol);
    // A null address counts as a missing symbol, so callers never receive null.
    if (!address) throw FileError(file.string(), file.string() + " has no " + symbol);
    return address;
}

}  // namespace gridmoor
