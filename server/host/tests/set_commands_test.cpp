// The set, unset and cheat families: limits clamped to what the game holds,
// names cut whole characters at a time, item switches that clear the ground.

#include "server/host/tests/host_fixture.h"

#include "server/world/handler_atom.h"
#include "server/world/player_data.h"
#include "server/world/world.h"

namespace qor::server::test {
namespace {

using Lines = std::vector<std::string>;

TEST_F(HostTest, SetClampsLimitsAndCutsTheGameNameAtACharacter) {
    start();
    World& w = host->world();
    struct Row {
        const char* line;
        Lines printed;
    };
    const std::vector<Row> rows = {
        {"set lessons 5000", {}},
        {"set time -3", {}},
        {"set players 40", {"ParseCmd.c:playersset"}},
        {"set cycle maybe", {}},
        {"set cycle ON", {"ParseCmd.c:MapCycleOn"}},
        {"set spellpoints 3", {"ParseCmd.c:notyetimplemented"}},
        {"set weapon Nothing off", {"ParseCmd.c:invalidweapon"}},
        {"set armor Sword off", {"ParseCmd.c:invalidarmor"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.line);
        EXPECT_EQ(host->runCommand(r.line, 0), r.printed);
    }
    EXPECT_EQ(w.scoreLimits[0], 999);
    EXPECT_EQ(w.timeLimits[0], 0);
    EXPECT_EQ(host->options.maxPlayers, 32u);
    EXPECT_TRUE(host->mapCycleOn);
    host->runCommand("set players 0", 0);
    EXPECT_EQ(host->options.maxPlayers, 1u);
    // Fourteen bytes, then a two-byte character that the cut would split.
    host->runCommand("set name abcdefghijklmn\xC3\xA9xyz", 0);
    EXPECT_EQ(host->options.gameName, "abcdefghijklmn");
    host->runCommand("set name two  words", 0);
    EXPECT_EQ(host->options.gameName, "two words");
}

TEST_F(HostTest, DisablingAWeaponTakesItOffTheGround) {
    start();
    World& w = host->world();
    ServerObject* sword = w.createObject(things, "Sword", 300, 300);
    ASSERT_NE(sword, nullptr);
    EXPECT_EQ(host->runCommand("set weapon Sword off", 0), Lines{"ParseCmd.c:weaponDisabled"});
    EXPECT_TRUE(sword->deleted || w.objectById(sword->id) == nullptr || sword->destroyed());
    EXPECT_EQ(w.disabledItemTypes.count("Sword"), 1u);
    EXPECT_EQ(host->runCommand("set weapon Sword off", 0), Lines{});
    EXPECT_EQ(host->runCommand("set weapon Sword on", 0), Lines{"ParseCmd.c:weaponEnabled"});
    EXPECT_EQ(w.disabledItemTypes.count("Sword"), 0u);
}

TEST_F(HostTest, CheatsClampLevelsAndWaitForASoloGame) {
    start();
    TestClient& hero = join(u"Hero");
    arrive(hero);
    World& w = host->world();
    ServerObject* unit = w.objectById(hosted(hero)->objectId);
    ASSERT_NE(unit, nullptr);
    const std::int8_t level = unit->playerData->level;
    host->runCommand("cheat level 300", 0);
    EXPECT_EQ(unit->playerData->level, level);
    w.flags &= ~world_flag::Arena;
    struct Row {
        const char* line;
        int level, spells;
    };
    for (const Row& r : std::vector<Row>{{"cheat level 300", 10, -1},
                                         {"cheat level 255", 10, -1},
                                         {"cheat level 0", 1, -1},
                                         {"cheat spells 9", -1, 5},
                                         {"cheat spells 0", -1, 1},
                                         {"cheat spells many", -1, 1}}) {
        SCOPED_TRACE(r.line);
        EXPECT_EQ(host->runCommand(r.line, 0), Lines{});
        if (r.level >= 0) {
            EXPECT_EQ(unit->playerData->level, r.level);
        }
        if (r.spells >= 0) {
            EXPECT_EQ(unit->playerData->spellLevels[10], r.spells);
        }
    }
    unit->health = 1;
    host->runCommand("cheat health", 0);
    EXPECT_EQ(unit->health, unit->maxHealth);
    const float x = unit->x;
    host->runCommand("cheat goto 500 500", 0);
    EXPECT_EQ(unit->x, x);
}

} // namespace
} // namespace qor::server::test
