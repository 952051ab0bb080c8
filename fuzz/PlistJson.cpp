// The JSON bridge: JSON text to a property-list value and back.
#include <string_view>

#include "PropertyList/Codec.hpp"
#include "PropertyList/JsonBridge.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace gridmoor::plist;
    try {
        const Value value = fromJson(parseJson(std::string_view(reinterpret_cast<const char*>(data), size)));
        toJson(value).dump();
        writeBinary(value);
    } catch (const Error&) {
    }
    return 0;
}
