#include <gtest/gtest.h>
#include <plist/plist.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>

#include "PropertyList/BinaryWriter.hpp"
#include "PropertyList/Codec.hpp"

using namespace gridmoor;
using namespace gridmoor::plist;

namespace {

Bytes bytesOf(std::string_view s) { return Bytes(s.begin(), s.end()); }

// Everything a property list can hold, with the awkward values each form must keep.
Value richValue() {
    Array nested;
    Value deepest = Array{};
    for (int i = 0; i < 400; ++i) deepest = Array{deepest};
    return Dictionary{
        {"zeta", "first key, though it sorts last"},
        {"alpha", std::int64_t{-5}},
        {"min", std::numeric_limits<std::int64_t>::min()},
        {"max", std::numeric_limits<std::int64_t>::max()},
        {"unsignedPattern", std::int64_t{-1}},  // how 0xFFFFFFFFFFFFFFFF arrives
        {"widths", Array{0, 255, 256, 65535, 65536, std::int64_t{4294967295}, std::int64_t{4294967296}}},
        {"reals", Array{0.1, -2.5e-10, 1e300, 0.0}},
        {"flags", Array{true, false}},
        {"data", Data{0x00, 0xFF, 0x10, 0x80}},
        {"empty data", Data{}},
        {"text", Array{"", "ascii", "카카오톡", "emoji 😀 outside the BMP"}},
        {"empty", Dictionary{}},
        {"deep", deepest},
        {"shared", Array{"bundleIdentifier", "bundleIdentifier", std::int64_t{7}, std::int64_t{7}}},
        {"fifteenAndMore", Array(std::vector<Value>(40, Value("x")))},
    };
}

Value withDates(std::int64_t microseconds) {
    return Array{Date{microseconds}, Date{-microseconds}, Date{0}};
}

}  // namespace

TEST(PropertyListCodec, RoundTripKeepsEveryValueTypeAndKeyOrder) {
    for (Format format : {Format::binary, Format::xml}) {
        SCOPED_TRACE(format == Format::binary ? "binary" : "xml");
        const Value value = richValue();
        const Bytes bytes = write(value, format);
        EXPECT_EQ(detectFormat(bytes), format);
        const Value back = read(bytes);
        EXPECT_EQ(back, value);
        std::vector<std::string> keys;
        for (const auto& entry : *back.asDictionary()) keys.push_back(entry.first);
        EXPECT_EQ(keys.front(), "zeta");
        EXPECT_EQ(keys[1], "alpha");
    }
}

TEST(PropertyListCodec, BinaryDatesKeepMicrosecondsXmlDatesKeepSeconds) {
    // 2026-05-09T06:13:20.123457Z and friends: fractions that a double rounds badly.
    for (std::int64_t us : {std::int64_t{800000000123457}, std::int64_t{1}, std::int64_t{999999},
                            std::int64_t{300000000007919}, std::int64_t{-100250000}}) {
        SCOPED_TRACE(us);
        EXPECT_EQ(read(writeBinary(withDates(us))), withDates(us));
        const Value xml = read(writeXml(Array{Date{us}}));
        const std::int64_t floored = us / 1'000'000 * 1'000'000 - (us % 1'000'000 < 0 ? 1'000'000 : 0);
        EXPECT_EQ(xml, (Array{Date{floored}}));
    }
}

TEST(PropertyListCodec, UidSurvivesTheBinaryForm) {
    const Value value = Array{Uid{7}, Uid{70000}};
    EXPECT_EQ(read(writeBinary(value)), value);
}

// Our binary form must be what libplist, an independent reader, understands, and we must
// read what libplist writes.
TEST(PropertyListCodec, BinaryFormAgreesWithLibplist) {
    Dictionary value = *richValue().asDictionary();
    value.erase("deep");  // libplist's own recursion limit is not what this test is about
    const Bytes ours = writeBinary(value);

    plist_t theirs = nullptr;
    plist_from_bin(reinterpret_cast<const char*>(ours.data()), static_cast<std::uint32_t>(ours.size()), &theirs);
    ASSERT_NE(theirs, nullptr);
    char* xml = nullptr;
    std::uint32_t xmlLength = 0;
    plist_to_xml(theirs, &xml, &xmlLength);
    EXPECT_EQ(read(Bytes(xml, xml + xmlLength)), Value(value));
    plist_to_xml_free(xml);

    char* bin = nullptr;
    std::uint32_t binLength = 0;
    plist_to_bin(theirs, &bin, &binLength);
    EXPECT_EQ(read(Bytes(bin, bin + binLength)), Value(value));
    plist_to_bin_free(bin);
    plist_free(theirs);
}

