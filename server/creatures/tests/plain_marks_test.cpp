// The grid's plain-target marks, which a plain creature's enemy searches
// pass by without reading the objects: they follow an owner's change on an
// object that does not move, and every search of the chasing world, with
// creatures changing masters while it runs, finds them true.

#include "server/combat/damage.h"
#include "server/creatures/sensing.h"
#include "server/rules/seam_overrides.h"
#include "server/tests/chase_world.h"
#include "server/world/hostility.h"
#include "server/world/tests/grid_checks.h"
#include "server/world/world.h"

#include "testdata/thing_db_builder.h"

#include "qor/things/thing_db.h"

#include <gtest/gtest.h>

#include <vector>

namespace qor::server {
namespace {

std::uint8_t markOf(const World& w, const ServerObject& o) {
    return w.objectGrid.plainMarks.at(o.gridEntry - 1);
}

// Creatures of two sizes, a player and an item: what a cell's lists sort.
qor::things::ThingDb crowdThings() {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("Ghoul", "MONSTER", {"EXTENT = CIRCLE 12"});
    b.addTypeOfClass("Giant", "MONSTER", {"EXTENT = CIRCLE 60"});
    b.addTypeOfClass("Hero", "PLAYER", {"EXTENT = CIRCLE 10"});
    b.addTypeOfClass("Potion", "FOOD", {"EXTENT = CIRCLE 4"});
    return b.parsed();
}

TEST(PlainMarks, FollowAnOwnersChangeOnAStillCreature) {
    const qor::things::ThingDb things = crowdThings();
    SeamOverrides seams;
    World w;
    w.seams = &seams;
    ServerObject* ghoul = w.createObject(things, "Ghoul", 100, 100);
    ServerObject* hero = w.createObject(things, "Hero", 300, 100);
    ASSERT_TRUE(ghoul && hero);
    w.updateGrid();
    ASSERT_NE(ghoul->gridEntry, 0u);
    EXPECT_EQ(markOf(w, *ghoul), 1) << "a creature of no side and no master";
    EXPECT_EQ(markOf(w, *hero), 0) << "a player is never a plain target";
    w.changeOwner(hero, *ghoul);
    EXPECT_EQ(markOf(w, *ghoul), 0) << "a master's creature is met by every search";
    w.clearOwner(*ghoul);
    EXPECT_EQ(markOf(w, *ghoul), 1);
}

// The cells a plain attacker's search looks in follow a creature's links
// and marks: a wide creature over four cells, a mark that changes while it
// stands, moves across cells, a creature taken away and its entry given to
// another.
TEST(PlainMarks, TheSeekableCellsFollowLinksMarksAndRemovals) {
    const qor::things::ThingDb things = crowdThings();
    SeamOverrides seams;
    World w;
    w.seams = &seams;
    ServerObject* giant = w.createObject(things, "Giant", 170, 170); // on a corner of four cells
    ServerObject* ghoul = w.createObject(things, "Ghoul", 500, 500);
    ServerObject* hero = w.createObject(things, "Hero", 900, 300);
    ASSERT_TRUE(w.createObject(things, "Potion", 500, 500));
    ASSERT_TRUE(giant && ghoul && hero);
    w.updateGrid();
    const ObjectGrid& g = w.objectGrid;
    auto seekableAt = [&](float x, float y) {
        return g.seekableLinks[static_cast<std::size_t>(gridCellOf(x) * gridCells + gridCellOf(y))];
    };
    EXPECT_TRUE(seekableCountsHold(g));
    EXPECT_EQ(seekableAt(900, 300), 1) << "a player is sought";
    EXPECT_EQ(seekableAt(500, 500), 0) << "a plain creature and an item are not";
    EXPECT_EQ(seekableAt(150, 150) + seekableAt(190, 150) + seekableAt(150, 190) + seekableAt(190, 190), 0);
    w.changeOwner(hero, *giant);
    EXPECT_TRUE(seekableCountsHold(g));
    EXPECT_EQ(seekableAt(150, 150) + seekableAt(190, 150) + seekableAt(150, 190) + seekableAt(190, 190), 4)
        << "a mastered creature is sought in each of its four cells";
    w.moveObject(*giant, nullptr, 1000, 1000);
    EXPECT_TRUE(seekableCountsHold(g));
    EXPECT_EQ(seekableAt(150, 150), 0);
    EXPECT_GT(seekableAt(1000, 1000), 0);
    w.clearOwner(*giant);
    EXPECT_TRUE(seekableCountsHold(g));
    EXPECT_EQ(seekableAt(1000, 1000), 0);
    w.changeOwner(hero, *ghoul);
    w.moveObject(*hero, nullptr, 2000, 300);
    EXPECT_TRUE(seekableCountsHold(g));
    EXPECT_EQ(seekableAt(900, 300), 0);
    EXPECT_EQ(seekableAt(2000, 300), 1);
    EXPECT_EQ(seekableAt(500, 500), 1);
    const std::uint32_t entry = ghoul->gridEntry;
    w.deleteObject(*ghoul);
    w.removeDeletedObjects(nullptr); // leaves the store
    w.removeDeletedObjects(nullptr); // its grid entry goes free
    w.updateGrid();
    EXPECT_TRUE(seekableCountsHold(g));
    EXPECT_EQ(seekableAt(500, 500), 0) << "a creature taken away is sought no more";
    ServerObject* next = w.createObject(things, "Ghoul", 500, 500);
    ASSERT_TRUE(next);
    w.updateGrid();
    EXPECT_TRUE(seekableCountsHold(g)) << "entry " << entry << " given to " << next->gridEntry;
    EXPECT_EQ(seekableAt(500, 500), 0);
}

// A cell's seekable list holds the seekable links of its box list in that
// list's order, newest first: creatures that become sought take their
// places among the others, moves bring them to the front, and those let go
// leave the list.
TEST(PlainMarks, ACellsSeekableListKeepsItsBoxListsOrder) {
    const qor::things::ThingDb things = crowdThings();
    SeamOverrides seams;
    World w;
    w.seams = &seams;
    ServerObject* first = w.createObject(things, "Ghoul", 500, 500);
    ServerObject* hero = w.createObject(things, "Hero", 510, 500);
    ServerObject* second = w.createObject(things, "Ghoul", 520, 500);
    ASSERT_TRUE(w.createObject(things, "Potion", 505, 505));
    ServerObject* third = w.createObject(things, "Ghoul", 500, 520);
    ASSERT_TRUE(first && hero && second && third);
    w.updateGrid();
    const ObjectGrid& g = w.objectGrid;
    auto sought = [&] {
        std::vector<ServerObject*> out;
        for (std::uint32_t v = g.cells[static_cast<std::size_t>(gridCellOf(500) * gridCells + gridCellOf(500))][3];
             v != 0; v = g.seekNext[v - 1])
            out.push_back(g.queryEntries[(v - 1) / 5].object);
        return out;
    };
    // The box list's creatures that a plain attacker seeks: players and
    // those with a master.
    auto boxOrder = [&] {
        std::vector<ServerObject*> out;
        for (std::uint32_t v = g.cells[static_cast<std::size_t>(gridCellOf(500) * gridCells + gridCellOf(500))][1];
             v != 0; v = g.linkNext[v - 1])
            if (ServerObject* o = g.queryEntries[(v - 1) / 5].object;
                (o->classes & object_class::PLAYER) || o->ownerId != 0)
                out.push_back(o);
        return out;
    };
    using List = std::vector<ServerObject*>;
    EXPECT_EQ(sought(), List{hero});
    for (ServerObject* taken : {second, first, third}) {
        w.changeOwner(hero, *taken);
        EXPECT_EQ(sought(), boxOrder()) << "taken in at its place";
    }
    EXPECT_EQ(sought().size(), 4u);
    EXPECT_NE(sought().front(), hero);
    w.moveObject(*hero, nullptr, 512, 501);
    w.updateGrid();
    EXPECT_EQ(sought(), boxOrder());
    EXPECT_EQ(sought().front(), hero) << "a move within the cell brings it to the front";
    w.clearOwner(*second);
    EXPECT_EQ(sought(), boxOrder());
    EXPECT_EQ(sought().size(), 3u);
    w.moveObject(*first, nullptr, 900, 900);
    w.updateGrid();
    EXPECT_EQ(sought(), boxOrder());
    EXPECT_EQ(sought().size(), 2u) << "gone with its move out of the cell";
    EXPECT_TRUE(seekableCountsHold(g));
}

// 300 frames of the chasing world, a tenth of its creatures taken by a
// player's mastery every 20 frames and the last ones let go, and one in
// sixteen killed every 20 frames, some of them mastered: each search that
// passes plain targets and the dead by finds every mark equal to its object
// and meets the living as the whole walk does.
TEST(PlainMarks, EverySearchOfTheChasingWorldFindsThemTrue) {
    SeamOverrides seams;
    test::ChaseWorld world(&seams);
    World& w = *world.sim->world;
    plainMarkCheck = {true, 0, 0};
    for (int f = 0; f < 300; ++f) {
        if (f % 20 == 10) {
            ServerObject* master = w.objectById(world.playerIds[static_cast<std::size_t>(f / 20) % 32]);
            for (std::size_t i = 0; i < world.monsterIds.size(); ++i) {
                ServerObject* c = w.objectById(world.monsterIds[i]);
                if (!c)
                    continue;
                if (c->ownerId != 0)
                    w.clearOwner(*c);
                else if ((i + static_cast<std::size_t>(f)) % 10 == 0 && master)
                    w.changeOwner(master, *c);
            }
        }
        if (f % 20 == 15) {
            Fight fight = world.sim->fight(w.frame);
            for (std::size_t i = static_cast<std::size_t>(f / 20) % 16; i < world.monsterIds.size(); i += 16)
                if (ServerObject* c = w.objectById(world.monsterIds[i]); c && !(c->flags & object_flag::DEAD))
                    w.damage(fight, *c, nullptr, 0, 1000, damage_type::BLADE);
            ASSERT_TRUE(seekableCountsHold(w.objectGrid)) << "frame " << f;
        }
        world.steer();
        world.sim->step();
        ASSERT_TRUE(seekableCountsHold(w.objectGrid)) << "frame " << f;
    }
    const PlainMarkCheck seen = plainMarkCheck;
    plainMarkCheck = {};
    EXPECT_GT(seen.checked, 1000u);
    EXPECT_EQ(seen.stale, 0u);
}

} // namespace
} // namespace qor::server
