#pragma once

#include <stdexcept>
#include <string>

#include "PropertyList/Value.hpp"

namespace arranzoctl {

/// A failure that names the file it concerns; printed as "FILE: what".
class FileError : public std::runtime_error {
public:
    FileError(std::string path, const std::string& what) : std::runtime_error(what), path_(std::move(path)) {}
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

/// The whole file. Raises `FileError` with the system's reason.
gridmoor::Bytes readFile(const std::string& path);

/// Replaces the file in one step: the bytes go to a temporary file beside it, which is then
/// renamed over it, so a failed write never leaves half a layout behind.
void writeFileAtomically(const std::string& path, const gridmoor::Bytes& bytes);

}  // namespace arranzoctl
