// The object field lists: header fields, the treasure note, the generator's
// slot bytes, and every object of the fixture maps read through its list.

#include "mapedit/document/read_document.h"
#include "mapedit/fields/tests/field_test_support.h"
#include "qor/things/thing_db.h"
#include "testdata/fixture_game.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include <cmath>
#include <limits>

namespace qor::mapedit {
namespace {

using namespace testing;
namespace xf = map::xfer;

DocObject withDetails(std::uint16_t headerVersion) {
    DocObject o = objectOf(xf::Default{}, 60, true);
    o.header.version = headerVersion;
    if (headerVersion >= 63)
        o.header.details->onPickup.emplace();
    if (headerVersion >= 64)
        o.header.details->decay = 0;
    return o;
}

TEST(HeaderFields, ListFollowsTheDetailsAndTheirOptionalParts) {
    EXPECT_EQ(keysOf(objectFields(objectOf(xf::Default{}), {})),
              (std::vector<std::string>{"header.type", "header.position", "header.extent", "header.details",
                                        "header.scriptId"}));
    EXPECT_EQ(objectFields(withDetails(64), {}).size(), 11u);
    EXPECT_EQ(objectFields(withDetails(63), {}).size(), 10u);
    EXPECT_EQ(objectFields(withDetails(62), {}).size(), 9u);
    const auto fields = objectFields(withDetails(64), {});
    EXPECT_EQ(fields[0].applyAs, 1);
    EXPECT_EQ(fields[2].applyAs, 2);
    EXPECT_EQ(fields[3].applyAs, 3);
    EXPECT_TRUE(fields[4].runtime && fields[4].readOnly);
    EXPECT_EQ(fields[6].options.size(), 10u);
    EXPECT_EQ(fields[7].options.size(), 32u);
    EXPECT_EQ(fields[8].options.size(), 5u);
    for (const FieldDesc& f : fields)
        EXPECT_EQ(f.group, "Header");
}

TEST(HeaderFields, SettersClampCutAndKeepNaNsOut) {
    const DocObject base = withDetails(64);
    const auto at = [](const DocObject& o) { return std::pair{o.header.x, o.header.y}; };
    EXPECT_EQ(at(afterSet(base, "header.position", realValue(-10, 6000))), (std::pair{0.0f, 5887.0f}));
    DocObject placed = afterSet(base, "header.position", realValue(100, 200));
    EXPECT_EQ(at(afterSet(placed, "header.position", realValue(std::nan(""), 300))), (std::pair{100.0f, 300.0f}));
    EXPECT_EQ(at(afterSet(placed, "header.position", realValue(std::numeric_limits<double>::infinity(), -1e300))),
              (std::pair{5887.0f, 0.0f}));

    EXPECT_EQ(afterSet(base, "header.team", intValue(300)).header.details->team, 255);
    EXPECT_EQ(afterSet(base, "header.team", intValue(-1)).header.details->team, 0);
    EXPECT_EQ(afterSet(base, "header.flags", intValue(0x1FFFFFFFFLL)).header.details->flags, 0xFFFFFFFFu);
    const DocObject decayed = afterSet(base, "header.decay", intValue(-2147483648LL));
    EXPECT_EQ(static_cast<std::int32_t>(*decayed.header.details->decay), -2147483647);
    EXPECT_EQ(fieldOf(decayed, "header.decay").get(decayed).i, -2147483647);
    DocObject oldDefault = base;
    oldDefault.header.details->decay = 0xFFFFFFFBu;
    EXPECT_EQ(fieldOf(oldDefault, "header.decay").get(oldDefault).i, -5);

    EXPECT_EQ(afterSet(base, "header.scriptName", textValue(std::string(300, 's'))).header.details->scriptName.size(),
              255u);
    EXPECT_EQ(
        afterSet(base, "header.onPickup", textValue(std::string(2000, 'p'))).header.details->onPickup->name.size(),
        1023u);

    for (const char* key : {"header.type", "header.extent", "header.details", "header.scriptId"}) {
        FieldValue v = intValue(99);
        v.s = "Other";
        EXPECT_EQ(afterSet(base, key, v), base) << key;
    }
}

TEST(HeaderFields, DetailFieldsWithoutTheirPartReadEmptyAndWriteNothing) {
    // The list of an object with details, applied to one without.
    const auto fields = objectFields(withDetails(64), {});
    DocObject bare = objectOf(xf::Default{});
    const DocObject before = bare;
    for (std::size_t k = 5; k < fields.size(); ++k) {
        EXPECT_EQ(fields[k].get(bare), FieldValue{}) << fields[k].key;
        fields[k].set(bare, intValue(5));
    }
    EXPECT_EQ(bare, before);
    // Details without the handler and decay: their fields never add them.
    DocObject partial = withDetails(62);
    for (std::size_t k = 9; k < fields.size(); ++k)
        fields[k].set(partial, textValue("x"));
    EXPECT_FALSE(partial.header.details->onPickup);
    EXPECT_FALSE(partial.header.details->decay);
}

things::ThingDb treasureThings() {
    things::ThingDb db;
    auto add = [&](const char* name, std::vector<std::string> lines) {
        things::ThingType t;
        t.name = name;
        t.lines = std::move(lines);
        db.types.push_back(std::move(t));
    };
    add("Ruby_Bag", {"CLASS = TREASURE + PICKUP", "WORTH =  150 "});
    add("ruby", {"CLASS = TREASURE"});
    add("QuestGold", {"CLASS = TREASURE", "XFER = GoldXfer"});
    add("Emerald", {"CLASS = TREASURE"});
    db.buildIndex();
    return db;
}

TEST(TreasureNote, TypeNameOrClassBitsAndNeverGold) {
    const things::ThingDb db = treasureThings();
    const FieldContext withDb{&db};
    auto note = [](DocObject o, const FieldContext& c) -> std::string {
        for (const FieldDesc& f : objectFields(o, c))
            if (f.key == "treasure.gold") {
                EXPECT_TRUE(f.readOnly);
                return f.get(objectOf(xf::Default{})).s;
            }
        return "(none)";
    };
    auto typed = [](const char* name, map::XferRecord rec = xf::Default{}) {
        DocObject o = objectOf(std::move(rec));
        o.typeName = name;
        return o;
    };
    const std::string nothing = "None: worth nothing, a plain item to pick up";
    EXPECT_EQ(note(typed("Emerald"), {}), nothing);
    EXPECT_EQ(note(typed("Diamond"), withDb), nothing); // missing from the database: the name still counts
    EXPECT_EQ(note(typed("ruby"), {}), "(none)");
    EXPECT_EQ(note(typed("ruby"), withDb), nothing);
    EXPECT_EQ(note(typed("Ruby_Bag"), withDb), "None: a shop pays 150 gold for it");
    EXPECT_EQ(note(typed("QuestGold", xf::Gold{}), withDb), "(none)");
    EXPECT_EQ(note(typed("Ruby", xf::RawBytes{{1}}), {}), nothing);
    EXPECT_EQ(note(typed("Apple"), withDb), "(none)");
}

TEST(GeneratorSlots, GettersDefaultAndSettersGrowWithinTheGameLimit) {
    xf::MonsterGenerator gen;
    gen.rates = {4, 5};
    gen.limits = {1, 2};
    DocObject o = objectOf(gen);
    EXPECT_EQ(generatorSlotGetter(GeneratorSlotList::Limits, 3)(o).i, 255);
    EXPECT_EQ(generatorSlotGetter(GeneratorSlotList::Rates, 3)(o).i, 0);
    EXPECT_EQ(generatorSlotGetter(GeneratorSlotList::Rates, 1)(o).i, 5);

    generatorSlotSetter(GeneratorSlotList::Rates, 2)(o, intValue(300));
    generatorSlotSetter(GeneratorSlotList::Limits, 2)(o, intValue(-4));
    const auto& g = std::get<xf::MonsterGenerator>(o.xfer);
    EXPECT_EQ(g.rates, (std::vector<std::uint8_t>{4, 5, 255}));
    EXPECT_EQ(g.limits, (std::vector<std::uint8_t>{1, 2, 0}));

    xf::MonsterGenerator one;
    one.limits = {7};
    DocObject grown = objectOf(one);
    generatorSlotSetter(GeneratorSlotList::Limits, 2)(grown, intValue(3));
    EXPECT_EQ(std::get<xf::MonsterGenerator>(grown.xfer).limits, (std::vector<std::uint8_t>{7, 255, 3}));

    // Slots the generator cannot hold, and other kinds, are left alone.
    for (std::size_t slot : {std::size_t{3}, std::size_t{4}, std::size_t{1} << 40}) {
        const DocObject before = o;
        generatorSlotSetter(GeneratorSlotList::Rates, slot)(o, intValue(1));
        generatorSlotSetter(GeneratorSlotList::Limits, slot)(o, intValue(1));
        EXPECT_EQ(o, before) << slot;
    }
    DocObject gold = objectOf(xf::Gold{});
    const DocObject goldBefore = gold;
    generatorSlotSetter(GeneratorSlotList::Rates, 0)(gold, intValue(1));
    EXPECT_EQ(gold, goldBefore);
    EXPECT_EQ(generatorSlotGetter(GeneratorSlotList::Limits, 0)(gold), FieldValue{});
    // A generator of version 60 lists its ten own fields after the header.
    EXPECT_EQ(kindKeysOf(o).size(), 10u);
}

// The fixture game's maps: every object's list reads back what it holds,
// and writing each value read leaves the object as it was (or, for a
// number stored out of its range, in range and then stable).
TEST(ObjectFields, FixtureMapsReadAndWriteBackEveryField) {
    qor::testdata::TempFolder folder;
    qor::testdata::writeFixtureGame(folder.path());
    const things::ThingDb db = qor::testdata::fixtureThingDb();
    const StockKeys keys(qor::testdata::testKeyTable());
    for (const char* name : {"Estate", "War01a"}) {
        SCOPED_TRACE(name);
        const auto base = folder / "maps" / name / name;
        const MapDocument doc = loadDocument(base.string() + ".map", db, keys);
        ASSERT_FALSE(doc.objects.empty());
        std::size_t fieldCount = 0;
        for (const auto& [id, object] : doc.objects) {
            const auto fields = objectFields(object, FieldContext{&db});
            ASSERT_GE(fields.size(), 5u);
            for (const FieldDesc& f : fields) {
                DocObject copy = object;
                f.set(copy, f.get(object));
                // A stored number outside its field's range (a facing no
                // step names, a spell power of 0) comes back in range; it
                // must then stay put.
                const bool normalises = f.kind == FieldKind::Int || f.kind == FieldKind::Direction;
                if (normalises && !(copy == object)) {
                    DocObject again = copy;
                    f.set(again, f.get(copy));
                    EXPECT_EQ(again, copy) << object.typeName << " " << f.key;
                } else {
                    EXPECT_EQ(copy, object) << object.typeName << " " << f.key;
                }
                ++fieldCount;
            }
        }
        EXPECT_GE(fieldCount, doc.objects.size() * 5);
    }
}

} // namespace
} // namespace qor::mapedit
