// Answers of the phone's lockdown service: a 4-byte length, a property list, and what the
// library makes of it for each request it sends.
#include "FrameStream.hpp"
#include "device/Lockdown.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace gridmoor::core;
    fuzzing::readFrames<4>(data, size, [](const std::uint8_t(&prefix)[4]) { return frameBodyLength(prefix); },
                           [](PlistNode answer) {
                               const auto attempt = [&](const char* request, auto&& step) {
                                   try {
                                       checkLockdownAnswer(answer.get(), request);
                                       step();
                                   } catch (const CoreError&) {
                                   }
                               };
                               attempt("StartSession", [&] { checkSessionAnswer(answer.get()); });
                               attempt("GetValue", [&] { valueFromAnswer(answer.get(), "DeviceName"); });
                               attempt("StartService", [&] { endpointFromAnswer(answer.get()); });
                           });
    return 0;
}
