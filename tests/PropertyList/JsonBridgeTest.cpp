/*
 * Checks the two JSON forms of property list values. The plain form turns dates and data into text
 * and a uid into a small object, so only values without them come back the same; the tagged form
 * marks such values with keys like $date and gives each back. What JSON cannot hold is expected to
 * raise Error during parsing or conversion.
 */
#include <gtest/gtest.h>

#include <limits>

#include "PropertyList/Codec.hpp"
#include "PropertyList/JsonBridge.hpp"

using namespace gridmoor::plist;

TEST(JsonBridge, JsonTreeBecomesPropertyListValues) {
    // The big number is 2^64 - 1, past the signed 64-bit range, so it has to arrive as Unsigned.
    const auto json = parseJson(R"([{"z": "s", "a": -3, "big": 18446744073709551615, "r": 0.5, "b": true}, []])");
    const Value value = fromJson(json);
    const Value expected = Array{
        Dictionary{{"z", "s"}, {"a", -3}, {"big", Unsigned{18446744073709551615u}}, {"r", 0.5}, {"b", true}},
        Array{},
    };
    EXPECT_EQ(value, expected);
    EXPECT_EQ(fromJson(toJson(value)), value);
}

TEST(JsonBridge, RefusesWhatHasNoCounterpart) {
    struct Case {
        const char* json;
        const char* message;
    } cases[] = {
        {R"([[{"bundleIdentifier": null}]])", "JSON null at /0/0/bundleIdentifier"},
        {"null", "JSON null at the top level"},
        {R"([[1, 2)", "syntax error while parsing"},
        {"", "syntax error while parsing"},
        {"[2E949]", "number overflow"},  // once escaped as another exception and ended the program
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        try {
            fromJson(parseJson(c.json));
            ADD_FAILURE() << "accepted";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    // The brackets balance, so depth alone is the reason to refuse this text.
    EXPECT_THROW(parseJson(std::string(100000, '[') + std::string(100000, ']')), Error);
}

TEST(JsonBridge, DatesDataAndUidsBecomeText) {
    // A date counts microseconds from the start of 2001 in UTC: 800000000 s are 9259 days and
    // 22400 s, hence 06:13:20 on 9 May 2026.
    EXPECT_EQ(toJson(Date{800000000123456}), "2026-05-09T06:13:20.123456Z");
    EXPECT_EQ(toJson(Date{800000000500000}), "2026-05-09T06:13:20.5Z");
    EXPECT_EQ(toJson(Date{-1}), "2000-12-31T23:59:59.999999Z");
    EXPECT_EQ(toJson(Date{0}), "2001-01-01T00:00:00Z");
    EXPECT_EQ(toJson(Data{'h', 'i', '!', '?'}), "aGkhPw==");
    EXPECT_EQ(toJson(Uid{3}).dump(), R"({"CF$UID":3})");
}

// What JSON cannot hold is refused when the tree is made, not by dump() later, which raised
// an exception no caller expected.
TEST(JsonBridge, RefusesTextThatIsNotUtf8AndDatesBeyondIsoYears) {
    // \xE9 opens a three-byte UTF-8 sequence that ends at once, and \x94 can only continue one.
    // The two dates lie some 292,000 years either side of 2001.
    const Value cases[] = {
        Array{std::string("caf\xE9")},
        Dictionary{{std::string("k\x94"), 1}},
        Date{std::numeric_limits<std::int64_t>::max()},
        Date{std::numeric_limits<std::int64_t>::min()},
    };
    for (const Value& value : cases) EXPECT_THROW(toJson(value), Error);
}

TEST(JsonBridge, TheTaggedFormGivesBackEveryValue) {
    // The odd date has a seventh decimal that whole microseconds cannot carry, so its seconds are
    // kept as well. The dictionaries with $ keys must not be taken for tags on the way back.
    const Value value = Array{
        Dictionary{{"date", Date{800000000123456}}, {"odd date", Date{800000000123457, 800000000.1234567}},
                   {"data", Data{0x00, 0xFF, 0x10}}, {"no data", Data{}}, {"uid", Uid{7}},
                   {"unsigned", Unsigned{18446744073709551615u}}, {"min", std::numeric_limits<std::int64_t>::min()},
                   {"real", 0.1}, {"whole real", 2.0}, {"infinite", -std::numeric_limits<double>::infinity()},
                   {"lone surrogate", std::string("a\xED\xA0\xBD" "b")}, {"text", "카카오톡 😀"}},
        Dictionary{{"$date", "a dictionary that looks like a tag"}},
        Dictionary{{"$data", Dictionary{{"$uid", 1}}}, {"second", 2}},
        Array{},
        Dictionary{},
    };
    const std::string text = toTaggedJson(value).dump(2);
    EXPECT_EQ(fromTaggedJson(parseJson(text)), value) << text;
    // Dates read as dates, not strings; the exact seconds ride along only when there are any.
    const auto json = toTaggedJson(value);
    EXPECT_EQ(json[0]["date"], parseJson(R"({"$date": "2026-05-09T06:13:20.123456Z"})"));
    EXPECT_TRUE(json[0]["odd date"].contains("$seconds"));
    EXPECT_EQ(json[0]["data"], parseJson(R"({"$data": "AP8Q"})"));

    // Each text has the shape of a tag with a value it cannot take; 70000, for one, exceeds the
    // 65535 of a UTF-16 unit.
    for (const char* bad : {R"({"$date": "yesterday"})", R"({"$data": "***"})", R"({"$uid": -1})", R"({"$utf16": [70000]})",
                            R"({"$real": "big"})"}) {
        EXPECT_THROW(fromTaggedJson(parseJson(bad)), Error) << bad;
    }
    EXPECT_EQ(parseIsoDate("2001-01-01T00:00:00Z")->microseconds, 0);
    EXPECT_EQ(parseIsoDate("2000-12-31T23:59:59.999999Z")->microseconds, -1);
    EXPECT_FALSE(parseIsoDate("2001-02-30T00:00:00Z"));
}
