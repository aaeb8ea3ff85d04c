// The fields a selection shares: which fields survive, whose value is shown,
// and which are marked mixed (bit by bit for flags).

#include "mapedit/fields/shared_fields.h"
#include "mapedit/fields/tests/field_test_support.h"
#include "qor/map/xfer_creatures.h"
#include "qor/map/xfer_monster_generator.h"
#include "testdata/thing_db_builder.h"

#include <cmath>
#include <map>

namespace qor::mapedit {
namespace {

using namespace testing;
namespace xf = map::xfer;

DocObject plain(std::uint32_t flags, std::uint32_t extent, float x) {
    DocObject o = objectOf(xf::Default{}, 60, true);
    o.header.details->flags = flags;
    o.header.extent = extent;
    o.header.x = x;
    return o;
}

MapDocument selectionDocument() {
    MapDocument doc;
    doc.objects[1] = plain(6, 1, 10);
    doc.objects[2] = plain(2, 2, 10);
    doc.objects[3] = plain(7, 1, 10);
    doc.objects[4] = objectOf(xf::Default{});
    doc.objects[4].header.extent = 1;
    doc.objects[4].header.x = 10;
    doc.objects[5] = objectOf(xf::MonsterGenerator{}, 63);
    doc.objects[6] = objectOf(xf::Monster{}, 60);
    doc.objects[7] = plain(6, 1, std::nanf(""));
    doc.objects[8] = plain(6, 1, std::nanf(""));
    return doc;
}

const std::vector<std::string> headerKeys = {"header.type", "header.position", "header.extent", "header.details",
                                             "header.scriptId"};

TEST(SharedFields, Selections) {
    const MapDocument doc = selectionDocument();
    const std::vector<std::string> all = keysOf(objectFields(doc.objects.at(1), {}));
    ASSERT_GT(all.size(), headerKeys.size());
    struct Mix {
        bool mixed;
        std::uint64_t bits;
        bool operator==(const Mix&) const = default;
    };
    struct Case {
        const char* what;
        std::vector<std::uint32_t> ids;
        std::vector<std::string> keys;
        std::map<std::string, Mix> mixed; // every other field agrees
    };
    const Case cases[] = {
        {"no ids", {}, {}, {}},
        {"first id missing", {99, 1, 2}, {}, {}},
        {"later ids missing", {1, 99, 98}, all, {}},
        {"one object", {1}, all, {}},
        {"generator and monster", {5, 6}, headerKeys, {}},
        {"a field one lacks", {1, 4}, headerKeys, {{"header.details", {true, 0}}}},
        {"flags 6 and 2, extents differ", {1, 2}, all, {{"header.flags", {true, 4}}, {"header.extent", {true, 0}}}},
        {"flags 6, 2 and 7", {1, 2, 3}, all, {{"header.flags", {true, 5}}, {"header.extent", {true, 0}}}},
        {"flags 6 and 7", {1, 3}, all, {{"header.flags", {true, 1}}}},
        {"NaN in both", {7, 8}, all, {{"header.position", {true, 0}}}},
        {"same id twice", {1, 1}, all, {}},
        {"same id twice, NaN", {7, 7}, all, {{"header.position", {true, 0}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto shared = sharedFields(doc, c.ids, {});
        std::vector<std::string> keys;
        std::map<std::string, Mix> mixed;
        for (const SharedField& s : shared) {
            keys.push_back(s.field.key);
            if (s.mixed || s.mixedBits != 0)
                mixed[s.field.key] = {s.mixed, s.mixedBits};
            // The first object's value, through the copied description.
            const DocObject& first = doc.objects.at(c.ids.front());
            const FieldValue again = s.field.get(first);
            if (!std::isnan(again.f)) {
                EXPECT_EQ(s.value, again) << s.field.key;
            }
        }
        EXPECT_EQ(keys, c.keys);
        EXPECT_EQ(mixed, c.mixed);
    }
}

TEST(SharedFields, ValuesAndDescriptionsAreTheFirstObjects) {
    MapDocument doc = selectionDocument();
    const auto shared = sharedFields(doc, {2, 1}, {});
    for (const SharedField& s : shared)
        if (s.field.key == "header.flags") {
            EXPECT_EQ(s.value.i, 2);
            EXPECT_EQ(s.mixedBits, 4u);
            EXPECT_EQ(s.field.options.size(), 32u);
            // The copied setter still writes any object.
            DocObject o = doc.objects.at(1);
            s.field.set(o, intValue(9));
            EXPECT_EQ(o.header.details->flags, 9u);
        }
    // A generator compared with another generator of fewer fields: its
    // version-only fields drop out, the rest compare by key.
    doc.objects[9] = objectOf(xf::MonsterGenerator{}, 61);
    std::get<xf::MonsterGenerator>(doc.objects[9].xfer).most = 4;
    std::vector<std::string> keys;
    for (const SharedField& s : sharedFields(doc, {5, 9}, {})) {
        keys.push_back(s.field.key);
        EXPECT_EQ(s.mixed, s.field.key == "gen.most") << s.field.key;
    }
    EXPECT_EQ(keysOf(objectFields(doc.objects.at(9), {})), keys);
}

// Each other object is read through its own field: the treasure note of a
// gem worth another amount differs, though the first note's getter would
// read the same text from any object.
TEST(SharedFields, OthersAreReadThroughTheirOwnFields) {
    qor::testdata::ThingDbBuilder b;
    b.addType("GemA", {"CLASS = TREASURE", "WORTH = 10"});
    b.addType("GemB", {"CLASS = TREASURE", "WORTH = 20"});
    const things::ThingDb db = b.parsed();
    MapDocument doc;
    for (std::uint32_t id : {1u, 2u, 3u}) {
        doc.objects[id] = objectOf(xf::Default{});
        doc.objects[id].typeName = id == 2 ? "GemB" : "GemA";
    }
    const FieldContext ctx{&db};
    auto note = [&](std::vector<std::uint32_t> ids) -> std::pair<std::string, bool> {
        for (const SharedField& s : sharedFields(doc, ids, ctx))
            if (s.field.key == "treasure.gold")
                return {s.value.s, s.mixed};
        return {"(none)", false};
    };
    EXPECT_EQ(note({1, 3}), (std::pair<std::string, bool>{"None: a shop pays 10 gold for it", false}));
    EXPECT_EQ(note({1, 2}), (std::pair<std::string, bool>{"None: a shop pays 10 gold for it", true}));
    EXPECT_EQ(note({2, 1, 3}), (std::pair<std::string, bool>{"None: a shop pays 20 gold for it", true}));
}

} // namespace
} // namespace qor::mapedit
