#pragma once

#include <exception>
#include <string>
#include <unordered_set>
#include <variant>
#include <vector>

#include "LayoutModel/HomeScreenGeometry.hpp"
#include "LayoutModel/IconState.hpp"
#include "Planner/LayoutUnit.hpp"

namespace gridmoor {

/// Raised when a plan names an app it may not place; names the first such bundle id.
class ComposerError : public std::exception {
public:
    enum class Kind {
        unknownApp,        ///< no app of the layout has this id
        fixedItem,         ///< the app is in the dock or has more than one icon
        duplicateInUnits,  ///< the plan names the app a second time
    };

    ComposerError(Kind kind, std::string bundleId);

    Kind kind() const { return kind_; }
    const std::string& bundleId() const { return bundleId_; }
    /// "unknownApp(bundleId: \"com.example\")".
    const std::string& description() const { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

    friend bool operator==(const ComposerError& a, const ComposerError& b) {
        return a.kind_ == b.kind_ && a.bundleId_ == b.bundleId_;
    }

private:
    Kind kind_;
    std::string bundleId_;
    std::string description_;
};

/// Turns a plan into a complete target layout on the device's Home Screen `geometry`. The dock
/// is copied unchanged; widgets and other entries, and apps with several icons, stay on their
/// page at their slot; every other app of the pages goes where the plan puts it, or into a
/// folder named `archiveName` after the planned content. Never checks the phone's limits.
struct Composer {
    HomeScreenGeometry geometry;
    std::string archiveName;
    /// Recomposing a layout page by page rather than following a plan: a page that holds only
    /// widgets stays apart instead of taking the next apps beside them.
    bool keepPages = false;

    /// Raises `ComposerError` for the first id the plan may not use; returns nothing then.
    IconState compose(const std::vector<LayoutUnit>& units, const IconState& current) const;

    /// A folder named `archiveName` holding these apps of `state`, a folder page full to a page. Raises
    /// `ComposerError` (unknownApp) for an id `state` does not have.
    IconItem archiveFolder(const std::vector<std::string>& bundleIds, const IconState& state) const;

    /// Apps a plan may not move: every app in the dock (dock folders included) and every
    /// app with more than one icon.
    static std::unordered_set<std::string> fixedBundleIds(const IconState& state);
    /// The other apps of the pages, folders included, each once, in document order.
    static std::vector<std::string> movableBundleIds(const IconState& state);
};

/// The pages of `state` as a plan: per page a page break, its loose movable apps, and each
/// folder with the movable apps standing directly in it. The dock gives nothing.
std::vector<LayoutUnit> layoutUnits(const IconState& state);

}  // namespace gridmoor
