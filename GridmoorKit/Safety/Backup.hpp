#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "LayoutModel/Records.hpp"
#include "PropertyList/Value.hpp"

namespace gridmoor {

/// Where backups are kept. Every operation raises the file system's error (`FileError`).
class BackupStoring {
public:
    virtual ~BackupStoring() = default;
    /// Saves `data`, recording `phone` and the Home Screen it was taken on when given.
    virtual Backup save(const Bytes& data, BackupDate date, const std::optional<BackupPhone>& phone,
                        const std::optional<HomeScreenGeometry>& geometry) = 0;
    Backup save(const Bytes& data, BackupDate date, const std::optional<BackupPhone>& phone) { return save(data, date, phone, std::nullopt); }
    Backup save(const Bytes& data, BackupDate date) { return save(data, date, std::nullopt, std::nullopt); }
    /// Newest first.
    virtual std::vector<Backup> list() = 0;
    virtual Bytes load(const Backup& backup) = 0;
    /// Moves the file to the user's Trash; where it went, when the platform says.
    virtual std::optional<std::filesystem::path> trash(const Backup& backup) = 0;
};

/// Backups as files in one folder, named by their instant in UTC to the millisecond and the
/// phone they came from ("2025-03-09T14-05-27.318 Ana’s iPhone (00008110-001A2B3C4D5E6F70).plist";
/// "2025-03-09T14-05-27.318.plist" before backups named their phone), holding the layout's
/// bytes exactly as the phone sent them. The folder and the names record the rest, so a
/// backup copied elsewhere still says which phone it is from; beside a backup, a file of the
/// same name ending in ".homescreen.json" records the Home Screen it was taken on
/// (`geometryRecord`'s form), which a backup without one does not say.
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
    using BackupStoring::save;
    Backup save(const Bytes& data, BackupDate date, const std::optional<BackupPhone>& phone,
                const std::optional<HomeScreenGeometry>& geometry) override;
    std::vector<Backup> list() override;
    Bytes load(const Backup& backup) override;
    std::optional<std::filesystem::path> trash(const Backup& backup) override;

    /// The backup a file stands for, as `list` would show it.
    static std::optional<Backup> describe(const std::filesystem::path& file);
    /// The part of a file name after the stamp that names `phone` (" Name (udid)"), its name
    /// made safe for a file name and cut short; empty for a udid that is not letters, digits and
    /// dashes. `phoneFromName` reads it back from a name without its extension.
    static std::string phoneSuffix(const BackupPhone& phone);
    static std::optional<BackupPhone> phoneFromName(const std::string& nameWithoutExtension);
    /// The file beside `backup` that records its Home Screen.
    static std::filesystem::path geometryFile(const std::filesystem::path& backup);

private:
    std::filesystem::path directory_;
};

}  // namespace gridmoor
