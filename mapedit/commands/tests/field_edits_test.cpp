#include "mapedit/commands/field_edits.h"
#include "mapedit/commands/tests/object_fixture.h"

#include <gtest/gtest.h>

#include <limits>

namespace qor::mapedit {
namespace {

using testing::object;
using testing::opOf;
using testing::put;

FieldValue intOf(std::int64_t i) {
    FieldValue v;
    v.i = i;
    return v;
}

FieldValue pointOf(double x, double y) {
    FieldValue v;
    v.f = x;
    v.g = y;
    return v;
}

TEST(SetFieldOnObjects, LabelsAndSkips) {
    MapDocument doc;
    put(doc, 1, object("Crate"), 1);
    put(doc, 2, object("Crate", map::xfer::Default{}, false), 2);
    const Edit one = setFieldOnObjects(doc, {1}, "header.team", intOf(3), {});
    EXPECT_EQ(one.label, "Set Team of Crate");
    EXPECT_EQ(opOf<ReplaceObjectsOp>(one)->objects[0].object.header.details->team, 3);

    // The second object has no details and so no team field.
    const Edit two = setFieldOnObjects(doc, {2, 1, 99}, "header.team", intOf(3), {});
    EXPECT_EQ(two.label, "Set Team on 3 objects");
    ASSERT_EQ(opOf<ReplaceObjectsOp>(two)->objects.size(), 1u);
    EXPECT_EQ(opOf<ReplaceObjectsOp>(two)->objects[0].id, 1u);

    EXPECT_EQ(setFieldOnObjects(doc, {1}, "header.team", intOf(0), {}), Edit{});
    for (const char* key : {"header.type", "header.extent", "header.details", "header.scriptId", "no.such"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(setFieldOnObjects(doc, {1, 2}, key, intOf(7), {}), Edit{});
    }
}

TEST(SetFieldOnObjects, FlagsTakeOnlyTheMaskedBits) {
    MapDocument doc;
    DocObject a = object("Crate");
    a.header.details->flags = 0x5;
    DocObject b = object("Crate");
    b.header.details->flags = 0x9;
    put(doc, 1, a, 1);
    put(doc, 2, b, 2);
    const Edit edit = setFieldOnObjects(doc, {1, 2}, "header.flags", intOf(0x2), {}, 0x6);
    const auto& objects = opOf<ReplaceObjectsOp>(edit)->objects;
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0].object.header.details->flags, 0x3u);
    EXPECT_EQ(objects[1].object.header.details->flags, 0xBu);
}

TEST(SetFieldOnObjects, AGlyphTurnsToItsTarget) {
    MapDocument doc;
    DocObject glyph = object("Glyph", map::xfer::Glyph{});
    glyph.header.x = 100;
    glyph.header.y = 100;
    put(doc, 1, glyph, 1);
    struct Case {
        double x, y;
        int facing;
    };
    for (const Case c : {Case{100, 300, 64}, Case{100, 10, 192}, Case{300, 100, 0}, Case{10, 100, 128}}) {
        const Edit edit = setFieldOnObjects(doc, {1}, "glyph.target", pointOf(c.x, c.y), {});
        EXPECT_EQ(std::get<map::xfer::Glyph>(opOf<ReplaceObjectsOp>(edit)->objects[0].object.xfer).direction, c.facing);
    }
    // A glyph standing at no number keeps its facing.
    doc.objects[1].header.x = std::numeric_limits<float>::quiet_NaN();
    std::get<map::xfer::Glyph>(doc.objects[1].xfer).direction = 17;
    const Edit edit = setFieldOnObjects(doc, {1}, "glyph.target", pointOf(300, 100), {});
    EXPECT_EQ(std::get<map::xfer::Glyph>(opOf<ReplaceObjectsOp>(edit)->objects[0].object.xfer).direction, 17);
}

TEST(BringUpToDate, NewestVersionsAndFreshMembers) {
    const things::ThingDb db = testing::objectThings();
    DocObject goblin = object("Goblin", map::xfer::Monster{}, true, 62);
    goblin.header.version = 62;
    goblin.header.details->onPickup.reset();
    goblin.header.details->decay.reset();
    const DocObject up = bringUpToDate(goblin, db);
    EXPECT_EQ(up.recordVersion, 64);
    EXPECT_EQ(up.header.version, 64);
    EXPECT_EQ(up.header.details->onPickup, map::ScriptHandler{});
    EXPECT_EQ(up.header.details->decay, 0u);

    DocObject crate = object("Crate", map::xfer::Default{}, false, 61);
    crate.header.version = 61;
    const DocObject c = bringUpToDate(crate, db);
    EXPECT_EQ(c.recordVersion, 61);
    EXPECT_EQ(c.header.version, 64);
    EXPECT_FALSE(c.header.details);

    const DocObject s = bringUpToDate(object("Sentry", map::xfer::Sentry{1.5f, 0, 0}), db);
    EXPECT_EQ(s.recordVersion, 61);
    EXPECT_EQ(std::get<map::xfer::Sentry>(s.xfer).current, 1.5f);

    map::xfer::MonsterGenerator gen;
    gen.mode = 4;
    EXPECT_EQ(std::get<map::xfer::MonsterGenerator>(bringUpToDate(object("Generator", gen, true, 62), db).xfer).mode,
              2u);
    EXPECT_EQ(std::get<map::xfer::MonsterGenerator>(bringUpToDate(object("Generator", gen, true, 63), db).xfer).mode,
              4u);
}

TEST(BringUpToDate, PartsTheNewVersionsNeedStartEmpty) {
    const things::ThingDb db = testing::objectThings();
    const DocObject wounded = bringUpToDate(object("Wounded", map::xfer::Monster{}, true, 62), db);
    EXPECT_EQ(std::get<map::xfer::Monster>(wounded.xfer).voice2, std::string());
    const DocObject orb = bringUpToDate(object("Orb", map::xfer::Weapon{}, true, 61), db);
    EXPECT_EQ(orb.recordVersion, 64);
    EXPECT_TRUE(std::get<map::xfer::Weapon>(orb.xfer).charges);
}

TEST(BringUpToDate, Refusals) {
    const things::ThingDb db = testing::objectThings();
    try {
        bringUpToDate(object("Crate", map::xfer::RawBytes{{1, 2}}, true, 50), db);
        FAIL();
    } catch (const FormatError& e) {
        EXPECT_STREQ(e.what(), "map editor: a record older than version 0x3C can't be brought up to date");
    }
    try {
        bringUpToDate(object("Nowhere"), db);
        FAIL();
    } catch (const FormatError& e) {
        EXPECT_STREQ(e.what(), "map editor: object type Nowhere is not in thing.bin");
    }
    // A record the writer refuses at the new versions.
    map::xfer::Monster shop;
    shop.shop.emplace();
    try {
        bringUpToDate(object("Goblin", shop, true, 62), db);
        FAIL();
    } catch (const FormatError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("map editor: the record can't be brought up to date: ", 0), 0u);
    }
}

} // namespace
} // namespace qor::mapedit
