#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Controller/FixtureTransport.hpp"

namespace arranzo {

/// Whether this process talks to real phones or to a fixture directory standing in for one,
/// fixed by the command line.
class LaunchMode {
public:
    enum class Case { normal, previewFixture };

    static LaunchMode normal() { return LaunchMode(Case::normal, {}); }
    static LaunchMode previewFixture(std::filesystem::path directory) { return LaunchMode(Case::previewFixture, std::move(directory)); }

    Case kind() const { return kind_; }
    bool isFixture() const { return kind_ == Case::previewFixture; }
    /// The fixture directory; empty for `normal`.
    const std::filesystem::path& directory() const { return directory_; }
    friend bool operator==(const LaunchMode&, const LaunchMode&) = default;

    /// The mode the arguments ask for (the program path among them): a fixture mode when one is
    /// exactly "--preview-fixture" or begins with "--preview-fixture=", on the value's directory
    /// (relative to `workingDirectory`) or, for the bare flag, on `demoPhone`.
    static LaunchMode fromArguments(const std::vector<std::string>& arguments, const std::filesystem::path& workingDirectory);

    /// The text after `name` + "=" in the first argument that begins so; absent when none does.
    /// The value may be empty.
    static std::optional<std::string> value(std::string_view name, const std::vector<std::string>& arguments);

    /// Records the process's arguments; start-up does it first, before anything asks below.
    static void recordProcessArguments(std::vector<std::string> arguments);
    /// This process's mode and snapshot folder ("--snapshot-dir="), each computed once.
    static const LaunchMode& current();
    static const std::optional<std::filesystem::path>& snapshotDirectory();
    /// The demo phone among the program's resources (share/arranzo/demo-phone, in the build
    /// tree as in an install); ARRANZO_FIXTURES_DIR names another.
    static std::filesystem::path demoPhone();

    /// The fixture device's state from "--fixture-device=": connected unless the word is
    /// "none" or "untrusted".
    static FixtureTransport::Device fixtureDevice(const std::vector<std::string>& arguments);
    /// Reduced motion in the preview: the system's setting, or "--reduce-motion" in a fixture launch.
    static bool reduceMotion(const LaunchMode& mode, const std::vector<std::string>& arguments, bool systemSetting);

private:
    LaunchMode(Case kind, std::filesystem::path directory) : kind_(kind), directory_(std::move(directory)) {}
    Case kind_;
    std::filesystem::path directory_;
};

}  // namespace arranzo
