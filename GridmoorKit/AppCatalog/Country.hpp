#pragma once

#include <string>

namespace gridmoor {

/// The App Store country of the user: the region of the current locale (LC_ALL, else
/// LC_MESSAGES, else LANG), lower-cased, as in "ko_KR.UTF-8" → "kr"; "us" when it has none.
std::string defaultCountry();

}  // namespace gridmoor
