#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "PropertyList/Value.hpp"

namespace gridmoor {

using BackupDate = std::chrono::system_clock::time_point;

/// One saved copy of the phone's layout. Its identity in lists is `url`.
struct Backup {
    std::filesystem::path url;
    BackupDate date;
    std::int64_t size = 0;

    friend bool operator==(const Backup&, const Backup&) = default;
};

/// Where backups are kept. Every operation raises the file system's error (`FileError`).
class BackupStoring {
public:
    virtual ~BackupStoring() = default;
    virtual Backup save(const Bytes& data, BackupDate date) = 0;
    /// Newest first.
    virtual std::vector<Backup> list() = 0;
    virtual Bytes load(const Backup& backup) = 0;
    /// Moves the file to the user's Trash; where it went, when the platform says.
    virtual std::optional<std::filesystem::path> trash(const Backup& backup) = 0;
};

/// Backups as files in one folder, named by their instant in UTC to the millisecond
/// ("2025-03-09T14-05-27.318.plist"), holding the layout's bytes exactly as the phone sent
/// them. The folder and the names are the whole record.
class FileBackupStore final : public BackupStoring {
public:
    explicit FileBackupStore(std::filesystem::path directory) : directory_(std::move(directory)) {}

    /// The "backups" folder of the application's data folder.
    static std::filesystem::path defaultDirectory();

    /// The file name's timestamp ("2025-03-09T14-05-27.318") and its reading back.
    static std::string stamp(BackupDate date);
    static std::optional<BackupDate> dateFromName(const std::string& nameWithoutExtension);

    const std::filesystem::path& directory() const { return directory_; }

    /// Never replaces a backup: when the millisecond's name is taken, the next free
    /// millisecond is used, and the returned backup carries that instant.
    Backup save(const Bytes& data, BackupDate date) override;
    std::vector<Backup> list() override;
    Bytes load(const Backup& backup) override;
    std::optional<std::filesystem::path> trash(const Backup& backup) override;

    /// The backup a file stands for, as `list` would show it.
    static std::optional<Backup> describe(const std::filesystem::path& file);

private:
    std::filesystem::path directory_;
};

}  // namespace gridmoor
