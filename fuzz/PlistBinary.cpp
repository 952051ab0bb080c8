// The binary property-list reader, and the writer on whatever it accepts.
#include "PropertyList/Codec.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace gridmoor::plist;
    const std::span<const std::uint8_t> bytes(data, size);
    if (detectFormat(bytes) != Format::binary) return -1;  // the XML target covers the rest
    try {
        // What was read writes back, and reads back as itself (compared as bytes: NaN ≠ NaN).
        const gridmoor::Bytes written = writeBinary(read(bytes));
        if (writeBinary(read(written)) != written) __builtin_trap();
    } catch (const Error&) {
    }
    return 0;
}
