#include "qor/map/debug_data.h"
#include "qor/map/map_file.h"
#include "qor/map/script_data.h"
#include "qor/map/script_object.h"

#include "qor/core/byte_reader.h"
#include "qor/map/tests/section_bytes.h"

#include <gtest/gtest.h>

namespace qor::map {
namespace {

using qor::testing::ByteBuilder;
using qor::testing::Bytes;
using qor::testing::crcOfPuts;
using qor::testing::errorOf;
using qor::testing::foldedPut;
using qor::testing::joinPuts;
using qor::testing::repeatPuts;

TEST(ScriptObjectSection, KeepsTheScriptBytesAndPutsThemOneByOne) {
    ByteBuilder b;
    b.u16(7).u32(3).put(Bytes{0xDE, 0x00, 0xAD});
    ScriptObject s = readScriptObject(b.b);
    EXPECT_EQ(s.version, 7);
    EXPECT_EQ(s.bytes, (Bytes{0xDE, 0x00, 0xAD}));
    auto folded = foldedPut([&](ByteWriter& w) { putScriptObject(w, s); });
    EXPECT_EQ(folded.bytes, b.b);
    EXPECT_EQ(folded.crc, crcOfPuts(b.b, {2, 4, 1, 1, 1}));

    Bytes empty = ByteBuilder().u16(1).u32(0).b;
    EXPECT_TRUE(readScriptObject(empty).bytes.empty());
    EXPECT_EQ(writeScriptObject(readScriptObject(empty)), empty);

    EXPECT_EQ(errorOf([&] {
                  readScriptObject(ByteBuilder().u16(1).u32(4).put(Bytes{1, 2, 3}).b);
              }),
              "ScriptObject: unexpected end of data (need 4 bytes, have 3) at offset 6");
    EXPECT_EQ(errorOf([&] { readScriptObject(ByteBuilder().u16(1).u32(0xFFFFFFFF).b); }),
              "ScriptObject: unexpected end of data (need 4294967295 bytes, have 0) at offset 6");
    EXPECT_EQ(errorOf([&] { readScriptObject(ByteBuilder().u16(1).u32(0).u8(0).b); }),
              "ScriptObject: 1 unread trailing bytes at offset 6");
}

TEST(ScriptDataSection, StateIsTheRestOfTheSectionWhenFlagged) {
    struct Case {
        const char* what;
        Bytes bytes;
        std::uint8_t hasState;
        Bytes state;
    };
    const Case cases[] = {
        {"no state", {1, 0, 0}, 0, {}},
        {"odd state", {1, 0, 1, 9, 8, 7, 6, 5, 4, 3}, 1, {9, 8, 7, 6, 5, 4, 3}},
        {"any flag value", {2, 0, 0xFF, 0}, 0xFF, {0}},
        {"flagged but empty", {1, 0, 1}, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptData d = readScriptData(c.bytes);
        EXPECT_EQ(d.hasState, c.hasState);
        EXPECT_EQ(d.state, c.state);
        EXPECT_EQ(writeScriptData(d), c.bytes);
    }
    EXPECT_EQ(errorOf([&] { readScriptData(Bytes{1, 0, 0, 5}); }), "ScriptData: 1 unread trailing bytes at offset 3");
    EXPECT_EQ(errorOf([&] {
                  readScriptData(Bytes{1, 0});
              }),
              "ScriptData: unexpected end of data (need 1 bytes, have 0) at offset 2");
}

// The puts of a state follow the script host's layout when it fits, which is
// what the map CRC is computed over.
TEST(ScriptDataSection, PutsFollowTheScriptHostsLayoutWhenTheSizesAddUp) {
    auto section = [](const Bytes& state) { return ByteBuilder().u16(1).u8(1).put(state).b; };
    ByteBuilder twoGlobalsOneTimer;
    twoGlobalsOneTimer.u32(11).u32(22).u16(1).u32(5000).u32(1).u32(5100).u32(0).u32(0).u32(42).u32(0);
    ASSERT_EQ(twoGlobalsOneTimer.size(), 38u);
    ByteBuilder bare;
    bare.u16(1).u32(77).u32(0);
    // A global word that looks like the marker (1) but whose sizes do not
    // add up: the search goes on to the real marker after it.
    ByteBuilder markerLookalike;
    markerLookalike.u32(1).u16(1).u32(9).u32(0);
    ByteBuilder noFit;
    noFit.u16(2).u32(0).u32(0).u32(0);

    struct Case {
        const char* what;
        Bytes state;
        std::vector<std::size_t> puts;
    };
    const Case cases[] = {
        {"two globals and a timer", twoGlobalsOneTimer.b, joinPuts({{8, 2, 4, 4}, repeatPuts({4}, 5)})},
        {"no globals, no timers", bare.b, {0, 2, 4, 4}},
        {"global word equal to 1", markerLookalike.b, {4, 2, 4, 4}},
        {"nothing fits", noFit.b, {14}},
        {"too short to look at", Bytes(9, 1), {9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = section(c.state);
        ScriptData d = readScriptData(bytes);
        auto folded = foldedPut([&](ByteWriter& w) { putScriptData(w, d); });
        EXPECT_EQ(folded.bytes, bytes);
        EXPECT_EQ(folded.crc, crcOfPuts(bytes, joinPuts({{2, 1}, c.puts})));
    }
}

TEST(DebugStrings, LengthIncludesTheNulAndInnerNulsAreText) {
    struct Case {
        const char* what;
        Bytes bytes;
        std::string text; // or the error
        bool ok;
    };
    const Case cases[] = {
        {"abc", ByteBuilder().u32(4).put("abc").u8(0).b, "abc", true},
        {"empty text", ByteBuilder().u32(1).u8(0).b, "", true},
        {"inner NUL", ByteBuilder().u32(5).put(Bytes{0x61, 0x62, 0x00, 0x63, 0x00}).b, std::string("ab\0c", 4), true},
        {"length 0", ByteBuilder().u32(0).b, "test: bad debug string length at offset 4", false},
        {"length 0x80000000", ByteBuilder().u32(0x80000000u).b, "test: bad debug string length at offset 4", false},
        {"length -1", ByteBuilder().u32(0xFFFFFFFFu).b, "test: bad debug string length at offset 4", false},
        {"no NUL", ByteBuilder().u32(3).put("abc").b, "test: debug string is not NUL-terminated at offset 7", false},
        {"cut short", ByteBuilder().u32(3).put("ab").b,
         "test: unexpected end of data (need 3 bytes, have 2) at offset 4", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ByteReader r(c.bytes, "test");
        if (!c.ok) {
            EXPECT_EQ(errorOf([&] { readDebugString(r); }), c.text);
            continue;
        }
        EXPECT_EQ(readDebugString(r), c.text);
        EXPECT_TRUE(r.atEnd());
        auto folded = foldedPut([&](ByteWriter& w) { putDebugString(w, c.text); });
        EXPECT_EQ(folded.bytes, c.bytes);
        EXPECT_EQ(folded.crc, crcOfPuts(c.bytes, {4, c.text.size() + 1}));
    }
}

TEST(DebugDataSection, PairsRoundTripAndCountsAreNotTrusted) {
    ByteBuilder b;
    b.u16(3).u32(2);
    b.u32(4).put("key").u8(0).u32(6).put("value").u8(0);
    b.u32(1).u8(0).u32(1).u8(0);
    DebugData d = readDebugData(b.b);
    EXPECT_EQ(d.version, 3);
    ASSERT_EQ(d.pairs.size(), 2u);
    EXPECT_EQ(d.pairs[0], (std::pair<std::string, std::string>{"key", "value"}));
    EXPECT_EQ(d.pairs[1], (std::pair<std::string, std::string>{"", ""}));
    auto folded = foldedPut([&](ByteWriter& w) { putDebugData(w, d); });
    EXPECT_EQ(folded.bytes, b.b);
    EXPECT_EQ(folded.crc, crcOfPuts(b.b, {2, 4, 4, 4, 4, 6, 4, 1, 4, 1}));

    EXPECT_EQ(writeDebugData(DebugData{}), (Bytes{1, 0, 0, 0, 0, 0}));
    // A count far beyond the data fails where the data runs out.
    EXPECT_EQ(errorOf([&] { readDebugData(ByteBuilder().u16(1).u32(0xFFFFFFFF).u32(1).u8(0).b); }),
              "DebugData: unexpected end of data (need 4 bytes, have 0) at offset 11");
    EXPECT_EQ(errorOf([&] { readDebugData(ByteBuilder().u16(1).u32(1).u32(1).u8(0).u32(0).b); }),
              "DebugData: bad debug string length at offset 15");
    EXPECT_EQ(errorOf([&] { readDebugData(ByteBuilder().u16(1).u32(0).u8(0).b); }),
              "DebugData: 1 unread trailing bytes at offset 6");
}

TEST(DebugDataSection, AccessorReadsTheSectionOrNamesIt) {
    MapFile map;
    EXPECT_EQ(errorOf([&] { map.debugData(); }), "map has no DebugData section");
    DebugData d;
    d.pairs = {{"a", "b"}};
    map.sections.push_back({"DebugData", writeDebugData(d)});
    EXPECT_EQ(map.debugData(), d);
}

} // namespace
} // namespace qor::map
