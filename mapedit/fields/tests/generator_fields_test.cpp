// A monster generator's fields: which the record's version stores, their
// descriptions, the clamps and list growth of their setters, and the same
// lists for generators read from a written map.

#include "mapedit/fields/generator_fields.h"
#include "mapedit/document/read_document.h"
#include "mapedit/fields/tests/field_test_support.h"
#include "qor/map/xfer_monster_generator.h"
#include "qor/things/thing_db.h"
#include "testdata/map_builder.h"
#include "testdata/thing_db_builder.h"

namespace qor::mapedit {
namespace {

using namespace testing;
namespace xf = map::xfer;

std::vector<FieldDesc> listFor(std::uint16_t version) {
    std::vector<FieldDesc> out;
    generatorFields(out, version);
    return out;
}

const xf::MonsterGenerator& genOf(const DocObject& o) {
    return std::get<xf::MonsterGenerator>(o.xfer);
}

TEST(GeneratorFields, VersionDecidesTheList) {
    const std::vector<std::string> v61 = {"gen.onHurt", "gen.onDie", "gen.onCollide", "gen.onSpawn", "gen.alive",
                                          "gen.most",   "gen.last",  "gen.rate0",     "gen.rate1",   "gen.rate2"};
    const std::vector<std::string> v62 = {"gen.onHurt", "gen.onDie", "gen.onCollide", "gen.onSpawn", "gen.alive",
                                          "gen.most",   "gen.last",  "gen.rate0",     "gen.limit0",  "gen.rate1",
                                          "gen.limit1", "gen.rate2", "gen.limit2"};
    std::vector<std::string> v63 = v62;
    v63.insert(v63.begin() + 4, "gen.mode");
    for (const auto& [version, keys] : std::vector<std::pair<std::uint16_t, std::vector<std::string>>>{
             {0, v61}, {60, v61}, {61, v61}, {62, v62}, {63, v63}, {64, v63}, {65535, v63}})
        EXPECT_EQ(keysOf(listFor(version)), keys) << version;
}

TEST(GeneratorFields, DescriptionsInOrder) {
    struct Row {
        const char* key;
        const char* group;
        const char* label;
        FieldKind kind;
        double max;
        bool runtime;
        bool readOnly;
    };
    const Row rows[] = {
        {"gen.onHurt", "Generator", "Damaged", FieldKind::Handler, 1023, false, false},
        {"gen.onDie", "Generator", "Destroyed", FieldKind::Handler, 1023, false, false},
        {"gen.onCollide", "Generator", "Collided", FieldKind::Handler, 1023, false, false},
        {"gen.onSpawn", "Generator", "Spawned a monster", FieldKind::Handler, 1023, false, false},
        {"gen.mode", "Generator", "Spawns when", FieldKind::Flags, 4294967295.0, false, false},
        {"gen.alive", "Generator", "Alive now", FieldKind::Int, 255, true, true},
        {"gen.most", "Generator", "Most alive", FieldKind::Int, 255, false, false},
        {"gen.last", "Generator", "Last spawn frame", FieldKind::Int, 4294967295.0, true, false},
        {"gen.rate0", "Slots", "Spawn rate, variant 1", FieldKind::Enum, 255, false, false},
        {"gen.limit0", "Slots", "Limit, variant 1", FieldKind::Enum, 255, false, false},
        {"gen.rate1", "Slots", "Spawn rate, variant 2", FieldKind::Enum, 255, false, false},
        {"gen.limit1", "Slots", "Limit, variant 2", FieldKind::Enum, 255, false, false},
        {"gen.rate2", "Slots", "Spawn rate, variant 3", FieldKind::Enum, 255, false, false},
        {"gen.limit2", "Slots", "Limit, variant 3", FieldKind::Enum, 255, false, false},
    };
    const auto fields = listFor(63);
    ASSERT_EQ(fields.size(), std::size(rows));
    for (std::size_t k = 0; k < fields.size(); ++k) {
        const FieldDesc& f = fields[k];
        const Row& r = rows[k];
        SCOPED_TRACE(r.key);
        EXPECT_EQ(f.key, r.key);
        EXPECT_EQ(f.group, r.group);
        EXPECT_EQ(f.label, r.label);
        EXPECT_EQ(f.kind, r.kind);
        EXPECT_EQ(f.min, 0);
        EXPECT_EQ(f.max, r.max);
        EXPECT_EQ(f.runtime, r.runtime);
        EXPECT_EQ(f.readOnly, r.readOnly);
        EXPECT_EQ(f.applyAs, 0);
        EXPECT_EQ(f.list, -1);
        EXPECT_EQ(f.help.empty(), k < 4);
    }
    EXPECT_EQ(fields[4].help, "None ticked: it never spawns. The old editor's \"algorithm\" 0-3 (3 acts as 1).");
    EXPECT_EQ(fields[5].help, "How many of its monsters are alive (the game keeps count).");
    EXPECT_EQ(fields[6].help, "The most of its monsters alive at once (the limit below sets it on load).");
    EXPECT_EQ(fields[7].help, "The frame it last spawned (running state).");
    EXPECT_EQ(fields[12].help,
              "How often it spawns (gamedata's SpawnRate values; a quest's hardcore stages shorten it). The game uses "
              "slot 1 outside quests; a quest picks one of the three at random each time the map loads.");
    EXPECT_EQ(fields[13].help,
              "The most alive at once for this slot (gamedata's GeneratorMaxActiveCreatures: High, Normal, Low, "
              "Singular); another value keeps \"Most alive\".");

    EXPECT_EQ(fields[4].options,
              (std::vector<NamedValue>{
                  {2, "A player is near", "Any live player within 300 units (then the next bit is ignored)."},
                  {4, "A player can see it",
                   "A random player within a screen's distance with a clear line: the monster comes out toward "
                   "them."}}));
    const std::vector<NamedValue> rates = {
        {0, "High", ""}, {1, "Normal", ""}, {2, "Low", ""}, {3, "Very low", ""}, {4, "Very very low", ""}};
    const std::vector<NamedValue> limits = {
        {0, "High", ""}, {1, "Normal", ""}, {2, "Low", ""}, {3, "Singular", ""}, {255, "Keep \"Most alive\"", ""}};
    for (std::size_t k = 8; k < fields.size(); ++k)
        EXPECT_EQ(fields[k].options, k % 2 == 0 ? rates : limits) << fields[k].key;
    for (std::size_t k = 0; k < 8; ++k)
        EXPECT_EQ(fields[k].options.empty(), k != 4) << fields[k].key;
}

TEST(GeneratorFields, GettersAndSetters) {
    xf::MonsterGenerator gen;
    gen.onHurt.name = "hurt";
    gen.onSpawn.name = "spawned";
    gen.alive = 3;
    gen.most = 9;
    gen.lastSpawn = 4000000000u;
    gen.mode = 2;
    const DocObject o = objectOf(gen, 63);
    EXPECT_EQ(fieldOf(o, "gen.onHurt").get(o).s, "hurt");
    EXPECT_EQ(fieldOf(o, "gen.onDie").get(o).s, "");
    EXPECT_EQ(fieldOf(o, "gen.onSpawn").get(o).s, "spawned");
    EXPECT_EQ(fieldOf(o, "gen.alive").get(o).i, 3);
    EXPECT_EQ(fieldOf(o, "gen.most").get(o).i, 9);
    EXPECT_EQ(fieldOf(o, "gen.last").get(o).i, 4000000000LL);
    EXPECT_EQ(fieldOf(o, "gen.mode").get(o).i, 2);

    // Empty slot lists read their defaults and grow only up to the slot set.
    EXPECT_EQ(fieldOf(o, "gen.rate2").get(o).i, 0);
    EXPECT_EQ(genOf(afterSet(o, "gen.rate2", intValue(3))).rates, (std::vector<std::uint8_t>{0, 0, 3}));
    for (const char* key : {"gen.limit0", "gen.limit1", "gen.limit2"})
        EXPECT_EQ(fieldOf(o, key).get(o).i, 255) << key;
    EXPECT_EQ(genOf(afterSet(o, "gen.limit1", intValue(2))).limits, (std::vector<std::uint8_t>{255, 2}));
    EXPECT_EQ(genOf(afterSet(o, "gen.limit0", intValue(1LL << 40))).limits, (std::vector<std::uint8_t>{255}));

    EXPECT_EQ(genOf(afterSet(o, "gen.most", intValue(300))).most, 255);
    EXPECT_EQ(genOf(afterSet(o, "gen.most", intValue(-5))).most, 0);
    EXPECT_EQ(genOf(afterSet(o, "gen.last", intValue(-1))).lastSpawn, 0u);
    EXPECT_EQ(genOf(afterSet(o, "gen.last", intValue(1LL << 33))).lastSpawn, 4294967295u);
    EXPECT_EQ(genOf(afterSet(o, "gen.mode", intValue(6))).mode, 6u);
    EXPECT_EQ(genOf(afterSet(o, "gen.mode", intValue(7))).mode, 7u);
    EXPECT_EQ(genOf(afterSet(o, "gen.mode", intValue(0x100000004LL))).mode, 4u);

    const DocObject named = afterSet(o, "gen.onCollide", textValue(std::string(1500, 'h')));
    EXPECT_EQ(genOf(named).onCollide.name, std::string(1023, 'h'));
    EXPECT_EQ(genOf(named).onHurt.name, "hurt");
}

TEST(GeneratorFields, OtherKindsReadEmptyAndWriteNothing) {
    const auto fields = listFor(63);
    for (map::XferRecord rec : {map::XferRecord{xf::Default{}}, map::XferRecord{xf::Gold{}}}) {
        DocObject other = objectOf(rec, 63);
        const DocObject before = other;
        for (const FieldDesc& f : fields) {
            EXPECT_EQ(f.get(other), FieldValue{}) << f.key;
            FieldValue v = intValue(7);
            v.s = "name";
            f.set(other, v);
        }
        EXPECT_EQ(other, before);
    }
}

// Generators of three record versions written into a map and read back:
// the object lists carry the header fields, then each version's list.
TEST(GeneratorFields, ThroughObjectFieldsOfAReadMap) {
    qor::testdata::ThingDbBuilder b;
    b.addType("Spawner", {"CLASS = IMMOBILE", "XFER = MonsterGeneratorXfer"});
    const things::ThingDb db = b.parsed();
    qor::testdata::MapBuilder m;
    const std::uint16_t versions[] = {61, 62, 63};
    for (std::size_t k = 0; k < std::size(versions); ++k) {
        auto& obj = m.addObject("Spawner", static_cast<std::uint32_t>(k + 1), 100.0f + 23.0f * k, 100);
        obj.version = versions[k];
        xf::MonsterGenerator gen;
        gen.rates = {1, 2, 3};
        if (versions[k] > 61)
            gen.limits = {0, 3, 255};
        gen.mode = versions[k] > 62 ? 4 : 0;
        gen.onDie.name = "died";
        obj.data = qor::testdata::MapBuilder::kindData(gen, versions[k], 0, 0, obj);
    }
    const MapDocument doc = readDocument(m.build(), db);
    ASSERT_EQ(doc.objects.size(), 3u);
    std::vector<std::size_t> counts;
    for (const auto& [id, o] : doc.objects) {
        const auto fields = objectFields(o, FieldContext{&db});
        std::vector<FieldDesc> header;
        headerFields(o, header);
        ASSERT_GE(fields.size(), header.size());
        counts.push_back(fields.size() - header.size());
        EXPECT_EQ(fields[header.size()].key, "gen.onHurt");
        EXPECT_EQ(fieldOf(o, "gen.onDie").get(o).s, "died");
        EXPECT_EQ(fieldOf(o, "gen.rate2").get(o).i, 3);
        if (o.recordVersion > 61) {
            EXPECT_EQ(fieldOf(o, "gen.limit1").get(o).i, 3);
        }
        if (o.recordVersion > 62) {
            EXPECT_EQ(fieldOf(o, "gen.mode").get(o).i, 4);
        }
    }
    EXPECT_EQ(counts, (std::vector<std::size_t>{10, 13, 14}));
}

} // namespace
} // namespace qor::mapedit
