#include "AppFolders/AppFolders.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

namespace gridmoor::AppFolders {

namespace {

// An environment folder only when it is set and absolute, as the XDG rules say.
std::optional<std::filesystem::path> absoluteVariable(const char* name) {
    const char* value = std::getenv(name);
    if (!value || value[0] != '/') return std::nullopt;
    return std::filesystem::path(value);
}

#ifndef __APPLE__
std::filesystem::path xdgFolder(const char* variable, const char* underHome) {
    if (auto folder = absoluteVariable(variable)) return *folder;
    return home() / underHome;
}
#endif

}  // namespace

std::filesystem::path home() {
    if (const char* value = std::getenv("HOME"); value && *value) return value;
    // No HOME (a service, a stripped environment): the account's own folder.
    if (const passwd* account = ::getpwuid(::getuid()); account && account->pw_dir) return account->pw_dir;
    return "/";
}

std::filesystem::path dataHome() {
#ifdef __APPLE__
    return home() / "Library/Application Support";
#else
    return xdgFolder("XDG_DATA_HOME", ".local/share");
#endif
}

std::filesystem::path cacheHome() {
#ifdef __APPLE__
    return home() / "Library/Caches";
#else
    return xdgFolder("XDG_CACHE_HOME", ".cache");
#endif
}

std::filesystem::path stateHome() {
#ifdef __APPLE__
    return home() / "Library/Application Support";
#else
    return xdgFolder("XDG_STATE_HOME", ".local/state");
#endif
}

std::filesystem::path demoPhoneState() {
#ifdef __APPLE__
    return applicationSupport() / "Demo iPhone";
#else
    return stateHome() / "arranzo" / "demo-phone";
#endif
}

std::filesystem::path applicationSupport() { return dataHome() / std::string(name); }

std::filesystem::path caches() { return cacheHome() / std::string(name); }

std::filesystem::path legacyData() { return dataHome() / std::string(legacyName); }

std::string displayPath(const std::filesystem::path& path) {
    const std::string home = AppFolders::home().string();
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
