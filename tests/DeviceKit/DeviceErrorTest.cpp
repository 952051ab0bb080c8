#include <gtest/gtest.h>

#include "DeviceKit/DeviceError.hpp"

using gridmoor::DeviceError;
using Kind = DeviceError::Kind;

TEST(DeviceError, TextualFormIsCaseAndQuotedMessage) {
    const std::pair<DeviceError, std::string> cases[] = {
        {DeviceError(Kind::invalidArgument, "udid is NULL"), "invalidArgument(\"udid is NULL\")"},
        {DeviceError(Kind::deviceNotFound, ""), "deviceNotFound(\"\")"},
        {DeviceError(Kind::notPaired, "fixture"), "notPaired(\"fixture\")"},
        {DeviceError(Kind::deviceLocked, "locked"), "deviceLocked(\"locked\")"},
        {DeviceError(Kind::timeout, "30 s"), "timeout(\"30 s\")"},
        {DeviceError(Kind::plist, "bad bytes"), "plist(\"bad bytes\")"},
        {DeviceError(Kind::idevice, "open returned no handle"), "idevice(\"open returned no handle\")"},
    };
    for (const auto& [error, text] : cases) {
        EXPECT_EQ(error.description(), text);
        EXPECT_STREQ(error.what(), text.c_str());
    }
}

TEST(DeviceError, EqualOnlyWithTheSameCaseAndMessage) {
    EXPECT_EQ(DeviceError(Kind::notPaired, "a"), DeviceError(Kind::notPaired, "a"));
    EXPECT_NE(DeviceError(Kind::notPaired, "a"), DeviceError(Kind::notPaired, "b"));
    EXPECT_NE(DeviceError(Kind::notPaired, "a"), DeviceError(Kind::idevice, "a"));
}
