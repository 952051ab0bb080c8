// An icon's PNG decoded into a Bitmap, and the palette taken from it.
#include "ColorSort/Bitmap.hpp"
#include "ColorSort/IconPalette.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace gridmoor;
    const auto bitmap = Bitmap::fromPNG(std::span<const std::uint8_t>(data, size));
    if (!bitmap) return 0;
    if (bitmap->rgba.size() != static_cast<std::size_t>(bitmap->width) * bitmap->height * 4) __builtin_trap();
    IconPalette::extract(*bitmap);
    return 0;
}
