#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "Classifier/GroupID.hpp"

namespace gridmoor {

/// A hand-made grouping, as JSON: {"work": ["com.a", …], "life": […]}, inverted to bundle
/// id → group. None when the text is not an object of arrays of strings. An id listed under
/// two groups keeps the first.
std::optional<std::unordered_map<std::string, GroupID>> parseManualGroups(std::string_view json);

}  // namespace gridmoor
