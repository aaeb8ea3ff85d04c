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

// A level cheat sets the level byte to the number's low 8 bits and works
// the player's numbers out again: a warrior raised to 10 has the maxima of
// level 10 and the abilities of its levels, on its client too.
TEST_F(HostTest, CheatsSetTheLevelByteRecomputeTheNumbersAndWaitForASoloGame) {
    start();
    TestClient& hero = join(u"Hero");
    arrive(hero);
    World& w = host->world();
    ServerObject* unit = w.objectById(hosted(hero)->objectId);
    ASSERT_NE(unit, nullptr);
    ASSERT_EQ(unit->playerData->characterClass, 0);
    const std::int8_t level = unit->playerData->level;
    host->runCommand("cheat level 10", 0);
    EXPECT_EQ(unit->playerData->level, level) << "not in a game that is not solo";
    w.flags &= ~world_flag::Arena;

    host->runCommand("cheat level 1", 0);
    EXPECT_EQ(unit->maxHealth, 50);
    // A warrior who knows no ability yet learns those of the levels it reaches.
    for (std::size_t ability = 1; ability <= 5; ++ability)
        unit->playerData->spellLevels[ability] = 0;
    hero.payloads.clear();
    EXPECT_EQ(host->runCommand("cheat level 10", 0), Lines{});
    EXPECT_EQ(unit->playerData->level, 10);
    EXPECT_EQ(unit->maxHealth, 150);
    EXPECT_EQ(unit->health, 150);
    EXPECT_EQ(unit->playerData->strength, 125u);
    for (std::size_t ability = 1; ability <= 5; ++ability)
        EXPECT_NE(unit->playerData->spellLevels[ability], 0) << "ability " << ability;
    turns(3);
    // The client hears of its new numbers (the stats report ends with the level byte).
    const std::vector<Bytes> stats = hero.messagesWithCode(0x48);
    ASSERT_FALSE(stats.empty());
    EXPECT_EQ(stats.back()[13], 10);
    EXPECT_EQ(stats.back()[3] | (stats.back()[4] << 8), 150);

    struct Row {
        const char* line;
        std::uint8_t byte;
        int maxHealth; // -1: not checked beyond "not wrapped"
    };
    for (const Row& r : std::vector<Row>{{"cheat level 300", 44, 150}, // 300 & 255, numbers of level 10
                                         {"cheat level 0", 0, 39},
                                         {"cheat level 200", 200, -1},
                                         {"cheat level many", 0, 39}}) {
        SCOPED_TRACE(r.line);
        EXPECT_EQ(host->runCommand(r.line, 0), Lines{});
        EXPECT_EQ(static_cast<std::uint8_t>(unit->playerData->level), r.byte);
        if (r.maxHealth >= 0) {
            EXPECT_EQ(unit->maxHealth, r.maxHealth);
        } else {
            EXPECT_LE(unit->maxHealth, 150) << "a low level's numbers stop at 0 rather than wrap";
        }
    }
    for (const auto& [line, spells] : std::vector<std::pair<const char*, int>>{
             {"cheat spells 9", 5}, {"cheat spells 0", 1}, {"cheat spells many", 1}}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(host->runCommand(line, 0), Lines{});
        EXPECT_EQ(unit->playerData->spellLevels[10], spells);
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
