// The Tide director's owner functions for a run (weapons' ways, kept lists,
// orbits, experience, picks, lives, slayers) and the ready timers' shot and
// shape handlers, on a real game host.
#include "modes/tide/tide_director.h"

#include "modes/common/tests/watcher_fixture.h"
#include "modes/server/scripted_mode.h"
#include "modes/server/scripted_mode_impl.h"

#include "luau/runtime.h"
#include "server/world/player_data.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <cstdlib>
#include <string>
#include <vector>

namespace qor::server::test {
namespace {

class TideRunOwnerTest : public qor::modes::test::WatchersTest {
protected:
    std::vector<std::string> lines;
    std::unique_ptr<TideDirector> director;

    void SetUp() override {
        WatchersTest::SetUp();
        TideDirector::Options o;
        o.folder = folder / "maps";
        o.onFailure = [this](const std::string& line) { lines.push_back(line); };
        director = std::make_unique<TideDirector>(things, o);
        director->tick(*host);
    }
    // Runs Luau code in the director's script; its error, or "" and the
    // first result as a number in `result`.
    std::string lua(const std::string& code, double* result = nullptr) {
        lua_State* L = director->script->impl().L();
        const int top = lua_gettop(L);
        std::size_t size = 0;
        char* bytes = qor::luau::luau_compile(code.data(), code.size(), nullptr, &size);
        std::string error;
        if (qor::luau::luau_load(L, "test", bytes, size, 0) != 0 || lua_pcall(L, 0, 1, 0) != 0)
            error = lua_tostring(L, -1);
        else if (result)
            *result = lua_isboolean(L, -1) ? (lua_toboolean(L, -1) ? 1 : 0) : lua_tonumber(L, -1);
        std::free(bytes);
        lua_settop(L, top);
        return error;
    }
    static bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
};

TEST_F(TideRunOwnerTest, WeaponWaysAndKeptRulesCheckTheirArguments) {
    EXPECT_EQ(lua("owner.weaponWay(3, 1)"), "");
    ASSERT_GT(director->readyTimers.ways.size(), 3u);
    EXPECT_EQ(director->readyTimers.ways[3].way, ReadyTimers::Orbit);
    EXPECT_EQ(lua("owner.weaponWay(34, 2, 1, 4, 380, 8)"), "");
    const ReadyTimers::Way& wolves = director->readyTimers.ways[34];
    EXPECT_EQ(wolves.way, ReadyTimers::KeepOut);
    EXPECT_EQ(wolves.group, 1);
    EXPECT_EQ(wolves.most, 4);
    EXPECT_EQ(wolves.sight, 380.0f);
    EXPECT_EQ(wolves.tested, 8);
    EXPECT_TRUE(has(lua("owner.weaponWay(3, 3)"), "(a way: 0 fire, 1 orbit, 2 keep)"));
    EXPECT_TRUE(has(lua("owner.weaponWay(3, -1)"), "(a way: 0 fire, 1 orbit, 2 keep)"));

    EXPECT_EQ(lua("owner.keptRule(1, 0, 'Ghoul', 2)"), "");
    EXPECT_EQ(lua("owner.keptRule(34, 1, '', 1)"), "");
    ASSERT_EQ(director->readyTimers.keptRules.size(), 2u);
    EXPECT_EQ(director->readyTimers.keptRules[0].type, things.find("Ghoul") - things.types.data() + 1)
        << "a type's number is its place from 1";
    EXPECT_EQ(director->readyTimers.keptRules[1].type, 0) << "the empty name: any thing";
    EXPECT_TRUE(has(lua("owner.keptRule(1, 2, '', 0)"), "(0 present, 1 living)"));
    EXPECT_TRUE(has(lua("owner.keptRule(1, 0, 'NoSuchThing', 0)"), "(a thing.bin type)"));
}

TEST_F(TideRunOwnerTest, KeptListsCountWhatIsStillThere) {
    ServerObject* a = world().createObject(things, "Ghoul", 500, 500);
    ServerObject* b = world().createObject(things, "Ghoul", 520, 500);
    ServerObject* crate = world().createObject(things, "Crate", 540, 500);
    ASSERT_TRUE(a && b && crate);
    ASSERT_EQ(lua("owner.keptRule(34, 1, 'Ghoul', 1)"), "");
    for (const ServerObject* o : {a, b, crate})
        ASSERT_EQ(lua("owner.keep(77, 34, " + std::to_string(o->id) + ")"), "");
    double n = -1;
    ASSERT_EQ(lua("return owner.kept(77, 34)", &n), "");
    EXPECT_EQ(n, 2) << "the crate is of another type than the rule's";
    b->health = 0;
    ASSERT_EQ(lua("return owner.kept(77, 34)", &n), "");
    EXPECT_EQ(n, 1) << "a living rule forgets one at 0 health";
    ASSERT_EQ(lua("return owner.kept(78, 34)", &n), "");
    EXPECT_EQ(n, 0) << "another unit keeps nothing";
    director->stop(*host);
    EXPECT_TRUE(has(lua("return owner.kept(77, 34)"), "owner.kept: no host"));
}

TEST_F(TideRunOwnerTest, AnOrbitStartsAtTheWeaponsFrameAndItsAngleIsRead) {
    double angle = -1;
    ASSERT_EQ(lua("return owner.orbitAngle(5)", &angle), "");
    EXPECT_EQ(angle, 0) << "no orbit: 0";
    director->weaponsFrame = 321;
    ASSERT_EQ(lua("owner.orbit(5, {11, 12, 'x'}, 120, 10, 9, 30.5, 10, 25, 2)"), "");
    const ReadyTimers::RingState* ring = director->readyTimers.ringOf(5);
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->orbs, (std::vector<std::uint32_t>{11, 12, 0})) << "a non-number reads as 0";
    EXPECT_EQ(ring->start, 321);
    EXPECT_EQ(ring->life, 120);
    EXPECT_EQ(ring->harmAfter, 10);
    EXPECT_EQ(ring->orbType, 9);
    EXPECT_EQ(ring->outRadius, 30.5f);
    EXPECT_EQ(ring->damage, 25);
    EXPECT_EQ(ring->damageKind, 2);
    director->readyTimers.rings[5].angle = 1.5f;
    ASSERT_EQ(lua("return owner.orbitAngle(5)", &angle), "");
    EXPECT_EQ(angle, 1.5);
    EXPECT_FALSE(lua("owner.orbit(5, 7, 120, 10, 9, 30, 10, 25, 2)").empty()) << "the ids must be a table";
}

TEST_F(TideRunOwnerTest, PlayerChecksLivesAndRespawns) {
    ServerObject* unit = addPlayer(1, u"Ann", 300, 300);
    ASSERT_NE(unit, nullptr);
    const std::string id = std::to_string(unit->id);
    EXPECT_TRUE(has(lua("owner.gainXp(" + id + ", 5)"), "owner: not the player whose rule is running"));
    EXPECT_TRUE(has(lua("owner.drawGems(" + id + ")"), "owner: not the player whose rule is running"));
    EXPECT_TRUE(has(lua("owner.setQuestLives(" + id + ", 2)"), "(a player's unit)")) << "no host in hand";
    EXPECT_TRUE(has(lua("return owner.pickOffer(1, 0)"), "owner: no such player"));
    HandGuard hand(*director, host.get(), nullptr, nullptr, world().frame);
    ServerObject* ghoul = world().createObject(things, "Ghoul", 600, 600);
    ASSERT_NE(ghoul, nullptr);
    EXPECT_TRUE(has(lua("owner.setQuestLives(" + std::to_string(ghoul->id) + ", 2)"), "(a player's unit)"));
    EXPECT_TRUE(has(lua("owner.respawn(" + std::to_string(ghoul->id) + ")"), "(a player's unit)"));
    EXPECT_EQ(lua("owner.setQuestLives(" + id + ", 2)"), "");
    EXPECT_EQ(unit->playerData->extraLives, 2);
    double taken = -1;
    EXPECT_EQ(lua("return owner.pickOffer(1, 0)", &taken), "");
    EXPECT_EQ(taken, 0) << "no runner for the player yet: nothing taken";
    EXPECT_TRUE(has(lua("return owner.pickOffer(2, 0)"), "owner: no such player"));

    TideDirector::Runner& r = director->runners[runnerKey(host->clients.at(1))];
    r.unit = unit->id;
    r.fallen = true;
    EXPECT_EQ(lua("owner.revive(" + id + ")"), "");
    EXPECT_FALSE(r.fallen);
    EXPECT_EQ(unit->playerData->extraLives, 0) << "revived: the quest lives become 0";
    EXPECT_EQ(director->revives, 1u);
    unit->playerData->extraLives = 3;
    EXPECT_EQ(lua("owner.backInRun(" + id + ")"), "");
    EXPECT_EQ(unit->playerData->extraLives, 0);
}

TEST_F(TideRunOwnerTest, TheSlayerIsThePlayerAtTheTopOfTheAttackersOwners) {
    ServerObject* unit = addPlayer(1, u"Ann", 300, 300);
    ServerObject* victim = world().createObject(things, "Ghoul", 600, 600);
    ServerObject* pet = world().createObject(things, "Ghoul", 700, 600);
    ServerObject* crate = world().createObject(things, "Crate", 800, 600);
    ASSERT_TRUE(unit && victim && pet && crate);
    const std::string v = "return owner.slayer(" + std::to_string(victim->id) + ")";
    double who = -1;
    EXPECT_EQ(lua("return owner.slayer(" + std::to_string(victim->id) + ") == nil", &who), "");
    EXPECT_EQ(who, 1) << "no attacker: nil";
    victim->referenceId = unit->id;
    ASSERT_EQ(lua(v, &who), "");
    EXPECT_EQ(who, unit->id);
    pet->ownerId = unit->id;
    victim->referenceId = pet->id;
    ASSERT_EQ(lua(v, &who), "");
    EXPECT_EQ(who, unit->id) << "a summoned creature's kill is its owner's";
    victim->referenceId = crate->id;
    ASSERT_EQ(lua("return owner.slayer(" + std::to_string(victim->id) + ") == nil", &who), "");
    EXPECT_EQ(who, 1) << "a thing nobody owns: nil";

    double kept = -1;
    ASSERT_EQ(lua("return owner.keptOnDeath(" + std::to_string(crate->id) + ")", &kept), "");
    EXPECT_EQ(kept, 0);
    crate->flags |= object_flag::NO_AUTO_DROP;
    ASSERT_EQ(lua("return owner.keptOnDeath(" + std::to_string(crate->id) + ")", &kept), "");
    EXPECT_EQ(kept, 1);
    ASSERT_EQ(lua("return owner.keptOnDeath(999999)", &kept), "");
    EXPECT_EQ(kept, 0) << "no such thing";
}

TEST_F(TideRunOwnerTest, AShotWhoseRuleFailsIsReportedAndPushedOn30Frames) {
    ServerObject* unit = addPlayer(1, u"Ann", 300, 300);
    ASSERT_NE(unit, nullptr);
    TideDirector::Runner r;
    r.unit = unit->id;
    r.weapons = {{7, 1, 0}};
    world().frame = 500;
    // The built-in weapons are not in this script: its shoot fails, and the
    // step goes on.
    director->weaponsStep(*host, {{unit, &r}});
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(has(lines[0], "failed in its frame")) << lines[0];
    EXPECT_TRUE(has(lines[0], "the Tide's rule shoot failed")) << lines[0];
    EXPECT_EQ(r.weapons[0].readyAt, 530u) << "tried again a second later";
    EXPECT_TRUE(director->weaponsList.empty()) << "the step's list is let go";
    world().frame = 510;
    director->weaponsStep(*host, {{unit, &r}});
    EXPECT_EQ(lines.size(), 1u) << "not ready: not asked again";
}

TEST_F(TideRunOwnerTest, AnOrbitOfAUnitNoLongerOrbitingIsEnded) {
    ServerObject* unit = addPlayer(1, u"Ann", 300, 300);
    ServerObject* orb = world().createObject(things, "Crate", 340, 300);
    ASSERT_TRUE(unit && orb);
    ASSERT_EQ(lua("owner.weaponWay(3, 1)"), "");
    director->readyTimers.setRing(unit->id, {orb->id}, 0, 120, 10, 0, {});
    director->readyTimers.setRing(4242, {}, 0, 120, 10, 0, {});
    TideDirector::Runner r;
    r.unit = unit->id;
    world().frame = 600;
    director->weaponsStep(*host, {{unit, &r}});
    EXPECT_EQ(director->readyTimers.ringOf(unit->id), nullptr) << "no orbiting weapon held";
    EXPECT_EQ(director->readyTimers.ringOf(4242), nullptr) << "a unit not in play";
    EXPECT_NE(orb->deleted, 0) << "its orbs removed";
}

} // namespace
} // namespace qor::server::test
