// The compact snapshot: one edit from the base to the working copy, which
// the host checks on a copy of the base before it sends it.
#include "mapedit/session/compact_snapshot.h"
#include "client_fixture.h"
#include "mapedit/edits/apply_edit.h"
#include "mapedit/edits/edit_codec.h"
#include "mapedit/session/change_tracking.h"
#include "remap_fixture.h"

#include <functional>
#include <random>

namespace {

using namespace qor::mapedit;
using namespace qor::mapedit::testing;
namespace map = qor::map;

// The host's check: applied to a copy of the base with the working copy's
// three counters, the snapshot gives the working copy.
bool checks(const MapDocument& base, const MapDocument& working, const Edit& snapshot) {
    MapDocument copy = base;
    apply(copy, snapshot);
    copy.nextObjectId = working.nextObjectId;
    copy.nextPolygonId = working.nextPolygonId;
    copy.nextGroupId = working.nextGroupId;
    return sameDocument(copy, working, fixtureThings());
}

template <class T>
const T* find(const Edit& e) {
    for (const Op& op : e.ops)
        if (const auto* t = std::get_if<T>(&op))
            return t;
    return nullptr;
}

// An object that can carry items: one with header details.
DocObject chest(float x, float y, std::uint32_t extent) {
    DocObject o = barrel(x, y, extent);
    o.typeName = "Chest";
    o.header.detailsFlag = 1;
    o.header.details = map::ObjectDetails{};
    o.header.details->onPickup = map::ScriptHandler{};
    o.header.details->decay = 0;
    return o;
}

DocObject item(std::uint32_t carrier) {
    DocObject o = barrel(0, 0);
    o.carrier = carrier;
    return o;
}

TEST(CompactSnapshot, EqualDocumentsGiveTheSectionListAlone) {
    const MapDocument& doc = estate();
    const auto s = compactSnapshot(doc, doc);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->label, "Snapshot");
    EXPECT_EQ(s->ops, (std::vector<Op>{SectionsOp{doc.sections}}));
}

TEST(CompactSnapshot, ObjectsOwnersFirstMovesReplacedRemovalsOfOwnersAlone) {
    const MapDocument base = fiveBarrels();
    MapDocument working = base;
    working.objects.emplace(60, chest(5, 5, 60));
    working.objects.emplace(50, item(60));        // its key, a lower id
    working.objects.at(42).header.x = 1;          // moved
    working.objects.emplace(70, chest(9, 9, 70)); // an owner the base had...
    working.objects.emplace(71, item(70));
    working.objects.erase(70); // ...gone with its item
    working.objects.erase(71);
    working.objects.erase(44);
    const MapDocument ownedBase = [&] {
        MapDocument b = base;
        b.objects.emplace(70, chest(9, 9, 70));
        b.objects.emplace(71, item(70));
        return b;
    }();
    const auto s = compactSnapshot(ownedBase, working);
    ASSERT_TRUE(s);
    ASSERT_TRUE(find<AddObjectsOp>(*s));
    EXPECT_EQ(find<AddObjectsOp>(*s)->objects[0].id, 60u);
    EXPECT_EQ(find<AddObjectsOp>(*s)->objects[1].id, 50u);
    ASSERT_TRUE(find<ReplaceObjectsOp>(*s));
    EXPECT_EQ(find<ReplaceObjectsOp>(*s)->objects, (std::vector<ObjectEntry>{{42, working.objects.at(42)}}));
    EXPECT_FALSE(find<MoveObjectsOp>(*s));
    EXPECT_EQ(find<RemoveObjectsOp>(*s)->ids, (std::vector<std::uint32_t>{44, 70}));
    EXPECT_TRUE(checks(ownedBase, working, *s));

    // A removed object whose owner neither document has: no snapshot.
    MapDocument orphaned = base;
    orphaned.objects.emplace(80, item(99));
    EXPECT_FALSE(compactSnapshot(orphaned, base));
}

