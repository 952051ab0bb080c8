#include "LayoutModel/IconStateError.hpp"

namespace gridmoor {

namespace {

struct Describe {
    std::string operator()(const IconStateError::ListNotArray& e) const {
        return "listNotArray(index: " + std::to_string(e.index) + ")";
    }
    std::string operator()(const IconStateError::FolderPagesNotArray& e) const {
        return "folderPagesNotArray(name: \"" + e.name + "\")";
    }
    std::string operator()(const IconStateError::TopLevelNotArray&) const { return "topLevelNotArray"; }
    std::string operator()(const IconStateError::Empty&) const { return "empty"; }
};

}  // namespace

IconStateError::IconStateError(Case errorCase)
    : case_(std::move(errorCase)), description_(std::visit(Describe{}, case_)) {}

}  // namespace gridmoor
