#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "Classifier/GroupID.hpp"

namespace gridmoor {

/// What the user taught Arranzo by moving an app by hand and applying: the group the app
/// belongs to, or one of the user's own folders, by name.
struct RememberedChoice {
    std::optional<GroupID> group;
    std::string folder;  ///< empty when the choice is a group

    friend bool operator==(const RememberedChoice&, const RememberedChoice&) = default;
};

/// By bundle id, ordered so that the file reads the same however it was built.
using RememberedChoices = std::map<std::string, RememberedChoice>;

/// The file that keeps them, in the data folder:
/// {"format": "arranzo-choices", "version": 1,
///  "choices": {"com.example.bank": {"group": "money"}, "com.example.game": {"folder": "Kids"}}}.
class ChoicesFile {
public:
    explicit ChoicesFile(std::filesystem::path path) : path_(std::move(path)) {}

    /// The user's: choices.json in the data folder (~/.local/share/Arranzo on Linux).
    static std::filesystem::path defaultPath();

    const std::filesystem::path& path() const { return path_; }

    struct Loaded {
        RememberedChoices choices;
        /// The file was damaged or unreadable: it was renamed with ".damaged" and nothing
        /// was remembered from it.
        bool setAside = false;
    };

    /// The choices; none when there is no file. A file that cannot be read or is not such an
    /// object never blocks organising: it is set aside.
    Loaded load() const;
    /// Replaces the file in one step, its folder made when missing. Raises `FileError`.
    void save(const RememberedChoices& choices) const;

private:
    std::filesystem::path path_;
};

}  // namespace gridmoor
