#pragma once

#include <string>
#include <string_view>

namespace gridmoor {

/// The user-visible text for `english`. The English text is both the lookup key and the
/// fallback; no translations ship. Texts that speak of a Mac ("this Mac", "Finder") read
/// "this computer" and "your file manager" on other platforms; all else is returned as is.
std::string tr(std::string_view english);

/// Fills "%1" … "%9" in `pattern` with `args`, in order; other text is kept as it is.
std::string formatText(std::string_view pattern, std::initializer_list<std::string_view> args);

}  // namespace gridmoor
