#include "qor/map/action_data.h"
#include "qor/map/ai_action_table.h"

#include "qor/core/byte_reader.h"
#include "qor/core/byte_writer.h"
#include "qor/core/crc32.h"
#include "qor/core/format_error.h"
#include "testdata/byte_builder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace qor::map::xfer {
namespace {

using testdata::ByteBuilder;
using testdata::Bytes;
using testdata::errorOf;
using Out = ByteBuilder;

// Floats as one run of bytes: a point is one 8-byte put.
Bytes floats(std::initializer_list<float> fs) {
    Bytes out;
    for (float f : fs) {
        std::uint32_t v;
        std::memcpy(&v, &f, 4);
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    return out;
}
Bytes pt(float x, float y) {
    return floats({x, y});
}

struct BodyShape {
    std::uint32_t points = 1;
    std::uint32_t waypoints = 2;
    std::uint8_t objects = 1;
    std::uint8_t scriptIds = 2;
    std::uint8_t stackTop = 0xFF;
    std::function<void(Out&)> entries = [](Out&) {};
};

// A body whose every value differs, in the layout of `version`.
void body(Out& o, std::uint16_t version, const BodyShape& s = {}) {
    o.u32(101).u32(102).u32(s.points);
    Bytes pts;
    for (std::uint32_t i = 0; i < s.points; ++i) {
        Bytes p = floats({1.0f + i, -1.0f - i});
        pts.insert(pts.end(), p.begin(), p.end());
    }
    o.put(pts);
    o.u32(103).put(pt(2, 3)).u32(104).u8(0xB1).u32(s.waypoints);
    for (std::uint32_t i = 0; i < s.waypoints; ++i)
        o.u32(500 + i);
    o.u32(105).put(pt(4, 5)).u32(106).put(pt(6, 7)).str8("Growl").put(pt(8, 9)).u32(107);
    o.u8(0xC1).u8(0xC2).u8(0xC3);
    if (version <= 2)
        o.u32(108);
    o.u32(109).put(pt(10, 11)).u32(110).u32(111).u32(112);
    o.u8(s.stackTop);
    s.entries(o);
    o.u8(s.objects);
    for (unsigned i = 0; i < s.objects; ++i)
        o.u32(700 + i);
    o.u32(113).u32(114).u32(115).u32(116).u8(0xD2).u8(0xD3).str8("note");
    if (version > 3) {
        // extra1 to extra7: 13 words; extra8; extra9 to extra11: 4 words.
        for (std::uint32_t v = 1; v <= 13; ++v)
            o.u32(0x1000 + v);
        o.u8(0xE8);
        for (std::uint32_t v = 14; v <= 17; ++v)
            o.u32(0x1000 + v);
        o.u8(s.scriptIds);
        for (unsigned i = 0; i < s.scriptIds; ++i)
            o.u32(900 + i);
    }
}

Bytes record(std::uint16_t version, const BodyShape& s = {}) {
    Out o;
    o.u16(version);
    if (version >= 2)
        o.u8(1);
    body(o, version, s);
    return o.b;
}

ActionData read(const Bytes& b) {
    ByteReader r(b, "MonsterXfer");
    ActionData d = readActionData(r);
    r.expectEnd();
    return d;
}

Bytes write(const ActionData& d) {
    ByteWriter w;
    putActionData(w, d);
    return w.bytes;
}

TEST(ActionData, AbsentBodyIsThreeBytesFromVersionTwo) {
    EXPECT_EQ(write(ActionData{}), (Bytes{4, 0, 0}));
    for (std::uint16_t v : {2, 3, 4}) {
        Bytes b = {static_cast<std::uint8_t>(v), 0, 0};
        ActionData d = read(b);
        EXPECT_FALSE(d.body);
        EXPECT_EQ(write(d), b);
    }
    // Versions 0 and 1 always carry a body.
    EXPECT_EQ(errorOf([] {
                  read({1, 0, 0});
              }),
              "MonsterXfer: unexpected end of data (need 4 bytes, have 1) at offset 2");
}

TEST(ActionData, EveryVersionRoundTripsItsOwnLayout) {
    const BodyShape withStack{1, 2, 1, 2, 1, [](Out& o) {
                                  o.str8("ACTION_ROAM").u8(2).u32(77).u8(0x0F).u32(5);
                                  o.str8("DEPENDENCY_TIME").u8(1).u32(30).u32(0);
                              }};
    for (std::uint16_t v = 0; v <= 4; ++v) {
        Bytes b = record(v, withStack);
        ActionData d = read(b);
        ASSERT_TRUE(d.body) << v;
        EXPECT_EQ(d.body->value8, v <= 2 ? 108u : 0u) << v;
        EXPECT_EQ(d.body->extra.has_value(), v == 4) << v;
        EXPECT_EQ(write(d), b) << v;
    }

    ActionData d = read(record(4, withStack));
    const auto& body = *d.body;
    EXPECT_EQ(body.points, (std::vector<ActionData::Point>{{1, -1}}));
    EXPECT_EQ(body.waypoints, (std::vector<std::uint32_t>{500, 501}));
    EXPECT_EQ(body.sound, "Growl");
    EXPECT_EQ(body.bytes1, (std::array<std::uint8_t, 3>{0xC1, 0xC2, 0xC3}));
    EXPECT_EQ(body.point5, (ActionData::Point{10, 11}));
    EXPECT_EQ(body.objects, (std::vector<std::uint32_t>{700}));
    EXPECT_EQ(body.text, "note");
    EXPECT_EQ(body.extra->extra8, 0xE8);
    EXPECT_EQ(body.extra->extra11, 0x1000u + 17);
    EXPECT_EQ(body.extra->extra10, (std::array<std::uint32_t, 2>{0x100F, 0x1010}));
    EXPECT_EQ(body.extra->scriptIds, (std::vector<std::uint32_t>{900, 901}));
    ASSERT_EQ(body.stack.size(), 2u);
    // ACTION_ROAM: a 4-byte waypoint and a 1-byte route mask.
    EXPECT_EQ(body.stack[0].arguments, (std::vector<ActionData::Argument>{{aiArgWaypoint, 77}, {aiArgByte, 0x0F}}));
    EXPECT_EQ(body.stack[0].flag, 5u);
}

TEST(ActionData, WriterFollowsThePutSplitOfTheMapCrc) {
    Out o;
    o.u16(4).u8(1);
    body(o, 4, {0, 1, 0, 1, 0, [](Out& x) { x.str8("ACTION_GUARD").u8(2).put(pt(1, 2)).u32(3).u32(0); }});
    ByteWriter w;
    w.crcOn = true;
    putActionData(w, read(o.b));
    ASSERT_EQ(w.bytes, o.b);
    EXPECT_EQ(w.crc, o.crc());
}

TEST(ActionData, StackEntriesTakeTheirArgumentSizesFromTheTable) {
    // ACTION_GUARD given one argument stores only its 8-byte point.
    BodyShape guard{0, 0, 0, 0, 0, [](Out& o) { o.str8("ACTION_GUARD").u8(1).put(pt(1.5f, 2.5f)).u32(9); }};
    ActionData d = read(record(3, guard));
    ASSERT_EQ(d.body->stack.at(0).arguments.size(), 1u);
    EXPECT_EQ(d.body->stack[0].arguments[0].type, aiArgPoint);
    EXPECT_EQ(d.body->stack[0].arguments[0].value, 0x402000003FC00000ull);

    // A second argument where the table has none is read as a point.
    BodyShape extraArg{0, 0, 0, 0, 0, [](Out& o) { o.str8("ACTION_IDLE").u8(2).u32(1).put(pt(0, 0)).u32(0); }};
    Bytes b = record(3, extraArg);
    ActionData e = read(b);
    EXPECT_EQ(e.body->stack[0].arguments[1].type, aiArgPoint);
    EXPECT_EQ(write(e), b);
}

TEST(ActionData, StackTopIsASignedIndex) {
    BodyShape empty80{0, 0, 0, 0, 0x80};
    ActionData d = read(record(3, empty80));
    EXPECT_TRUE(d.body->stack.empty());
    Bytes back = write(d);
    BodyShape emptyFF{0, 0, 0, 0, 0xFF};
    EXPECT_EQ(back, record(3, emptyFF));

    auto fullStack = [](std::uint8_t top, int n) {
        return BodyShape{0, 0, 0, 0, top, [n](Out& o) {
                             for (int i = 0; i < n; ++i)
                                 o.str8("ACTION_HUNT").u8(0).u32(i);
                         }};
    };
    Bytes full = record(3, fullStack(23, 24));
    EXPECT_EQ(read(full).body->stack.size(), 24u);
    EXPECT_EQ(write(read(full)), full);
    EXPECT_EQ(errorOf([&] { read(record(3, fullStack(24, 25))); }),
              "MonsterXfer: ActionData: action stack larger than the game's buffer at offset 106");
}

TEST(ActionData, ReadingRefusesWhatTheGameCannotHold) {
    auto entry = [](std::string name, std::uint8_t args) {
        return BodyShape{0, 0, 0, 0, 0, [=](Out& o) { o.str8(name).u8(args).u32(0).u32(0).u32(0); }};
    };
    struct Case {
        const char* what;
        Bytes bytes;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"version 5", {5, 0, 1}, "MonsterXfer: unsupported ActionData version at offset 2"},
        {"33 points", record(4, {33, 0}), "MonsterXfer: ActionData: list larger than the game's buffer at offset 15"},
        {"17 waypoints", record(4, {0, 17}),
         "MonsterXfer: ActionData waypoints: more entries than the game's buffer holds at offset 36"},
        {"17 objects", record(4, {0, 0, 17}),
         "MonsterXfer: ActionData list: more entries than the game's buffer holds at offset 107"},
        {"9 script ids", record(4, {0, 0, 0, 9}),
         "MonsterXfer: ActionData script ids: more entries than the game's buffer holds at offset 200"},
        {"name in another case", record(3, entry("action_hunt", 0)),
         "MonsterXfer: unknown AI action action_hunt at offset 118"},
        {"empty name", record(3, entry("", 0)), "MonsterXfer: unknown AI action  at offset 107"},
        {"three arguments", record(3, entry("ACTION_WAIT", 3)),
         "MonsterXfer: AI action with more than two arguments at offset 119"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(errorOf([&] { read(c.bytes); }), c.text) << c.what;
}

TEST(ActionData, WritingRefusesRecordsTheGameCouldNotRead) {
    auto withBody = [](std::uint16_t version) {
        ActionData d;
        d.version = version;
        d.present = 1;
        d.body.emplace();
        if (version > 3)
            d.body->extra.emplace();
        return d;
    };
    auto withEntry = [&](std::string name, std::vector<ActionData::Argument> args) {
        ActionData d = withBody(3);
        d.body->stack.push_back({std::move(name), std::move(args), 0});
        return d;
    };
    struct Case {
        const char* what;
        ActionData data;
        std::string text;
    };
    std::vector<Case> cases = {
        {"body flagged absent",
         [&] {
             auto d = withBody(4);
             d.present = 0;
             return d;
         }(),
         "ActionData: body present but flagged absent"},
        {"version 1 without body",
         [] {
             ActionData d;
             d.version = 1;
             return d;
         }(),
         "ActionData: missing body"},
        {"flagged without body",
         [] {
             ActionData d;
             d.present = 2;
             return d;
         }(),
         "ActionData: missing body"},
        {"extra in version 3",
         [&] {
             auto d = withBody(3);
             d.body->extra.emplace();
             return d;
         }(),
         "ActionData: fields don't match the version"},
        {"no extra in version 4",
         [&] {
             auto d = withBody(4);
             d.body->extra.reset();
             return d;
         }(),
         "ActionData: fields don't match the version"},
        {"25 entries",
         [&] {
             auto d = withBody(3);
             d.body->stack.resize(25, {"ACTION_HUNT", {}, 0});
             return d;
         }(),
         "ActionData: fields don't match the version"},
        {"unknown action", withEntry("ACTION_NAP", {}), "ActionData: unknown action or too many arguments"},
        {"nameless row", withEntry("", {}), "ActionData: unknown action or too many arguments"},
        {"three arguments", withEntry("ACTION_ESCORT", {{0, 0}, {1, 0}, {0, 0}}),
         "ActionData: unknown action or too many arguments"},
        {"object for a point", withEntry("ACTION_FACE_LOCATION", {{aiArgObject, 1}}),
         "ActionData: argument type doesn't match ACTION_FACE_LOCATION"},
        {"sound too long",
         [&] {
             auto d = withBody(3);
             d.body->sound = std::string(256, 's');
             return d;
         }(),
         "string too long for a u8 length: " + std::string(32, 's') + "..."},
        {"version 5",
         [&] {
             auto d = withBody(4);
             d.version = 5;
             return d;
         }(),
         "unsupported ActionData version"},
        {"33 points",
         [&] {
             auto d = withBody(4);
             d.body->points.resize(33);
             return d;
         }(),
         "ActionData: list larger than the game's buffer"},
        {"17 waypoints",
         [&] {
             auto d = withBody(4);
             d.body->waypoints.resize(17);
             return d;
         }(),
         "ActionData waypoints: more entries than the game's buffer holds"},
        {"9 script ids",
         [&] {
             auto d = withBody(4);
             d.body->extra->scriptIds.resize(9);
             return d;
         }(),
         "ActionData script ids: more entries than the game's buffer holds"},
        {"17 objects",
         [&] {
             auto d = withBody(4);
             d.body->objects.resize(17);
             return d;
         }(),
         "ActionData list: more entries than the game's buffer holds"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(errorOf([&] { write(c.data); }), c.text) << c.what;

    // The stack is checked before anything is written, so a creature record
    // that holds this action data is refused whole.
    ByteWriter refused;
    EXPECT_EQ(errorOf([&] {
                  putActionData(refused, withEntry("ACTION_FACE_OBJECT", {{aiArgPoint, 0}}));
              }),
              "ActionData: argument type doesn't match ACTION_FACE_OBJECT");
    EXPECT_TRUE(refused.bytes.empty());

    // What the reader takes, the writer writes: lists filled to the game's buffers.
    ActionData full = withBody(4);
    full.body->points.resize(32);
    full.body->waypoints.resize(16);
    full.body->objects.resize(16);
    full.body->extra->scriptIds.resize(8);
    EXPECT_EQ(write(full).size(), write(withBody(4)).size() + 32 * 8 + (16 + 16 + 8) * 4);
}

TEST(AiActionTable, NumbersNamesAndArgumentTypes) {
    EXPECT_EQ(aiActionTable.size(), 72u);
    EXPECT_EQ(findAiAction("ACTION_IDLE"), 0);
    EXPECT_EQ(findAiAction("ACTION_ROAM"), 10);
    EXPECT_EQ(findAiAction("ACTION_INVALID"), 38);
    EXPECT_EQ(findAiAction("DEPENDENCY_OR"), 40);
    EXPECT_EQ(findAiAction("DEPENDENCY_NOT_MOVED"), 71);
    EXPECT_EQ(findAiAction(""), std::nullopt);
    EXPECT_EQ(findAiAction("ACTION_IDLE "), std::nullopt);
    EXPECT_TRUE(aiActionTable[39].name.empty());
    EXPECT_EQ(aiActionTable[10].argumentTypes, (std::array<std::uint8_t, 2>{aiArgWaypoint, aiArgByte}));
    EXPECT_EQ(aiActionTable[4].argumentTypes, (std::array<std::uint8_t, 2>{aiArgPoint, aiArgNumber}));
    // Every name is unique, so the first match is the only one.
    for (std::size_t i = 0; i < aiActionTable.size(); ++i) {
        if (!aiActionTable[i].name.empty()) {
            EXPECT_EQ(findAiAction(aiActionTable[i].name), i);
        }
    }

    const std::uint8_t sizes[] = {8, 4, 4, 4, 4, 4, 4, 1, 0, 0};
    for (std::uint8_t t = 0; t < 10; ++t)
        EXPECT_EQ(aiArgumentSize(t), sizes[t]) << int(t);
}

} // namespace
} // namespace qor::map::xfer