TEST(PropertyListCodec, WriteRefusesWhatTheFormCannotHold) {
    EXPECT_THROW(writeBinary(Array{std::string("\xC3\x28")}), Error);  // not UTF-8
    Value deep = Array{};
    for (std::size_t i = 0; i < Limits::maxDepth + 1; ++i) deep = Array{deep};
    EXPECT_THROW(writeBinary(deep), Error);
    EXPECT_THROW(writeXml(deep), Error);
    EXPECT_THROW(writeXml(Array{Date{std::int64_t{1} << 62}}), Error);
}

// ---- Hostile and broken input -------------------------------------------------------

namespace {

// Assembles a binary property list from raw object encodings, so that tests can state
// the malformed structure they mean.
Bytes assemble(const std::vector<std::string>& objects, std::uint8_t refSize = 1, std::uint64_t root = 0,
               std::uint64_t objectCount = 0) {
    Bytes out = bytesOf("bplist00");
    std::vector<std::uint64_t> offsets;
    for (const std::string& object : objects) {
        offsets.push_back(out.size());
        out.insert(out.end(), object.begin(), object.end());
    }
    const std::uint64_t table = out.size();
    for (std::uint64_t offset : offsets) {
        for (int i = 7; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(offset >> (8 * i)));
    }
    out.insert(out.end(), 6, 0);
    out.push_back(8);
    out.push_back(refSize);
    for (std::uint64_t v : {objectCount ? objectCount : objects.size(), root, table}) {
        for (int i = 7; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    return out;
}

std::string ref32(std::uint32_t r) {
    return {static_cast<char>(r >> 24), static_cast<char>(r >> 16), static_cast<char>(r >> 8), static_cast<char>(r)};
}

Bytes chain(std::size_t length, bool twice) {
    std::vector<std::string> objects;
    for (std::uint32_t i = 0; i + 1 < length; ++i) {
        objects.push_back(std::string(twice ? "\xA2" : "\xA1") + ref32(i + 1) + (twice ? ref32(i + 1) : ""));
    }
    objects.push_back("\xA0");
    return assemble(objects, 4);
}

// One 64 KiB string referenced 100,000 times: 500 KB that would expand to 6.5 GB.
Bytes sharedStringBomb() {
    std::string array = "\xAF\x13" + ref32(0) + ref32(100000);
    for (int i = 0; i < 100000; ++i) array += ref32(1);
    std::string text = "\x5F\x12" + ref32(65536) + std::string(65536, 'x');
    return assemble({array, text}, 4);
}

std::string times(const std::string& unit, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) out += unit;
    return out;
}

const std::string xmlHead = "<?xml version=\"1.0\"?><plist version=\"1.0\">";

std::string deepXml(std::size_t depth) { return xmlHead + times("<array>", depth) + times("</array>", depth) + "</plist>"; }

struct BadInput {
    const char* name;
    Bytes bytes;
    const char* message;  // a part of the error text
};

}  // namespace

TEST(PropertyListCodec, RefusesBadInputWithATextSayingWhatIsWrong) {
    const Bytes valid = writeBinary(richValue());
    const std::vector<BadInput> cases = {
        {"empty", {}, "the data is empty"},
        {"plain text", bytesOf("hello, world"), "neither \"bplist00\" nor an XML tag"},
        {"other binary version", bytesOf("bplist15" + std::string(40, '\0')), "unsupported version \"bplist15\""},
        {"truncated binary", Bytes(valid.begin(), valid.begin() + valid.size() / 2), "binary property list"},
        {"header only", bytesOf("bplist00"), "too short"},
        {"bad offset size", [] { Bytes b = assemble({"\x08"}); b[b.size() - 26] = 9; return b; }(), "offset size 9"},
        {"root outside", assemble({"\x08"}, 1, 5), "root object 5"},
        {"count beyond the table", assemble({"\x08"}, 1, 0, 1000), "object count 1000"},
        {"reference to nothing", assemble({"\xA1\x07"}), "reference 7"},
        {"cycle", assemble({"\xA1\x00"}), "contains itself"},
        {"indirect cycle", assemble({"\xA1\x01", std::string("\xD1\x02\x00", 3), "\x51k"}), "contains itself"},
        {"absurd array count", assemble({std::string("\xAF\x13\x0F\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 10)}), "more than the data holds"},
        {"absurd string length", assemble({std::string("\x5F\x13\x7F\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 10)}), "runs past the end"},
        {"absurd unicode length", assemble({std::string("\x6F\x13\x7F\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 10)}), "runs past the end"},
        {"non-string key", assemble({"\xD1\x01\x01", "\x10\x05"}), "key that is not a string"},
        {"unknown marker", assemble({"\x70"}), "unsupported marker 0x70"},
        {"nan date", assemble({std::string("\x33\x7F\xF8\0\0\0\0\0\0", 9)}), "date out of range"},
        {"deep binary", chain(100000, false), "nested deeper than 512"},
        {"shared-object bomb", chain(60, true), "too many values"},
        {"shared-string bomb", sharedStringBomb(), "too much text and data"},
        {"xml garbage", bytesOf("<html><body>hello</body></html>"), "XML property list"},
        {"xml unclosed", bytesOf("<?xml version=\"1.0\"?><plist><dict><key>a</key>"), "XML property list"},
        {"deep xml", bytesOf(deepXml(100000)), "nested deeper than 512"},
        // Tags as libplist reads them: each of these once hid its depth from the count.
        {"deep xml, tab after the name", bytesOf(xmlHead + times("<dict\t>", 300000)), "nested deeper than 512"},
        {"deep xml, closes in comments", bytesOf(xmlHead + times("<array><!--</array>-->", 300000)), "nested deeper than 512"},
        {"deep xml, closes in quotes", bytesOf(xmlHead + times("<dict a=\"></dict>\">", 300000)), "nested deeper than 512"},
        {"deep xml, closes in an instruction", bytesOf(xmlHead + times("<array><?pi \"?></array>\" ?>", 300000)),
         "nested deeper than 512"},
        // libplist asserts (aborting the process) when such a string is read the usual way.
        {"xml string with a NUL", bytesOf(std::string("<plist><string>a\0b</string></plist>", 35)), "NUL character"},
    };
    for (const BadInput& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            read(c.bytes);
            ADD_FAILURE() << "read accepted it";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(PropertyListCodec, NestingUpToTheLimitIsRead) {
    EXPECT_NO_THROW(read(chain(Limits::maxDepth, false)));
    EXPECT_NO_THROW(read(bytesOf(deepXml(Limits::maxDepth))));
    // Empty containers add no depth; comments and CDATA hide what they hold.
    EXPECT_NO_THROW(read(bytesOf(xmlHead + "<array>" + times("<array/><dict />", 3000) + "</array></plist>")));
    EXPECT_NO_THROW(read(bytesOf(xmlHead + times("<array><!-- <array> --><string><![CDATA[<array>]]></string>", 500) +
                                 times("</array>", 500) + "</plist>")));
    // Sharing within the budget is fine: 2^12 leaves from 13 objects.
    EXPECT_NO_THROW(read(chain(13, true)));
}

// Random damage to valid documents must end in a value or an Error, never in a crash,
// a hang or another exception. Run under the sanitizer build for full effect.
TEST(PropertyListCodec, SurvivesRandomDamage) {
    Dictionary sample = *richValue().asDictionary();
    sample.erase("deep");
    const std::vector<Bytes> seeds = {writeBinary(sample), writeXml(sample)};
    std::mt19937 random(20261213);
    for (const Bytes& seed : seeds) {
        for (int round = 0; round < 1500; ++round) {
            Bytes damaged = seed;
            const int edits = 1 + static_cast<int>(random() % 4);
            for (int e = 0; e < edits; ++e) {
                const std::size_t at = random() % damaged.size();
                switch (random() % 3) {
                    case 0: damaged[at] = static_cast<std::uint8_t>(random()); break;
                    case 1: damaged.resize(std::max<std::size_t>(at, 1)); break;
                    default: damaged.insert(damaged.begin() + static_cast<std::ptrdiff_t>(at), static_cast<std::uint8_t>(random())); break;
                }
            }
            try {
                read(damaged);
            } catch (const Error&) {
            }
        }
    }
}

TEST(PropertyListBinaryWriter, StreamedValuesEqualTheTreeAndMisuseIsRefused) {
    BinaryWriter w;
    w.beginDictionary();
    w.key("b");
    w.value(Array{1, "x"});
    w.key("a");
    w.beginArray();
    w.value(Date{5});
    w.end();
    w.end();
    EXPECT_EQ(w.finish(), writeBinary(Dictionary{{"b", Array{1, "x"}}, {"a", Array{Date{5}}}}));

    const std::vector<std::pair<const char*, std::function<void(BinaryWriter&)>>> misuses = {
        {"key outside a dictionary", [](BinaryWriter& b) { b.beginArray(); b.key("k"); }},
        {"value without a key", [](BinaryWriter& b) { b.beginDictionary(); b.value(1); }},
        {"key without a value", [](BinaryWriter& b) { b.beginDictionary(); b.key("k"); b.end(); }},
        {"end without a container", [](BinaryWriter& b) { b.end(); }},
        {"finish with a container open", [](BinaryWriter& b) { b.beginArray(); b.finish(); }},
        {"finish with nothing", [](BinaryWriter& b) { b.finish(); }},
        {"two top-level values", [](BinaryWriter& b) { b.value(1); b.value(2); b.finish(); }},
    };
    for (const auto& [name, misuse] : misuses) {
        BinaryWriter b;
        EXPECT_THROW(misuse(b), Error) << name;
    }
}

namespace {

// A binary property list made by hand: `objects` encoded in order, object 0 the top.
Bytes craftedBinary(const std::vector<Bytes>& objects) {
    Bytes out = bytesOf("bplist00");
    std::vector<std::uint8_t> offsets;
    for (const Bytes& object : objects) {
        offsets.push_back(static_cast<std::uint8_t>(out.size()));
        out.insert(out.end(), object.begin(), object.end());
    }
    const std::size_t table = out.size();
    out.insert(out.end(), offsets.begin(), offsets.end());
    Bytes trailer(32, 0);
    trailer[6] = 1;  // offset size
    trailer[7] = 1;  // reference size
    trailer[15] = static_cast<std::uint8_t>(objects.size());
    trailer[31] = static_cast<std::uint8_t>(table);
    out.insert(out.end(), trailer.begin(), trailer.end());
    return out;
}

Bytes bigEndianBytes(std::uint64_t value, int width) {
    Bytes out;
    for (int i = width - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    return out;
}

Bytes joined(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

bool contains(const Bytes& haystack, const Bytes& needle) {
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

}  // namespace

TEST(PropertyListCodec, WhatWasReadIsWrittenBackUnchanged) {
    double oddSeconds = 800000000.1234567;  // not a whole number of microseconds
    std::uint64_t oddBits;
    std::memcpy(&oddBits, &oddSeconds, 8);
    const Bytes maxUnsigned = joined({{0x14}, bigEndianBytes(0, 8), bigEndianBytes(~std::uint64_t{0}, 8)});
    const Bytes twoTo63 = joined({{0x14}, bigEndianBytes(0, 8), bigEndianBytes(std::uint64_t{1} << 63, 8)});
    const Bytes minusOne16 = joined({{0x14}, bigEndianBytes(~std::uint64_t{0}, 8), bigEndianBytes(~std::uint64_t{0}, 8)});
    const Bytes date = joined({{0x33}, bigEndianBytes(oddBits, 8)});
    const Bytes loneHigh = joined({{0x62}, bigEndianBytes(0xD83D, 2), bigEndianBytes('A', 2)});
    const Bytes loneLow = joined({{0x61}, bigEndianBytes(0xDC00, 2)});
    const Bytes pair = joined({{0x62}, bigEndianBytes(0xD83D, 2), bigEndianBytes(0xDE00, 2)});
    const Bytes file = craftedBinary({{0xA7, 1, 2, 3, 4, 5, 6, 7}, maxUnsigned, twoTo63, minusOne16, date, loneHigh, loneLow, pair});

    const Value value = read(file);
    const Array& items = *value.asArray();
    EXPECT_EQ(items[0], Value(Unsigned{~std::uint64_t{0}}));
    EXPECT_EQ(items[1], Value(Unsigned{std::uint64_t{1} << 63}));
    EXPECT_EQ(items[2], Value(std::int64_t{-1}));  // a negative number in 16 bytes is just -1
    EXPECT_EQ(items[3].asDate()->microseconds, 800000000123457);
    EXPECT_EQ(items[6], Value("😀"));

    const Bytes written = writeBinary(value);
    EXPECT_EQ(read(written), value);
    for (const Bytes& object : {maxUnsigned, twoTo63, date, loneHigh, loneLow, pair}) {
        EXPECT_TRUE(contains(written, object)) << "an object changed on the way back";
    }
    // The UTF-16 string with an unpaired surrogate also survives a copy to UTF-8 text and back.
    EXPECT_EQ(writeBinary(Array{Value(*items[4].asString())}), writeBinary(Array{items[4]}));
}