TEST(CompactSnapshot, DeepNewObjectsStopCountingAt64) {
    const MapDocument base = fiveBarrels();
    MapDocument working = base;
    // 200 on the map, 199 in it, and so on 70 links down to 130.
    working.objects.emplace(200, barrel(1, 1, 200));
    for (std::uint32_t id = 199; id >= 130; --id)
        working.objects.emplace(id, item(id + 1));
    const auto s = compactSnapshot(base, working);
    ASSERT_TRUE(s);
    const auto& added = find<AddObjectsOp>(*s)->objects;
    ASSERT_EQ(added.size(), 71u);
    EXPECT_EQ(added[0].id, 200u);
    EXPECT_EQ(added[63].id, 137u); // depth 63
    // Depth 64 and deeper: in id order.
    std::vector<std::uint32_t> deepest;
    for (std::size_t i = 64; i < added.size(); ++i)
        deepest.push_back(added[i].id);
    EXPECT_EQ(deepest, (std::vector<std::uint32_t>{130, 131, 132, 133, 134, 135, 136}));
}

TEST(CompactSnapshot, WaypointsGoAsRemovalsThenTheWholeList) {
    MapDocument base = fiveBarrels();
    base.wayPoints.waypoints = {waypoint(1), waypoint(2)};
    MapDocument working = base;
    working.wayPoints.waypoints = {waypoint(2), waypoint(3, {2})};
    const auto s = compactSnapshot(base, working);
    ASSERT_TRUE(s && find<WaypointsOp>(*s));
    EXPECT_EQ(find<WaypointsOp>(*s)->changes,
              (std::vector<WaypointChange>{
                  {1, std::nullopt, -1, false}, {2, waypoint(2), 0, false}, {3, waypoint(3, {2}), 1, false}}));
    EXPECT_TRUE(checks(base, working, *s));
}

map::Wall wallAt(std::uint8_t x, std::uint8_t y, std::uint8_t facing = 0) {
    return map::Wall{x, y, facing, 0, 0, 100, 0};
}

MapDocument wallsBase() {
    MapDocument doc = fiveBarrels();
    doc.walls.clear();
    doc.secretWalls.walls.clear();
    doc.destructableWalls.walls.clear();
    doc.windowWalls.walls.clear();
    for (std::uint8_t x = 10; x < 14; ++x)
        doc.walls[Cell{x, 10}] = wallAt(x, 10);
    doc.destructableWalls.walls = {{12, 10}, {11, 10}};
    doc.useSection("DestructableWalls");
    return doc;
}

TEST(CompactSnapshot, WallChangesKeepTheListsInTheWorkingCopysOrder) {
    const MapDocument base = wallsBase();
    // The lists equal: one entry at the cell's own positions.
    MapDocument bytes = base;
    bytes.walls[Cell{11, 10}].facing = 1;
    auto s = compactSnapshot(base, bytes);
    ASSERT_TRUE(s);
    ASSERT_TRUE(find<WallsOp>(*s));
    ASSERT_EQ(find<WallsOp>(*s)->changes.size(), 1u);
    EXPECT_EQ(find<WallsOp>(*s)->changes[0].destructableIndex, 1);
    EXPECT_EQ(find<WallsOp>(*s)->changes[0].secretIndex, -1);
    EXPECT_TRUE(checks(base, bytes, *s));

    // A secret record added: the lists differ, cleared and placed again.
    MapDocument secret = base;
    map::SecretWall record;
    record.x = 13;
    record.y = 10;
    record.wait = 3;
    secret.secretWalls.walls.push_back(record);
    secret.useSection("SecretWalls");
    s = compactSnapshot(base, secret);
    ASSERT_TRUE(s);
    const auto& changes = find<WallsOp>(*s)->changes;
    ASSERT_EQ(changes.size(), 6u); // three cleared, three placed
    EXPECT_FALSE(changes[0].state);
    EXPECT_EQ(changes[0].cell, (Cell{11, 10}));
    EXPECT_EQ(changes[3].cell, (Cell{11, 10}));
    EXPECT_EQ(changes[3].destructableIndex, 0); // before it: 12, not placed yet
    EXPECT_EQ(changes[4].destructableIndex, 0); // 12 goes in front of 11
    EXPECT_EQ(changes[5].secretIndex, 0);
    EXPECT_TRUE(checks(base, secret, *s));

    // Two cells trade places in the list and nothing else changes.
    MapDocument swapped = base;
    std::swap(swapped.destructableWalls.walls[0], swapped.destructableWalls.walls[1]);
    s = compactSnapshot(base, swapped);
    ASSERT_TRUE(s && find<WallsOp>(*s));
    EXPECT_EQ(find<WallsOp>(*s)->changes.size(), 4u);
    EXPECT_TRUE(checks(base, swapped, *s));
}

