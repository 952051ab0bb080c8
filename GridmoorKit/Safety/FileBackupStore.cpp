#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "AppFolders/AppFolders.hpp"
#include "Files/Files.hpp"
#include "Files/Resources.hpp"
#include "LayoutModel/HomeScreenMetrics.hpp"
#include "PropertyList/JsonBridge.hpp"
#include "Safety/Backup.hpp"

namespace gridmoor {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

constexpr const char* extension = ".plist";

// A name is free for at most this many milliseconds after the asked-for one.
constexpr int maxSaveAttempts = 1000;

struct FileFacts {
    std::int64_t size;
    std::optional<BackupDate> modified;
};

std::optional<FileFacts> factsOf(const fs::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    const auto modified = system_clock::time_point(duration_cast<system_clock::duration>(
        seconds(info.st_mtim.tv_sec) + nanoseconds(info.st_mtim.tv_nsec)));
    return FileFacts{static_cast<std::int64_t>(info.st_size), modified};
}

}  // namespace

fs::path FileBackupStore::defaultDirectory() { return AppFolders::applicationSupport() / "backups"; }

std::string FileBackupStore::stamp(BackupDate date) {
    const auto ms = floor<milliseconds>(date);
    const auto day = floor<days>(ms);
    const year_month_day ymd{day};
    const hh_mm_ss time{ms - day};
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d-%02d-%02d.%03d", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()), static_cast<int>(time.hours().count()),
                  static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count()),
                  static_cast<int>(time.subseconds().count()));
    return text;
}

std::optional<BackupDate> FileBackupStore::dateFromName(const std::string& fullName) {
    // The stamp ends where the phone's part of the name begins.
    const std::string name = fullName.substr(0, fullName.find(' '));
    const auto t = name.find('T');
    if (t == std::string::npos) return std::nullopt;
    std::string text = name;
    std::replace(text.begin() + static_cast<std::ptrdiff_t>(t), text.end(), '-', ':');
    const auto dot = text.find('.');
    const std::string whole = text.substr(0, dot);
    const std::string fraction = dot == std::string::npos ? "" : text.substr(dot + 1);

    int y, mo, d, h, mi, s, consumed = 0;
    if (whole.size() != 19 ||
        std::sscanf(whole.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &y, &mo, &d, &h, &mi, &s, &consumed) != 6 || consumed != 19) {
        return std::nullopt;
    }
    const year_month_day ymd{year(y), month(static_cast<unsigned>(mo)), day(static_cast<unsigned>(d))};
    // The clock counts nanoseconds in 64 bits, which end in 2262: a name past them is no date.
    if (!ymd.ok() || y < 1900 || y > 2200 || h > 23 || mi > 59 || s > 59 || h < 0 || mi < 0 || s < 0) return std::nullopt;
    BackupDate date = sys_days(ymd) + hours(h) + minutes(mi) + seconds(s);
    if (!fraction.empty() && fraction.find_first_not_of("0123456789") == std::string::npos) {
        // Read as digits, never as a decimal number: the user's locale may write those with a comma.
        const std::string digits = (fraction + "000000000").substr(0, 9);
        std::int64_t nanos = 0;
        std::from_chars(digits.data(), digits.data() + digits.size(), nanos);
        date += duration_cast<system_clock::duration>(nanoseconds(nanos));
    }
    return date;
}

