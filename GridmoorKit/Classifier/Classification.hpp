#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "Classifier/AppGenre.hpp"
#include "Classifier/GroupID.hpp"

namespace gridmoor {

/// One app to classify. The rules read the bundle id and the genre; the name is carried
/// for the callers.
struct AppInfo {
    std::string bundleId;
    std::string displayName;
    std::optional<AppGenre> genre;  ///< none when the App Store lookup found nothing

    friend bool operator==(const AppInfo&, const AppInfo&) = default;
};

/// Why an app has no group.
struct UnclassifiedCause {
    struct UnmappedGenre {
        std::string primaryName;
        friend bool operator==(const UnmappedGenre&, const UnmappedGenre&) = default;
    };
    struct GroupRemoved {
        GroupID group;
        friend bool operator==(const GroupRemoved&, const GroupRemoved&) = default;
    };
    struct NoGenre {
        friend bool operator==(const NoGenre&, const NoGenre&) = default;
    };
    std::variant<UnmappedGenre, GroupRemoved, NoGenre> cause;

    friend bool operator==(const UnclassifiedCause&, const UnclassifiedCause&) = default;
};

/// Why an app landed in its group, or in none; shown to people by `description`.
struct ClassificationReason {
    struct BundlePattern {  ///< the bundle id's last piece is a test suffix
        std::string suffix;
        friend bool operator==(const BundlePattern&, const BundlePattern&) = default;
    };
    struct TestVariantOf {  ///< a test build of this app is installed
        std::string bundleId;
        friend bool operator==(const TestVariantOf&, const TestVariantOf&) = default;
    };
    struct Genre {
        std::string name;
        friend bool operator==(const Genre&, const Genre&) = default;
    };
    struct SecondaryGenre {
        std::string name;
        friend bool operator==(const SecondaryGenre&, const SecondaryGenre&) = default;
    };
    struct Unclassified {
        UnclassifiedCause cause;
        friend bool operator==(const Unclassified&, const Unclassified&) = default;
    };
    struct Table {
        friend bool operator==(const Table&, const Table&) = default;
    };
    struct AppleSystem {
        friend bool operator==(const AppleSystem&, const AppleSystem&) = default;
    };
    struct Remembered {  ///< the user moved the app to this group by hand before
        friend bool operator==(const Remembered&, const Remembered&) = default;
    };
    std::variant<BundlePattern, TestVariantOf, Genre, SecondaryGenre, Unclassified, Table, AppleSystem, Remembered> reason;

    /// "Known app list", "App Store genre: Finance", "Not found on the App Store", ….
    std::string description() const;

    friend bool operator==(const ClassificationReason&, const ClassificationReason&) = default;
};

/// The result for one app: its group, or none, and why.
struct Assignment {
    std::string bundleId;
    std::optional<GroupID> group;
    ClassificationReason reason;

    friend bool operator==(const Assignment&, const Assignment&) = default;
};

/// One assignment per app given, in the order given.
struct Classification {
    struct Agreement {
        std::int64_t agreed = 0;
        std::int64_t compared = 0;
        friend bool operator==(const Agreement&, const Agreement&) = default;
    };

    std::vector<Assignment> assignments;

    /// The group of the first assignment for `bundleId`; none when there is none or it has none.
    std::optional<GroupID> group(const std::string& bundleId) const;
    /// The bundle ids assigned to `group`, in assignment order.
    std::vector<std::string> bundleIds(const GroupID& group) const;
    /// The assignments without a group, in order.
    std::vector<Assignment> unclassified() const;
    /// The classified share of the assignments; 0 when there are none.
    double classifiedRatio() const;
    /// How many of the apps that `expected` names got the group it names.
    Agreement agreement(const std::unordered_map<std::string, GroupID>& expected) const;

    friend bool operator==(const Classification&, const Classification&) = default;
};

}  // namespace gridmoor
