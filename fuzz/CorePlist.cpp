// The device library's property-list reader: its walk of a binary list's structure and its
// XML nesting scan before libplist reads anything, then the date trimming and the writer
// that a layout read from a phone goes through.
#include "device/PlistBytes.hpp"
#include "error/CoreError.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace gridmoor::core;
    try {
        const PlistNode node = plist_bytes::decode(data, size);
        truncateDates(node.get());
        plist_bytes::encode(node.get());
    } catch (const CoreError&) {
    }
    return 0;
}
