#include <gtest/gtest.h>

#include "Localization/Text.hpp"

using gridmoor::formatText;

TEST(Text, PlaceholdersAreFilledInOrderAndTheRestIsKept) {
    struct Case {
        const char* pattern;
        std::initializer_list<std::string_view> args;
        const char* expected;
    };
    const Case cases[] = {
        {"Page %1 has %2 items (max %3)", {"3", "25", "24"}, "Page 3 has 25 items (max 24)"},
        {"%2 before %1, %1 again", {"a", "b"}, "b before a, a again"},
        {"%3 has no argument", {"a"}, "%3 has no argument"},
        {"100% sure, %", {"x"}, "100% sure, %"},
        {"an argument holding %2 is not filled again: %1", {"%2", "no"}, "an argument holding no is not filled again: %2"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatText(c.pattern, c.args), c.expected) << c.pattern;
}

TEST(Text, TextsWrittenForAMacNameThisComputerElsewhere) {
    struct Case {
        const char* key;
        const char* here;  // on Linux
    };
    const Case cases[] = {
        {"Your iPhone doesn’t trust this Mac yet.", "Your iPhone doesn’t trust this computer yet."},
        {"Connect your iPhone or iPad to this Mac with a USB cable.", "Connect your iPhone or iPad to this computer with a USB cable."},
        {"The backup from %1 goes to the Trash. You can put it back from the Trash in Finder.",
         "The backup from %1 goes to the Trash. You can put it back from the Trash in your file manager."},
        {"Your iPhone is locked.", "Your iPhone is locked."},  // nothing of a Mac in it
    };
    for (const Case& c : cases) {
#ifdef __APPLE__
        EXPECT_EQ(gridmoor::tr(c.key), c.key);
#else
        EXPECT_EQ(gridmoor::tr(c.key), c.here);
#endif
    }
}
