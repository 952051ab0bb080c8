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

class IconState;

/// A write to a phone that has begun and not ended: kept from just before the layout is sent
/// until the write is verified or reported, so that a program that ends in between (killed,
/// crashed, the computer off) tells the next time which layout the phone holds.
struct WriteRecord {
    BackupPhone phone;
    std::optional<std::filesystem::path> backup;  // the restore point taken before the write
    std::string target;                           // `layoutDigest` of the layout written
    std::string original;                         // `layoutDigest` of the layout it replaced
    BackupDate started;

    /// Which of the two `now` is, by its digest.
    enum class Holds { target, original, other };
    Holds holds(const IconState& now) const;
    /// "The last write to this iPhone was interrupted. It now has the new layout."
    std::string message(const IconState& now, DeviceClass device) const;
    friend bool operator==(const WriteRecord&, const WriteRecord&) = default;
};

/// A digest (SHA-256, hex) of where a layout puts every app, folder and widget, in order; two
/// layouts that place everything alike have the same one, whatever else their entries carry.
std::string layoutDigest(const IconState& state);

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

    /// Keeps `record` for its phone until `endWrite`, replacing one kept before. A store that
    /// keeps none forgets it.
    virtual void beginWrite(const WriteRecord& record) { (void)record; }
    virtual void endWrite(const std::string& udid) { (void)udid; }
    /// The write to this phone that began and never ended, if any.
    virtual std::optional<WriteRecord> interruptedWrite(const std::string& udid) {
        (void)udid;
        return std::nullopt;
    }
};

/// Backups as files in one folder, named by their instant in UTC to the millisecond and the
/// phone they came from ("2025-03-09T14-05-27.318 Ana’s iPhone (00008110-001A2B3C4D5E6F70).plist";
/// "2025-03-09T14-05-27.318.plist" before backups named their phone), holding the layout's
/// bytes exactly as the phone sent them. The folder and the names record the rest, so a
/// backup copied elsewhere still says which phone it is from; beside a backup, a file of the
/// same name ending in ".homescreen.json" records the Home Screen it was taken on
/// (`geometryRecord`'s form), which a backup without one does not say. A write in progress is
/// recorded in the same folder.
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

    /// A write's record is a file of the folder, "<udid>.write.json", written whole or not at
    /// all; a phone whose udid is not letters, digits and dashes gets none.
    void beginWrite(const WriteRecord& record) override;
    void endWrite(const std::string& udid) override;
    std::optional<WriteRecord> interruptedWrite(const std::string& udid) override;

private:
    std::filesystem::path directory_;
};

}  // namespace gridmoor
