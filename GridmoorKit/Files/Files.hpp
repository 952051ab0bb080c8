#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "PropertyList/Value.hpp"

namespace gridmoor {

/// A failure that names the file it concerns, with the system's reason: what() is the
/// reason ("cannot open: No such file or directory"), path() the file.
class FileError : public std::runtime_error {
public:
    FileError(std::string path, const std::string& what) : std::runtime_error(what), path_(std::move(path)) {}
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

/// Whether `name` can only name a file directly inside a folder: not empty, not "." or
/// "..", without "/" or NUL. Names that come from outside (bundle ids) are checked with it
/// before they become paths.
bool isPlainFileName(std::string_view name);

/// The whole file, up to `maxBytes`. Raises `FileError` with the system's reason, for a
/// directory, and for a file larger than `maxBytes`.
Bytes readFile(const std::string& path, std::size_t maxBytes = std::size_t{256} << 20);

/// How hard a write works to survive a crash of the whole machine.
enum class Durability {
    synced,  ///< flushed to the disk before it takes its name: layouts, backups, user files
    cache,   ///< not flushed: a cache entry lost to a power cut is fetched again
};

/// Replaces the file in one step: the bytes go to a temporary file beside it, which is then
/// renamed over it, so a failed write never leaves half a layout behind.
void writeFileAtomically(const std::string& path, const Bytes& bytes, Durability durability = Durability::synced);

/// How a complete new file takes its name without replacing another: a hard link to the
/// written temporary file; else a rename that refuses to replace; else, where the file system
/// offers neither (exFAT, some network shares), an exclusive create written in place.
enum class NewFileMethod { hardLink, noReplaceRename, exclusiveCreate };

/// Like writeFileAtomically, but never replaces: false, with nothing written, when a file
/// of that name already exists. Starts with `first` and moves down the list of methods while
/// the file system refuses one.
bool writeNewFileAtomically(const std::string& path, const Bytes& bytes, NewFileMethod first = NewFileMethod::hardLink);

}  // namespace gridmoor
