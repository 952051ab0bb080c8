// Answers of the USB multiplexing daemon: a 16-byte header, a property list, and what the
// library makes of it as a device list, a pairing record or a Connect result.
#include "FrameStream.hpp"
#include "device/Usbmux.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace gridmoor::core;
    fuzzing::readFrames<16>(data, size, [](const std::uint8_t(&header)[16]) { return daemonBodyLength(header); },
                            [](PlistNode answer) {
                                const auto attempt = [](auto&& step) {
                                    try {
                                        step();
                                    } catch (const CoreError&) {
                                    }
                                };
                                attempt([&] { deviceEntries(answer.get()); });
                                attempt([&] { pairRecordFromAnswer(answer.get()); });
                                attempt([&] { checkConnectAnswer(answer.get(), 62078); });
                            });
    return 0;
}
