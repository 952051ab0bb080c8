// Answers of the installation proxy to a Browse: 4-byte lengths and property lists, read in
// turn until one ends the Browse or is refused.
#include "FrameStream.hpp"
#include "device/Connection.hpp"
#include "device/InstalledApps.hpp"
#include "error/CoreError.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace gridmoor::core;
    BrowseAnswers answers;
    bool over = false;
    fuzzing::readFrames<4>(data, size, [](const std::uint8_t(&prefix)[4]) { return frameBodyLength(prefix); },
                           [&](PlistNode answer) {
                               if (over) return;
                               try {
                                   over = answers.take(answer.get());
                               } catch (const CoreError&) {
                                   over = true;
                               }
                           });
    return 0;
}
