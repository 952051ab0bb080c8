#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

#include "Classifier/GroupID.hpp"

namespace gridmoor {

/// Raised when the rule tables cannot be found, read or decoded; says which and why.
class RuleTablesError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The classifier's two lookup tables, shipped as JSON in the resource bundle
/// "GridmoorKit_Classifier.bundle": bundle id → group, and App Store genre id → group.
struct RuleTables {
    struct Genre {
        std::string name;
        GroupID group;
        friend bool operator==(const Genre&, const Genre&) = default;
    };

    std::unordered_map<std::string, GroupID> bundleGroups;
    std::unordered_map<std::int64_t, Genre> genreGroups;

    static constexpr std::string_view bundleName = "GridmoorKit_Classifier.bundle";

    /// Decodes the two files' contents. Raises `RuleTablesError` for text that is not JSON
    /// of the right shape, a genre key that is not a decimal integer, or two keys for one
    /// integer ("7" and "+7"). Nothing partial is returned.
    static RuleTables parse(std::string_view bundleGroupsJson, std::string_view genreGroupsJson);

    /// Loads bundle-groups.json and genre-groups.json from `bundleDirectory`.
    static RuleTables load(const std::filesystem::path& bundleDirectory);
    /// Loads the tables from the resource bundle that `findBundle` finds.
    static RuleTables load();

    /// The bundled tables, loaded once on first use and shared. A missing or broken bundle
    /// is an installation fault: the program stops with a message saying so.
    static const RuleTables& bundled();

    /// The resource bundle, looked for beside the running program: in
    /// <program folder>/../share/arranzo/, the program folder, and its parent, in that order.
    static std::optional<std::filesystem::path> findBundle();
};

}  // namespace gridmoor
