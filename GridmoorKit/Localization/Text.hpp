#pragma once

#include <string>
#include <string_view>

namespace gridmoor {

/// The user-visible text for `english`. The English text is both the lookup key and the
/// fallback; no translations ship, so today this returns its argument.
std::string tr(std::string_view english);

/// Fills "%1" … "%9" in `pattern` with `args`, in order; other text is kept as it is.
std::string formatText(std::string_view pattern, std::initializer_list<std::string_view> args);

}  // namespace gridmoor
