// The layout-file reader that tells binary, XML and JSON apart, and the writers after it.
#include "LayoutModel/IconStateError.hpp"
#include "LayoutModel/LayoutFile.hpp"
#include "PropertyList/Codec.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace gridmoor;
    try {
        const IconState state = decodeLayout(std::span<const std::uint8_t>(data, size));
        for (const LayoutFormat format : {LayoutFormat::binary, LayoutFormat::xml, LayoutFormat::json}) {
            try {
                encodeLayout(state, format);
            } catch (const plist::Error&) {  // a date XML cannot hold, say
            }
        }
    } catch (const plist::Error&) {
    } catch (const IconStateError&) {
    }
    return 0;
}
