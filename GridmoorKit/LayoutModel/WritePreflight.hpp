#pragma once

#include <cstdint>
#include <string>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <variant>
#include <vector>

#include "LayoutModel/HomeScreenGeometry.hpp"
#include "LayoutModel/IconState.hpp"

namespace gridmoor {

/// One reason not to write a target layout to the phone.
class PreflightViolation {
public:
    /// Apps with fewer icons in the target than on the phone, ascending.
    struct MissingItems {
        static constexpr std::string_view caseName = "missingItems";
        std::vector<std::string> bundleIds;
        friend bool operator==(const MissingItems&, const MissingItems&) = default;
    };
    /// Fewer widgets and other entries in the target than on the phone.
    struct MissingOtherItems {
        static constexpr std::string_view caseName = "missingOtherItems";
        std::int64_t expected = 0;
        std::int64_t actual = 0;
        friend bool operator==(const MissingOtherItems&, const MissingOtherItems&) = default;
    };
    /// Apps with more icons in the target than on the phone (or none there), ascending.
    struct DuplicateApps {
        static constexpr std::string_view caseName = "duplicateApps";
        std::vector<std::string> bundleIds;
        friend bool operator==(const DuplicateApps&, const DuplicateApps&) = default;
    };
    /// Apps on no page of the phone that the phone does not have installed, ascending.
    struct NotInstalled {
        static constexpr std::string_view caseName = "notInstalled";
        std::vector<std::string> bundleIds;
        friend bool operator==(const NotInstalled&, const NotInstalled&) = default;
    };
    /// Each limit is the device's, as the check was given it.
    struct DockOverflow {
        static constexpr std::string_view caseName = "dockOverflow";
        std::int64_t count = 0;
        std::int64_t max = HomeScreenGeometry::iPhone.dockSlots;
        friend bool operator==(const DockOverflow&, const DockOverflow&) = default;
    };
    /// `page` is the list number: 1 is the first Home Screen page. `count` items take
    /// `slotsUsed` slots, a widget taking its whole block.
    struct PageOverflow {
        static constexpr std::string_view caseName = "pageOverflow";
        std::int64_t page = 0;
        std::int64_t count = 0;
        std::int64_t slotsUsed = 0;
        std::int64_t max = HomeScreenGeometry::iPhone.slotsPerPage();
        friend bool operator==(const PageOverflow&, const PageOverflow&) = default;
    };
    /// `page` counts from 0 within the folder.
    struct FolderPageOverflow {
        static constexpr std::string_view caseName = "folderPageOverflow";
        std::string folder;
        std::int64_t page = 0;
        std::int64_t count = 0;
        std::int64_t max = HomeScreenGeometry::iPhone.slotsPerFolderPage();
        friend bool operator==(const FolderPageOverflow&, const FolderPageOverflow&) = default;
    };
    struct TooManyPages {
        static constexpr std::string_view caseName = "tooManyPages";
        std::int64_t count = 0;
        std::int64_t max = HomeScreenGeometry::iPhone.maxPages;
        friend bool operator==(const TooManyPages&, const TooManyPages&) = default;
    };
    /// A layout kept from a Home Screen of another grid (a backup taken before Display Zoom
    /// changed, or on another device) that this one cannot hold: said beside what overflows.
    struct OtherGrid {
        static constexpr std::string_view caseName = "otherGrid";
        std::int64_t columns = 0, rows = 0;              // the grid the layout was made on
        std::int64_t deviceColumns = 0, deviceRows = 0;  // the device's now
        friend bool operator==(const OtherGrid&, const OtherGrid&) = default;
    };
    using Case = std::variant<MissingItems, MissingOtherItems, DuplicateApps, DockOverflow, PageOverflow,
                              FolderPageOverflow, TooManyPages, NotInstalled, OtherGrid>;

    template <typename C>
    PreflightViolation(C violation) : case_(std::move(violation)) {}

    const Case& violation() const { return case_; }
    std::string_view caseName() const;
    /// The user text, such as "Page 3 has 25 items (max 24)".
    std::string message() const;

    friend bool operator==(const PreflightViolation&, const PreflightViolation&) = default;

private:
    Case case_;
};

/// The check run before every write, against the limits of the device's Home Screen.
namespace WritePreflight {

/// Every reason not to write `target` over `original`, the layout now on the phone whose Home
/// Screen is `geometry`; empty when the write may go ahead. Counts icons, not positions: moving an app is no violation.
/// With `installed`, the phone's installed apps, an app on no page of `original` may appear
/// once when it is installed (it comes from the App Library) and is `NotInstalled` when it is
/// not; without, any app `original` lacks is a duplicate, as nothing says the phone has it.
/// Precondition: `target` has at least the dock.
std::vector<PreflightViolation> check(const IconState& original, const IconState& target, const HomeScreenGeometry& geometry,
                                      const std::optional<std::unordered_set<std::string>>& installed = std::nullopt);

}  // namespace WritePreflight

}  // namespace gridmoor
