#include "Launch/LaunchMode.hpp"

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "Files/Resources.hpp"

namespace arranzo {

namespace {

std::mutex argumentsLock;
std::vector<std::string>& processArguments() {
    static std::vector<std::string> arguments;
    return arguments;
}

std::vector<std::string> recorded() {
    const std::lock_guard guard(argumentsLock);
    return processArguments();
}

}  // namespace

std::optional<std::string> LaunchMode::value(std::string_view name, const std::vector<std::string>& arguments) {
    const std::string prefix = std::string(name) + "=";
    for (const std::string& argument : arguments) {
        if (argument.starts_with(prefix)) return argument.substr(prefix.size());
    }
    return std::nullopt;
}

LaunchMode LaunchMode::fromArguments(const std::vector<std::string>& arguments, const std::filesystem::path& workingDirectory) {
    const bool fixture = std::any_of(arguments.begin(), arguments.end(), [](const std::string& argument) {
        return argument == "--preview-fixture" || argument.starts_with("--preview-fixture=");
    });
    if (!fixture) return normal();
    const auto given = value("--preview-fixture", arguments);
    if (!given) return previewFixture(demoPhone());
    // Taken as a folder, relative ones against the working directory; an empty value names it.
    return previewFixture((workingDirectory / *given).lexically_normal());
}

void LaunchMode::recordProcessArguments(std::vector<std::string> arguments) {
    const std::lock_guard guard(argumentsLock);
    processArguments() = std::move(arguments);
}

const LaunchMode& LaunchMode::current() {
    static const LaunchMode mode = fromArguments(recorded(), std::filesystem::current_path());
    return mode;
}

const std::optional<std::filesystem::path>& LaunchMode::snapshotDirectory() {
    static const std::optional<std::filesystem::path> directory = [] {
        const auto given = value("--snapshot-dir", recorded());
        return given ? std::optional((std::filesystem::current_path() / *given).lexically_normal()) : std::nullopt;
    }();
    return directory;
}

std::filesystem::path LaunchMode::demoPhone() {
    // A developer (or a test) may point the fixture modes at another copy of the demo phone.
    if (const char* other = std::getenv("ARRANZO_FIXTURES_DIR"); other && *other) return other;
    return gridmoor::resourceDirectory() / "demo-phone";
}

FixtureTransport::Device LaunchMode::fixtureDevice(const std::vector<std::string>& arguments) {
    const auto word = value("--fixture-device", arguments);
    return word ? FixtureTransport::deviceNamed(*word).value_or(FixtureTransport::Device::connected)
                : FixtureTransport::Device::connected;
}

bool LaunchMode::reduceMotion(const LaunchMode& mode, const std::vector<std::string>& arguments, bool systemSetting) {
    return systemSetting ||
           (mode.isFixture() && std::find(arguments.begin(), arguments.end(), "--reduce-motion") != arguments.end());
}

}  // namespace arranzo
