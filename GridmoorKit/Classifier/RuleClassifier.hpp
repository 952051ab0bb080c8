#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "Classifier/Classification.hpp"
#include "Classifier/GroupDefinition.hpp"
#include "Classifier/RememberedChoices.hpp"
#include "Classifier/RuleTables.hpp"

namespace gridmoor {

/// Sorts apps into purpose groups. Implementations are pure and may run on any thread.
class Classifier {
public:
    virtual ~Classifier() = default;
    /// One assignment per app, in order. May raise; the rule classifier never does.
    virtual Classification classify(const std::vector<AppInfo>& apps, const std::vector<GroupDefinition>& groups) const = 0;
};

/// The classifier of the rule tables. For each app, the first rule that matches decides:
/// the user's earlier choice of a group; the known-app table; a test-build suffix on the bundle id; a test build of it installed;
/// a built-in Apple app (to the archive); its App Store genres; else unclassified. A rule
/// that picks a group not on offer leaves the app unclassified ("Group deleted").
class RuleClassifier : public Classifier {
public:
    static constexpr std::array<std::string_view, 6> testSuffixes = {"alpha", "beta", "dev", "staging", "debug", "test"};

    explicit RuleClassifier(RuleTables tables, RememberedChoices remembered = {})
        : tables_(std::move(tables)), remembered_(std::move(remembered)) {}

    Classification classify(const std::vector<AppInfo>& apps, const std::vector<GroupDefinition>& groups) const override;

    const RuleTables& tables() const { return tables_; }

private:
    RuleTables tables_;
    RememberedChoices remembered_;  // a choice of a folder leaves the app to the rules
};

}  // namespace gridmoor
