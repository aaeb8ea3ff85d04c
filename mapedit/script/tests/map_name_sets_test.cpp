// The map's names as value sets: one entry per name after its prefix, the
// count and the prefixed forms in its description, waypoints and groups
// described by what they are, every set matched as map names.
#include "mapedit/script/map_name_sets.h"
#include "script_doc_fixture.h"
#include "testdata/thing_db_builder.h"

#include <gtest/gtest.h>

namespace qor::mapedit {
namespace {

using namespace scripttest;

struct Row {
    std::string name, detail;
    std::int32_t value = -1;
    std::vector<std::string> aliases;
    bool operator==(const Row&) const = default;
};

void PrintTo(const Row& r, std::ostream* os) {
    *os << r.name << " | " << r.detail << " | " << r.value << " | " << r.aliases.size() << " forms";
}

std::vector<Row> rows(const script::NameLists& sets, script::RefKind kind) {
    std::vector<Row> out;
    EXPECT_TRUE(sets[kind]);
    if (!sets[kind])
        return out;
    EXPECT_EQ(sets[kind]->kind, kind);
    EXPECT_EQ(sets[kind]->matchMode, script::MatchMode::qualified);
    for (const auto& e : sets[kind]->entries)
        out.push_back({e.name, e.detail, e.value, e.aliases});
    return out;
}

map::Group group(std::string name, std::uint8_t kind, std::size_t members) {
    map::Group g;
    g.name = std::move(name);
    g.kind = kind;
    if (kind == map::groupOfWalls)
        g.wallMembers.resize(members);
    else
        g.members.resize(members);
    return g;
}

map::Waypoint waypoint(std::uint32_t id, float x, float y, std::string name) {
    map::Waypoint w;
    w.id = id;
    w.x = x;
    w.y = y;
    w.name = std::move(name);
    return w;
}

TEST(AddMapNames, ObjectsEnterUnderTheNameAfterTheirPrefix) {
    MapDocument doc;
    doc.objects[1] = named("Grunt", 1, "Map1:Guard");
    doc.objects[2] = named("Ogre", 2, std::string("Guard\0\0", 7));
    doc.objects[3] = named("Grunt", 3, "Map2:Guard");
    doc.objects[4] = named("Grunt", 4, "Map1:Guard");
    doc.objects[5] = named("Grunt", 5, "Door:");               // nothing after the colon
    doc.objects[6] = named("Grunt", 6, "");                    // no name
    doc.objects[7] = object("Grunt", 7, map::xfer::Default{}); // no details
    doc.objects[8] = named("Crate", 8, "Caf\xE9:Box:Lid");
    doc.objects[9] = named("Crate", 9, "Lone");

    script::NameLists sets;
    addMapNames(sets, doc, nullptr);
    EXPECT_EQ(rows(sets, 12),
              (std::vector<Row>{
                  {"Box:Lid", "Crate; Caf\xC3\xA9:Box:Lid", -1, {"Caf\xE9:Box:Lid"}},
                  {"Guard", "Grunt (4 objects have this name); Map1:Guard...", -1, {"Map1:Guard", "Map2:Guard"}},
                  {"Lone", "Crate", -1, {}},
              }));

    // Two of one name under one prefix: the parenthesis, then the form.
    MapDocument pair;
    pair.objects[1] = named("Grunt", 1, "Map1:Guard");
    pair.objects[2] = named("Ogre", 2, "Guard");
    addMapNames(sets, pair, nullptr);
    EXPECT_EQ(rows(sets, 12),
              (std::vector<Row>{{"Guard", "Grunt (2 objects have this name); Map1:Guard", -1, {"Map1:Guard"}}}));
}

TEST(AddMapNames, ObjectsCarryTheirTypeIndexWhenTheThingsAreGiven) {
    testdata::ThingDbBuilder b;
    b.addType("Crate");
    b.addType("Grunt");
    const things::ThingDb things = b.parsed();
    MapDocument doc;
    doc.objects[1] = named("Grunt", 1, "Guard");
    doc.objects[2] = named("Mystery", 2, "Who");
    script::NameLists sets;
    addMapNames(sets, doc, &things);
    EXPECT_EQ(rows(sets, 12), (std::vector<Row>{{"Guard", "Grunt", 1, {}}, {"Who", "Mystery", -1, {}}}));
}

TEST(AddMapNames, WaypointsAndGroupsAreDescribedByWhatTheyHold) {
    MapDocument doc;
    doc.wayPoints.waypoints = {waypoint(4, 100.4f, 220.6f, "Gate"), waypoint(9, 0, 0, "Cellar:Gate"),
                               waypoint(11, 5, 5, "")};
    doc.groupData.groups = {group("Guards", 0, 3), group("Lone", 0, 1),   group("Path", 1, 1), group("Ring", 2, 3),
                            group("Teams", 3, 2),  group("Guards", 0, 1), group("Odd", 7, 0),  group("Caf\xE9", 2, 1)};
    script::NameLists sets;
    addMapNames(sets, doc, nullptr);
    EXPECT_EQ(rows(sets, 13), (std::vector<Row>{{"Gate",
                                                 "waypoint 4 at 100, 221 (2 waypoints have this name); "
                                                 "Cellar:Gate",
                                                 -1,
                                                 {"Cellar:Gate"}}}));
    EXPECT_EQ(rows(sets, 14), (std::vector<Row>{{"Guards", "3 objects (2 groups have this name)", -1, {}},
                                                {"Lone", "1 object", -1, {}},
                                                {"Odd", "0 objects", -1, {}},
                                                {"Teams", "2 groups", -1, {}}}));
    EXPECT_EQ(rows(sets, 15), (std::vector<Row>{{"Path", "1 waypoint", -1, {}}}));
    // The entry keeps the map's byte; only descriptions are UTF-8.
    EXPECT_EQ(rows(sets, 16), (std::vector<Row>{{"Caf\xE9", "1 wall", -1, {}}, {"Ring", "3 walls", -1, {}}}));
}

TEST(AddMapNames, ReplacesOnlyTheMapsSetsAndLooksPrefixedNamesUp) {
    script::NameLists sets;
    auto keep = std::make_shared<const script::ValueSet>(2, script::MatchMode::exact,
                                                         std::vector<script::ValueSet::Entry>{{"Crate", "", 0, {}}});
    sets[2] = keep;
    sets[13] = keep; // an old map's set goes
    MapDocument doc;
    doc.objects[1] = named("Grunt", 1, "Map1:Guard");
    addMapNames(sets, doc, nullptr);
    EXPECT_EQ(sets[2], keep);
    ASSERT_TRUE(sets[13]);
    EXPECT_TRUE(sets[13]->entries.empty());
    for (script::RefKind k = 0; k < 12; ++k) {
        if (k != 2) {
            EXPECT_FALSE(sets[k]) << int(k);
        }
    }

    const script::ValueSet& objects = *sets[12];
    EXPECT_NE(objects.find("Guard"), nullptr);
    EXPECT_NE(objects.find("Map1:Guard"), nullptr);
    EXPECT_EQ(objects.find("Map2:Guard"), nullptr);
    EXPECT_EQ(objects.find("guard"), nullptr); // letter case counts
}

} // namespace
} // namespace qor::mapedit
