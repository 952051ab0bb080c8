#include "AppFolders/AppFolders.hpp"

#include <QDir>
#include <QStandardPaths>
#include <QString>

namespace gridmoor::AppFolders {

namespace {

std::filesystem::path firstLocation(QStandardPaths::StandardLocation location) {
    const QStringList found = QStandardPaths::standardLocations(location);
    return std::filesystem::path(found.isEmpty() ? QString().toStdString() : found.first().toStdString());
}

}  // namespace

std::filesystem::path applicationSupport() {
    return firstLocation(QStandardPaths::GenericDataLocation) / std::string(name);
}

std::filesystem::path caches() { return firstLocation(QStandardPaths::GenericCacheLocation) / std::string(name); }

std::filesystem::path legacyData() { return firstLocation(QStandardPaths::GenericDataLocation) / std::string(legacyName); }

std::string displayPath(const std::filesystem::path& path) {
    const std::string home = QDir::homePath().toStdString();
    const std::string text = path.string();
    if (home.empty() || home == "/" || !text.starts_with(home)) return text;
    if (text.size() == home.size()) return "~";
    return text[home.size()] == '/' ? "~" + text.substr(home.size()) : text;
}

DataMigrationOutcome migrateLegacyData() { return migrateData(legacyData(), applicationSupport()); }

DataMigrationOutcome migrateData(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::error_code error;
    if (std::filesystem::exists(std::filesystem::symlink_status(to, error))) return DataMigrationOutcome::notNeeded();
    if (!std::filesystem::exists(std::filesystem::symlink_status(from, error))) return DataMigrationOutcome::notNeeded();
    std::filesystem::create_directories(to.parent_path(), error);
    if (!error) std::filesystem::rename(from, to, error);
    if (error) return DataMigrationOutcome::failed(error.message());
    return DataMigrationOutcome::migrated();
}

}  // namespace gridmoor::AppFolders
