#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <variant>

namespace gridmoor {

/// Raised when a property-list tree does not have the shape of an icon state.
class IconStateError : public std::exception {
public:
    /// Top-level element `index` (0 = the dock) is not an array.
    struct ListNotArray {
        std::int64_t index = 0;
        friend bool operator==(const ListNotArray&, const ListNotArray&) = default;
    };
    /// A folder's "iconLists" is missing or not an array of arrays; `name` as parsed.
    struct FolderPagesNotArray {
        std::string name;
        friend bool operator==(const FolderPagesNotArray&, const FolderPagesNotArray&) = default;
    };
    struct TopLevelNotArray {
        friend bool operator==(const TopLevelNotArray&, const TopLevelNotArray&) = default;
    };
    struct Empty {
        friend bool operator==(const Empty&, const Empty&) = default;
    };
    using Case = std::variant<ListNotArray, FolderPagesNotArray, TopLevelNotArray, Empty>;

    explicit IconStateError(Case errorCase);

    const Case& errorCase() const { return case_; }
    /// "listNotArray(index: 3)", "folderPagesNotArray(name: \"Work\")", "topLevelNotArray", "empty".
    const std::string& description() const { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

    friend bool operator==(const IconStateError& a, const IconStateError& b) { return a.case_ == b.case_; }

private:
    Case case_;
    std::string description_;
};

}  // namespace gridmoor
