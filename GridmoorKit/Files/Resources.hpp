#pragma once

#include <filesystem>

namespace gridmoor {

/// The folder of the running program, found from the program itself (never from where the
/// sources were); empty when the system will not say.
std::filesystem::path programDirectory();

/// The program's resources (rule tables, notices, the demo phone): share/arranzo/ beside its
/// bin/ folder, as laid out both in the build tree and in an install.
std::filesystem::path resourceDirectory();

}  // namespace gridmoor
