// The XML property-list codec: its nesting scan in front of libplist, then libplist's reader.
#include "PropertyList/Codec.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace gridmoor::plist;
    const std::span<const std::uint8_t> bytes(data, size);
    if (detectFormat(bytes) != Format::xml) return -1;
    try {
        const Value value = read(bytes);
        writeXml(value);
    } catch (const Error&) {
    }
    return 0;
}
