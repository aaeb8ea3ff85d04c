// The respawn list: taken weapons, dead monsters, moved items and crowns.

#include "server/host/tests/host_fixture.h"

#include "server/host/respawn.h"

#include "server/items/inventory.h"

namespace qor::server::test {
namespace {

class RespawnTest : public HostTest {
protected:
    World& w() { return host->world(); }
    Fight ctx() { return host->simulation().fight(w().frame); }
    ServerObject& placed(std::string_view type, float x, float y) {
        Fight f = ctx();
        ServerObject* o = w().spawnObject(things, type, f.frame, x, y);
        EXPECT_NE(o, nullptr);
        w().modeState.recording = 1;
        addRespawnEntry(w(), *o);
        return *o;
    }
    // The objects of a type, counted.
    std::size_t count(std::string_view type) {
        std::size_t n = 0;
        for (auto& [id, o] : w().objects)
            n += !o.deleted && atomName(o.typeAtom) == type;
        return n;
    }
    // Runs the list from `from` to `to`, frame by frame.
    void run(Fight& f, std::uint32_t from, std::uint32_t to) {
        for (f.frame = from; f.frame <= to; ++f.frame)
            respawnFrame(f);
    }
};

TEST_F(RespawnTest, ATakenWeaponComesBackOnlyWithItemRespawn) {
    for (const bool itemRespawn : {true, false}) {
        SCOPED_TRACE(itemRespawn);
        start();
        w().flags = (w().flags & ~world_flag::ModeMask) | world_flag::Deathmatch;
        w().ruleFlags = itemRespawn ? 0x2 : 0;
        ServerObject& sword = placed("Sword", 600, 600);
        const std::uint32_t swordId = sword.id;
        Fight f = ctx();
        const std::uint32_t t0 = f.frame + 1;
        sword.holderId = 0x7FFF; // somebody carries it
        run(f, t0, t0 + 899);
        EXPECT_EQ(w().modeState.respawn[0].object, swordId);
        run(f, t0 + 900, t0 + 900);
        EXPECT_EQ(w().modeState.respawn[0].object != swordId, itemRespawn);
        EXPECT_EQ(w().modeState.recording, 0);
    }
}

// A mode without map respawns: a dead monster stays dead and a taken
// weapon gone, whatever the item respawn rule says.
TEST_F(RespawnTest, AModeWithoutMapRespawnsKeepsWhatIsGone) {
    GameHost::Options o = baseOptions();
    o.noMapRespawns = 1;
    start(std::move(o));
    w().flags = (w().flags & ~world_flag::ModeMask) | world_flag::Deathmatch;
    w().ruleFlags = 0x2;
    ServerObject& ghoul = placed("Ghoul", 700, 700);
    const std::uint32_t body = ghoul.id;
    ghoul.flags |= object_flag::DEAD;
    ServerObject& sword = placed("Sword", 600, 600);
    const std::uint32_t swordId = sword.id;
    sword.holderId = 0x7FFF;
    Fight f = ctx();
    const std::uint32_t t0 = f.frame + 1;
    run(f, t0, t0 + 2000);
    EXPECT_EQ(w().modeState.respawn[0].object, body);
    EXPECT_FALSE(w().objectById(body)->deleted);
    EXPECT_EQ(w().modeState.respawn[1].object, swordId);
}

TEST_F(RespawnTest, ADeadMonsterIsReplacedAndItsBodyRemovedButNotInAQuest) {
    start();
    w().flags = (w().flags & ~world_flag::ModeMask) | world_flag::Deathmatch;
    ServerObject& ghoul = placed("Ghoul", 700, 700);
    const std::uint32_t body = ghoul.id;
    ghoul.flags |= object_flag::DEAD;
    Fight f = ctx();
    const std::uint32_t t0 = f.frame + 1;
    run(f, t0, t0 + 900);
    EXPECT_NE(w().modeState.respawn[0].object, body);
    EXPECT_TRUE(w().objectById(body)->deleted);
    ServerObject* fresh = w().objectById(w().modeState.respawn[0].object);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->x, 700);

    // A quest works no list at all.
    fresh->flags |= object_flag::DEAD;
    w().flags |= world_flag::Quest;
    const std::uint32_t kept = fresh->id;
    run(f, t0 + 901, t0 + 2000);
    EXPECT_EQ(w().modeState.respawn[0].object, kept);
    EXPECT_EQ(w().modeState.respawn[0].pending, 0);
}

TEST_F(RespawnTest, AMovedItemGoesHomeAfterItHasLainElsewhere) {
    start();
    w().flags = (w().flags & ~world_flag::ModeMask) | world_flag::Deathmatch;
    ServerObject& sword = placed("Sword", 600, 600);
    Fight f = ctx();
    Items::of(f).placeOnGround(sword, 700, 600);
    w().moveObject(sword, nullptr, 700, 600);
    const std::uint32_t t0 = f.frame + 1;
    run(f, t0, t0 + 100);
    EXPECT_EQ(sword.x, 700); // still fresh where it lies
    run(f, t0 + 101, t0 + 200);
    EXPECT_EQ(sword.x, 600);
    EXPECT_EQ(sword.y, 600);
    EXPECT_EQ(count("Sword"), 1u);
}

TEST_F(RespawnTest, RemovingAnEntryTakesTheLastOfThatObjectAndKeepsTheOrder) {
    start();
    ServerObject& a = placed("Sword", 600, 600);
    ServerObject& b = placed("Ghoul", 650, 600);
    w().modeState.respawn.push_back(w().modeState.respawn[0]);
    w().modeState.respawn.back().x = 1;
    removeRespawnEntry(w(), a.id);
    ASSERT_EQ(w().modeState.respawn.size(), 2u);
    EXPECT_EQ(w().modeState.respawn[0].object, a.id);
    EXPECT_EQ(w().modeState.respawn[0].x, 600);
    EXPECT_EQ(w().modeState.respawn[1].object, b.id);
    removeRespawnEntry(w(), 0xDEAD); // unknown: nothing
    EXPECT_EQ(w().modeState.respawn.size(), 2u);
}

} // namespace
} // namespace qor::server::test