namespace {

bool isUdid(const std::string& text) {
    return !text.empty() && text.size() <= 64 &&
           std::all_of(text.begin(), text.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-'; });
}

// `text` cut to at most `bytes` bytes without splitting a UTF-8 sequence.
std::string cutUtf8(const std::string& text, std::size_t bytes) {
    if (text.size() <= bytes) return text;
    std::size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

}  // namespace

std::string FileBackupStore::phoneSuffix(const BackupPhone& phone) {
    if (!isUdid(phone.udid)) return "";  // a daemon's word is no part of a path unless it is plainly a udid
    // The name is the user's own: no separator, no control character, no parenthesis (which
    // would end it), and not so long that the name passes the file system's limit.
    std::string name;
    for (const char c : phone.name) {
        const auto byte = static_cast<unsigned char>(c);
        name += byte < 0x20 || byte == 0x7F || c == '/' || c == '\\' || c == '(' || c == ')' ? ' ' : c;
    }
    name = cutUtf8(name, 80);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    while (!name.empty() && name.front() == ' ') name.erase(name.begin());
    return " " + (name.empty() ? std::string() : name + " ") + "(" + phone.udid + ")";
}

std::optional<BackupPhone> FileBackupStore::phoneFromName(const std::string& name) {
    const auto space = name.find(' ');
    if (space == std::string::npos || name.empty() || name.back() != ')') return std::nullopt;
    const auto open = name.rfind('(');
    if (open == std::string::npos || open < space) return std::nullopt;
    BackupPhone phone{name.substr(open + 1, name.size() - open - 2), ""};
    if (!isUdid(phone.udid)) return std::nullopt;
    if (open > space + 1) phone.name = name.substr(space + 1, open - space - 2);
    return phone;
}

fs::path FileBackupStore::geometryFile(const fs::path& backup) {
    std::string name = backup.filename().string();
    if (name.ends_with(extension)) name.resize(name.size() - std::string_view(extension).size());
    return backup.parent_path() / (name + ".homescreen.json");
}

namespace {

// The Home Screen recorded beside a backup; none without a readable record.
std::optional<HomeScreenGeometry> recordedGeometry(const fs::path& backup) {
    try {
        const Bytes bytes = readFile(FileBackupStore::geometryFile(backup).string(), 64 * 1024);
        const plist::Value record = plist::fromJson(plist::parseJson(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
        if (!record.asDictionary()) return std::nullopt;
        return geometryFromRecord(record).geometry;
    } catch (const std::exception&) {
        return std::nullopt;  // no record, or a damaged one: the backup does not say
    }
}

}  // namespace

Backup FileBackupStore::save(const Bytes& data, BackupDate date, const std::optional<BackupPhone>& phone,
                             const std::optional<HomeScreenGeometry>& geometry) {
    std::error_code error;
    fs::create_directories(directory_, error);
    if (error) throw FileError(directory_.string(), "cannot create the folder: " + error.message());
    const std::string suffix = phone ? phoneSuffix(*phone) : std::string();
    const std::optional<BackupPhone> recorded = suffix.empty() ? std::nullopt : phoneFromName(stamp(date) + suffix);
    for (int attempt = 0; attempt < maxSaveAttempts; ++attempt) {
        // Later attempts move to the next milliseconds, each one exactly what its name says.
        const BackupDate when = attempt == 0 ? date : floor<milliseconds>(date) + milliseconds(attempt);
        const fs::path file = directory_ / (stamp(when) + suffix + extension);
        if (!writeNewFileAtomically(file.string(), data)) continue;
        Backup backup{file, when, static_cast<std::int64_t>(data.size()), recorded, std::nullopt};
        if (geometry) {
            // The layout is saved whatever becomes of its record: a backup that does not say
            // its grid is restored against the phone's.
            const std::string record = plist::toJson(geometryRecord(*geometry)).dump(2) + "\n";
            try {
                writeFileAtomically(geometryFile(file).string(), Bytes(record.begin(), record.end()));
                backup.geometry = geometry;
            } catch (const FileError&) {
            }
        }
        return backup;
    }
    throw FileError(directory_.string(), "no free backup name near " + stamp(date));
}

std::optional<Backup> FileBackupStore::describe(const fs::path& file) {
    const auto facts = factsOf(file);
    if (!facts) return std::nullopt;
    std::string name = file.filename().string();
    if (name.size() >= 6 && name.ends_with(extension)) name.resize(name.size() - 6);
    const BackupDate date = dateFromName(name).value_or(facts->modified.value_or(BackupDate::min()));
    return Backup{file, date, facts->size, phoneFromName(name), recordedGeometry(file)};
}

std::vector<Backup> FileBackupStore::list() {
    std::error_code error;
    // Only a folder that is not there means no backups; one that cannot be looked at is an error.
    const fs::file_status status = fs::status(directory_, error);
    if (status.type() == fs::file_type::not_found) return {};
    if (error) throw FileError(directory_.string(), "cannot read the folder: " + error.message());
    std::vector<Backup> backups;
    fs::directory_iterator it(directory_, error);
    if (error) throw FileError(directory_.string(), "cannot read the folder: " + error.message());
    for (; it != fs::directory_iterator(); it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!name.ends_with(extension)) continue;
        if (auto backup = describe(it->path())) backups.push_back(std::move(*backup));
    }
    if (error) throw FileError(directory_.string(), "cannot read the folder: " + error.message());
    std::stable_sort(backups.begin(), backups.end(), [](const Backup& a, const Backup& b) { return a.date > b.date; });
    return backups;
}

Bytes FileBackupStore::load(const Backup& backup) { return readFile(backup.url.string()); }

namespace {

// Whether `file` lies in a Trash's "files" folder: the home Trash or a mount's (freedesktop
// ".Trash-UID/files" or ".Trash/UID/files"), or the macOS Trash.
bool inTrash(const fs::path& file) {
    if (!file.is_absolute()) return false;
#ifdef __APPLE__
    for (const fs::path& part : file.parent_path()) {
        if (part == ".Trash" || part == ".Trashes") return true;
    }
    return false;
#else
    const fs::path files = file.parent_path();
    if (files.filename() != "files") return false;
    const std::string trash = files.parent_path().filename().string();
    return trash == "Trash" || trash.starts_with(".Trash-") || files.parent_path().parent_path().filename() == ".Trash";
#endif
}

}  // namespace

std::optional<fs::path> FileBackupStore::trash(const Backup& backup) {
    const std::string source = backup.url.string();
    const auto refuse = [&source](const std::string& why) { return FileError(source, "cannot move to the Trash: " + why); };
    if (!factsOf(backup.url)) throw refuse("no such backup");
    // The home Trash lives in the user's data folder. On a fresh machine that folder does not
    // exist yet, and Qt, finding no Trash, filled "files/" and "info/" under the working
    // directory instead and reported success; so the folder is made here first.
    const fs::path dataHome = AppFolders::dataHome();
    std::error_code error;
    if (dataHome.empty() || !dataHome.is_absolute()) throw refuse("the user's data folder is unknown");
    fs::create_directories(dataHome, error);
    if (error) throw refuse("cannot create " + dataHome.string() + ": " + error.message());

    using MoveToTrash = int (*)(const char*, char**, char**);
    const auto moveToTrash = reinterpret_cast<MoveToTrash>(privateSymbol("libarranzo-trash.so", "arranzo_move_to_trash"));
    char* landedText = nullptr;
    char* errorText = nullptr;
    const bool moved = moveToTrash(source.c_str(), &landedText, &errorText) == 1;
    const std::string text = moved ? (landedText ? landedText : "") : (errorText ? errorText : "unknown reason");
    std::free(landedText);
    std::free(errorText);
    if (!moved) throw refuse(text);
    const fs::path landed = text;
    if (inTrash(landed)) {
        // Its Home Screen's record goes with it, as far as it can: without the backup it says nothing.
        const fs::path record = geometryFile(backup.url);
        if (fs::exists(record, error)) {
            char* recordLanded = nullptr;
            char* recordError = nullptr;
            if (moveToTrash(record.c_str(), &recordLanded, &recordError) != 1) fs::remove(record, error);
            std::free(recordLanded);
            std::free(recordError);
        }
        return landed;
    }
    // Somewhere else is no Trash: put the backup back where it was and forget the record.
    fs::rename(landed, backup.url, error);
    if (error) throw refuse("it went to " + landed.string() + ", which is no Trash, and could not be put back: " + error.message());
    fs::remove(landed.parent_path().parent_path() / "info" / (landed.filename().string() + ".trashinfo"), error);
    throw refuse("no Trash could be found or made (it would have gone to " + landed.parent_path().string() + ")");
}

}  // namespace gridmoor

namespace gridmoor {

namespace {

fs::path writeRecordFile(const fs::path& directory, const std::string& udid) { return directory / (udid + ".write.json"); }

}  // namespace

void FileBackupStore::beginWrite(const WriteRecord& record) {
    if (!isUdid(record.phone.udid)) return;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(record.started.time_since_epoch()).count();
    const nlohmann::ordered_json json = {
        {"udid", record.phone.udid},
        {"name", record.phone.name},
        {"backup", record.backup ? nlohmann::ordered_json(record.backup->filename().string()) : nlohmann::ordered_json(nullptr)},
        {"target", record.target},
        {"original", record.original},
        {"started", ms},
    };
    const std::string text = json.dump(2) + "\n";
    fs::create_directories(directory_);
    writeFileAtomically(writeRecordFile(directory_, record.phone.udid).string(), Bytes(text.begin(), text.end()));
}

void FileBackupStore::endWrite(const std::string& udid) {
    if (!isUdid(udid)) return;
    std::error_code error;
    fs::remove(writeRecordFile(directory_, udid), error);
    if (error) throw FileError(writeRecordFile(directory_, udid).string(), "cannot remove the record of a write: " + error.message());
}

std::optional<WriteRecord> FileBackupStore::interruptedWrite(const std::string& udid) {
    if (!isUdid(udid)) return std::nullopt;
    const fs::path file = writeRecordFile(directory_, udid);
    std::error_code error;
    if (!fs::exists(file, error)) return std::nullopt;
    // A record that cannot be read says nothing: the phone's layout is shown as it is.
    try {
        const Bytes bytes = readFile(file.string());
        const auto json = nlohmann::json::parse(bytes.begin(), bytes.end());
        WriteRecord record{BackupPhone{json.at("udid").get<std::string>(), json.at("name").get<std::string>()}, std::nullopt,
                           json.at("target").get<std::string>(), json.at("original").get<std::string>(),
                           BackupDate(std::chrono::milliseconds(json.at("started").get<std::int64_t>()))};
        if (record.phone.udid != udid) return std::nullopt;
        // Only a backup of this folder, named by its plain file name, is offered.
        if (const auto& backup = json.at("backup"); backup.is_string()) {
            const fs::path name = backup.get<std::string>();
            if (name == name.filename() && name.string().ends_with(extension) && fs::is_regular_file(directory_ / name, error)) {
                record.backup = directory_ / name;
            }
        }
        return record;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace gridmoor
