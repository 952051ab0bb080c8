// The App Store lookup service's answer.
#include "AppCatalog/ITunesLookup.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        gridmoor::parseLookupResponse(std::span<const std::uint8_t>(data, size));
    } catch (const gridmoor::LookupError&) {
    }
    return 0;
}
