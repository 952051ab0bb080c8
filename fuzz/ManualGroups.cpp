// The groups sorted by hand: group id → bundle ids, as JSON.
#include <string_view>

#include "Classifier/ManualGroups.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    gridmoor::parseManualGroups(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
