// IconState from one of the three forms, chosen when built (ICON_STATE_FORM: 0 binary, 1 XML,
// 2 JSON). What parses must serialise and parse back to the same layout (compared as bytes,
// since a NaN is not equal to itself).
#include <string_view>

#include "LayoutModel/IconState.hpp"
#include "LayoutModel/IconStateError.hpp"
#include "PropertyList/Codec.hpp"
#include "PropertyList/JsonBridge.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace gridmoor;
    const std::span<const std::uint8_t> bytes(data, size);
    try {
#if ICON_STATE_FORM == 2
        IconState state = IconState::fromPlistObject(plist::fromJson(plist::parseJson(
            std::string_view(reinterpret_cast<const char*>(data), size))));
#else
        if (plist::detectFormat(bytes) != (ICON_STATE_FORM == 0 ? plist::Format::binary : plist::Format::xml)) return -1;
        IconState state = IconState::parse(bytes);
#endif
        state.allBundleIds();
        const Bytes written = state.serialize();
        if (IconState::parse(written).serialize() != written) __builtin_trap();
    } catch (const plist::Error&) {
    } catch (const IconStateError&) {
    }
    return 0;
}
