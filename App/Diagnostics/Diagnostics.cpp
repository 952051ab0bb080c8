#include "Diagnostics/Diagnostics.hpp"

namespace arranzo::Diagnostics {

std::optional<int> runIfRequested(const std::vector<std::string>&) { return std::nullopt; }

}  // namespace arranzo::Diagnostics
