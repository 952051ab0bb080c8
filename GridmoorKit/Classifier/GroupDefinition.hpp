#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Classifier/GroupID.hpp"

namespace gridmoor {

/// A purpose group offered to the classifier and the composer. Its identity is its id.
struct GroupDefinition {
    GroupID id;

    /// The default display name of `id`, or its raw value when it has none.
    std::string name() const;

    /// "Work", "Life & Family", "Money", "Media & Social", "Dev & Testing", "Archive" for
    /// the six built-in ids; none for any other.
    static std::optional<std::string> defaultName(const GroupID& id);
    /// `defaultName` in English, as `tr` takes it; null for any other id.
    static const char* englishName(const GroupID& id);
    /// The six built-in groups, in order: work, life, money, media, dev, archive.
    static const std::vector<GroupDefinition>& defaults();

    friend bool operator==(const GroupDefinition& a, const GroupDefinition& b) { return a.id == b.id; }
};

/// The name of the folder that gathers leftover apps: the name of the archive group in
/// `groups`, else the default name of the archive group ("Archive").
std::string archiveName(const std::vector<GroupDefinition>& groups);

}  // namespace gridmoor
