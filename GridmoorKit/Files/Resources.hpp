#pragma once

#include <filesystem>
#include <string>

namespace gridmoor {

/// The folder of the running program, found from the program itself (never from where the
/// sources were); empty when the system will not say.
std::filesystem::path programDirectory();

/// The program's resources (rule tables, notices, the demo phone): share/arranzo/ beside its
/// bin/ folder, as laid out both in the build tree and in an install.
std::filesystem::path resourceDirectory();

/// The program's own shared modules, loaded only when a command needs them: lib/arranzo/ (the
/// library folder the build was configured with) beside its bin/ folder, in the build tree too.
std::filesystem::path privateLibraryDirectory();

/// The address of `symbol` in the program's module `module` ("libarranzo-trash.so"), loaded
/// on first use and kept for the rest of the process. Raises FileError saying what failed.
void* privateSymbol(const std::string& module, const char* symbol);

}  // namespace gridmoor
