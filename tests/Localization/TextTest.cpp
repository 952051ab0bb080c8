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
