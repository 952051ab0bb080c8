// Answers of the home-screen service: a 4-byte length, a property list, and what the library
// makes of it as a layout (dates trimmed, written out for the caller) or an icon.
#include "FrameStream.hpp"
#include "device/Device.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace gridmoor::core;
    fuzzing::readFrames<4>(data, size, [](const std::uint8_t(&prefix)[4]) { return frameBodyLength(prefix); },
                           [](PlistNode answer) {
                               try {
                                   iconPngFromAnswer(answer.get());
                               } catch (const CoreError&) {
                               }
                               try {
                                   const PlistNode layout = iconStateFromAnswer(std::move(answer));
                                   plist_bytes::encode(layout.get());
                               } catch (const CoreError&) {
                               }
                           });
    return 0;
}