// A map may name a cell in a list more than once. Whatever else differs,
// the snapshot gives the member every entry of such a cell, records and
// order included, also once it has gone through the op format.
TEST(CompactSnapshot, ACellsEveryEntryOfEveryListGoesOver) {
    const auto record = [](std::uint32_t x, std::uint32_t wait, std::uint8_t state) {
        map::SecretWall s;
        s.x = x;
        s.y = 10;
        s.wait = wait;
        s.state = state;
        return s;
    };
    MapDocument base = wallsBase();
    // Cell (11, 10): two secret records unlike each other, two breakable
    // entries and two window entries, among the other cells' entries.
    base.secretWalls.walls = {record(10, 1, 0), record(11, 2, 1), record(12, 3, 0), record(11, 4, 2)};
    base.destructableWalls.walls = {{11, 10}, {12, 10}, {11, 10}};
    base.windowWalls.walls = {{13, 10}, {11, 10}, {11, 10}};
    base.useSection("SecretWalls");
    base.useSection("WindowWalls");

    struct Case {
        const char* what;
        std::function<void(MapDocument&)> change;
    };
    const Case cases[] = {
        {"the lists alike, the cell's wall bytes changed",
         [](MapDocument& d) {
             d.walls[Cell{11, 10}].facing = 1;
         }},
        {"another cell's record added", [&](MapDocument& d) { d.secretWalls.walls.push_back(record(13, 5, 0)); }},
        {"the cell's second record changed", [](MapDocument& d) { d.secretWalls.walls[3].wait = 40; }},
        {"a third record for the cell, in front",
         [&](MapDocument& d) { d.secretWalls.walls.insert(d.secretWalls.walls.begin(), record(11, 6, 0)); }},
        {"a third breakable entry last, the wall bytes changed",
         [](MapDocument& d) {
             d.destructableWalls.walls.push_back({11, 10});
             d.walls[Cell{11, 10}].material = 7;
         }},
        {"another cell's wall gone with its record",
         [](MapDocument& d) {
             d.walls.erase(Cell{12, 10});
             std::erase_if(d.secretWalls.walls, [](const map::SecretWall& s) { return s.x == 12; });
             std::erase(d.destructableWalls.walls, map::WallCell{12, 10});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MapDocument working = base;
        c.change(working);
        const auto s = compactSnapshot(base, working);
        ASSERT_TRUE(s);
        const std::vector<std::uint8_t> bytes = encodeEdit(*s, fixtureThings());
        const Edit carried = decodeEdit(bytes.data(), bytes.size(), fixtureThings());
        EXPECT_TRUE(carried == *s);
        MapDocument member = base;
        apply(member, carried);
        EXPECT_EQ(member.secretWalls.walls, working.secretWalls.walls);
        EXPECT_EQ(member.destructableWalls.walls, working.destructableWalls.walls);
        EXPECT_EQ(member.windowWalls.walls, working.windowWalls.walls);
        EXPECT_TRUE(checks(base, working, *s));
    }
    // The other way: a base with one record, a working copy with two.
    MapDocument plain = wallsBase();
    plain.secretWalls.walls = {record(11, 2, 1)};
    plain.useSection("SecretWalls");
    MapDocument two = plain;
    two.secretWalls.walls.push_back(record(11, 9, 3));
    const auto s = compactSnapshot(plain, two);
    ASSERT_TRUE(s);
    EXPECT_TRUE(checks(plain, two, *s));
}

TEST(CompactSnapshot, ListsWithoutTheirKeysGiveNoneAndScriptTextsGoAway) {
    MapDocument base = fiveBarrels();
    MapDocument three = base;
    three.polygons.polygons.assign(3, Polygon{});
    three.polygonIds = {1, 2};
    EXPECT_FALSE(compactSnapshot(base, three));
    three.polygonIds = {1, 2, 3};
    ASSERT_TRUE(compactSnapshot(base, three));
    EXPECT_TRUE(find<PolygonsOp>(*compactSnapshot(base, three)));
    EXPECT_FALSE(find<PolygonsOp>(*compactSnapshot(base, three))->base);

    MapDocument groups = base;
    groups.groupData.groups.push_back(group(0, 1, {}));
    EXPECT_FALSE(compactSnapshot(base, groups));

    base.scriptSource = "function main() end";
    MapDocument none = base;
    none.scriptSource.reset();
    const auto s = compactSnapshot(base, none);
    ASSERT_TRUE(s && find<ScriptSourceOp>(*s));
    EXPECT_FALSE(find<ScriptSourceOp>(*s)->source);
    EXPECT_TRUE(checks(base, none, *s));
}

// Random edits of every kind on Estate, each through apply as the editor
// makes them; after each run the checked snapshot gives the working copy.
class EveryKind {
public:
    explicit EveryKind(std::uint32_t seed) : rng_(seed) {}

    Edit edit(const MapDocument& doc) {
        switch (below(14)) {
            case 0:
                return {"Walls", {walls()}};
            case 1: {
                TilesOp o;
                const auto y = static_cast<std::int16_t>(40 + below(8));
                const auto x = static_cast<std::int16_t>(40 + below(4) * 2 + (y % 2));
                std::optional<map::FloorTile> t;
                if (below(3) != 0) {
                    t.emplace();
                    t->tile = static_cast<std::uint8_t>(below(2));
                    if (below(2) == 0)
                        t->edges.push_back({1, 0, 2, 3});
                }
                o.changes.push_back({x, y, t});
                return {"Floor", {o}};
            }
            case 2: {
                AddObjectsOp o;
                const std::uint32_t id = doc.nextObjectId;
                o.objects.push_back({id, chest(static_cast<float>(below(3000)), 50, doc.nextExtent())});
                if (below(2) == 0) {
                    DocObject carried = barrel(0, 0);
                    carried.carrier = id;
                    o.objects.push_back({id + 1, carried});
                }
                return {"Place", {o}};
            }
            case 3:
                if (const auto id = pick(doc))
                    return {"Delete", {RemoveObjectsOp{{*id}}}};
                return {"Nothing", {}};
            case 4:
                if (const auto id = pick(doc)) {
                    DocObject o = doc.objects.at(*id);
                    o.header.extent = doc.nextExtent();
                    return {"Extent", {ReplaceObjectsOp{{{*id, o}}}}};
                }
                return {"Nothing", {}};
            case 5:
                if (const auto id = pick(doc))
                    return {"Move", {MoveObjectsOp{{{*id, static_cast<float>(below(3000)), 7}}}}};
                return {"Nothing", {}};
            case 6: {
                WaypointsOp o;
                const auto id = static_cast<std::uint32_t>(1 + below(6));
                if (below(3) != 0)
                    o.changes.push_back(
                        {id, waypoint(id, {static_cast<std::uint32_t>(1 + below(6))}), below(2) == 0 ? 0 : -1, false});
                else
                    o.changes.push_back({id, std::nullopt, -1, false});
                return {"Waypoints", {o}};
            }
            case 7: {
                map::MapInfo info = doc.info;
                info.maxPlayers = static_cast<std::uint8_t>(2 + below(14));
                return {"Info", {MapInfoOp{info}}};
            }
            case 8: {
                map::AmbientData a = doc.ambientData;
                a.red = static_cast<std::uint32_t>(below(256));
                map::MapIntro intro = doc.mapIntro;
                intro.text = std::to_string(below(100));
                map::DebugData debug = doc.debugData;
                debug.pairs.emplace_back("k", std::to_string(below(9)));
                return {"Sections", {AmbientOp{a}, MapIntroOp{intro}, DebugDataOp{debug}}};
            }
            case 9: {
                PolygonsOp o{doc.polygons.version, doc.polygons.points, doc.polygons.polygons, doc.polygonIds, {}, {}};
                if (o.polygons.empty() || below(2) == 0) {
                    const auto p = static_cast<std::uint32_t>(100 + below(50));
                    o.points.push_back({p, static_cast<float>(below(99)), 3});
                    Polygon polygon;
                    polygon.name = "area";
                    polygon.corners = {p};
                    o.polygons.push_back(polygon);
                    o.ids.push_back(doc.nextPolygonId);
                } else {
                    o.polygons.erase(o.polygons.begin());
                    o.ids.erase(o.ids.begin());
                }
                return {"Polygons", {o}};
            }
            case 10: {
                GroupsOp o{doc.groupData.version, doc.groupData.groups, doc.groupIds, {}, {}};
                if (o.groups.empty() || below(2) == 0) {
                    o.groups.push_back(group(static_cast<std::uint8_t>(below(2)), static_cast<std::uint32_t>(below(9)),
                                             {static_cast<std::uint32_t>(below(9))}));
                    o.ids.push_back(doc.nextGroupId);
                } else {
                    std::reverse(o.groups.begin(), o.groups.end());
                    std::reverse(o.ids.begin(), o.ids.end());
                }
                return {"Groups", {o}};
            }
            case 11: {
                map::ScriptObject s;
                s.bytes.assign(static_cast<std::size_t>(below(5)), 7);
                return {"Script", {ScriptObjectOp{s}}};
            }
            case 12: {
                std::vector<std::string> names = doc.sections;
                if (names.size() > 3 && below(2) == 0)
                    names.erase(names.begin() + below(static_cast<int>(names.size())));
                return {"Sections", {SectionsOp{names}}};
            }
            default:
                return {"Source",
                        {ScriptSourceOp{below(3) == 0 ? std::nullopt
                                                      : std::optional<std::string>(std::to_string(below(9)))}}};
        }
    }

private:
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

    std::optional<std::uint32_t> pick(const MapDocument& doc) {
        if (doc.objects.empty())
            return std::nullopt;
        auto it = doc.objects.begin();
        std::advance(it, below(static_cast<int>(doc.objects.size())));
        return it->first;
    }

    WallsOp walls() {
        WallsOp o;
        for (int i = 0, n = 1 + below(3); i < n; ++i) {
            WallChange c;
            c.cell = {static_cast<std::uint8_t>(20 + below(5)), static_cast<std::uint8_t>(20 + below(5))};
            if (below(4) != 0) {
                WallState& s = c.state.emplace();
                s.wall = wallAt(c.cell.x, c.cell.y, static_cast<std::uint8_t>(below(3)));
                s.hasSecret = below(3) == 0;
                s.secret.wait = static_cast<std::uint32_t>(below(4));
                s.destructable = below(3) == 0;
                s.window = below(3) == 0;
                c.secretIndex = below(3) - 1;
                c.destructableIndex = below(3) - 1;
                c.windowIndex = below(3) - 1;
            }
            o.changes.push_back(c);
        }
        return o;
    }

    std::mt19937 rng_;
};

TEST(CompactSnapshot, RandomEditsOfEveryKindOnEstate) {
    std::size_t checked = 0, applied = 0;
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        EveryKind maker(seed);
        const MapDocument& base = estate();
        MapDocument working = base;
        for (int i = 0; i < 60; ++i) {
            try {
                apply(working, maker.edit(working));
                ++applied;
            } catch (const qor::FormatError&) {
            }
        }
        const auto s = compactSnapshot(base, working);
        ASSERT_TRUE(s) << "seed " << seed;
        EXPECT_TRUE(checks(base, working, *s)) << "seed " << seed;
        ++checked;
    }
    EXPECT_EQ(checked, 12u);
    EXPECT_GT(applied, 500u);
}

} // namespace
