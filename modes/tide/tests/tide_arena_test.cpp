// A Tide run on a real game host: the fixture's arena written by the
// director and loaded, players in the host's table, and host frames run.
#include "modes/tide/tide_director.h"

#include "luau/runtime.h"
#include "modes/common/tests/watcher_fixture.h"
#include "modes/server/scripted_mode.h"
#include "modes/server/scripted_mode_impl.h"
#include "modes/tide_data/tide_data.h"

#include "server/host/observers.h"
#include "server/items/inventory.h"
#include "server/world/handler_atom.h"
#include "server/world/player_data.h"
#include "testdata/fixture_game.h"
#include "testdata/test_key_table.h"

#include "qor/tables/monster_db.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace qor::server::test {
namespace {

class TideArenaRunTest : public qor::modes::test::WatchersTest {
protected:
    std::vector<std::string> lines;
    std::unique_ptr<TideDirector> director;

    // The fixture folder's monster.bin, as a host of that folder reads it.
    std::optional<qor::things::MonsterDb> monsters;
    bool withMonsters = false;

    void SetUp() override {
        things = qor::testdata::fixtureThingDb();
        qor::testdata::installTestKeyTable();
        TideDirector::Options o;
        o.folder = folder / "maps";
        o.biome = "Dungeon";
        o.dawnSeconds = 15;
        o.guardianSeconds = 6;
        o.onFailure = [this](const std::string& line) { lines.push_back(line); };
        director = std::make_unique<TideDirector>(things, o);
        ASSERT_TRUE(director->mapChange("ZUD_1"));
        GameHost::Options h = baseOptions();
        h.gameFlags = 2; // a quest, as the lobby's "startSoloQuest" makes it
        // A host that starts the mode's quest itself, as the Tide's is.
        h.worldSwitch = 1;
        if (withMonsters) {
            const std::string table = qor::testdata::fixtureMonsterTable();
            monsters.emplace(table.data(), table.size(), false);
            h.monsters = &*monsters;
        }
        host = std::make_unique<GameHost>(things, folder / "maps" / "ZUD_1" / "ZUD_1.map", h);
        ASSERT_EQ(host->mapName.find("ZUD_1"), 0u) << host->mapName;
    }
    // A quest character of that class on the host at that number.
    ServerObject* addRunner(std::uint8_t peer, const std::u16string& name, std::uint8_t playerClass = 0) {
        const Bytes accept = qor::net::encodeToBytes(acceptFor(name, playerClass, true));
        host->handleClientMessages(peer, accept.data(), accept.size());
        const Bytes ready{0xAD, 0xC0};
        host->handleClientMessages(peer, ready.data(), ready.size());
        return host->playerObject(peer);
    }
    // One host frame, then the director's.
    void step() {
        host->frame(now += 34);
        director->tick(*host);
    }
    std::string firstLine() const { return lines.empty() ? "" : lines[0]; }
    TideDirector::Runner& runnerOf(std::uint8_t peer) {
        return director->runners.at(runnerKey(host->clients.at(peer)));
    }
};

TEST_F(TideArenaRunTest, TwentySecondsOfARunWithoutAScriptFailure) {
    ServerObject* ann = addRunner(1, u"Ann", 0);
    ServerObject* bob = addRunner(2, u"Bob", 1);
    ASSERT_TRUE(ann && bob);
    const float x = ann->x, y = ann->y;
    step();
    EXPECT_EQ(director->phase, 2);
    EXPECT_EQ(director->arenaBegun, director->arenaBuilds) << "the stage began";
    EXPECT_NE(director->stageStart, 0u);
    ASSERT_EQ(director->runners.size(), 2u);
    for (const auto& [key, r] : director->runners)
        EXPECT_FALSE(r.weapons.empty()) << key << ": made ready with its first weapon";
    EXPECT_EQ(director->prepared.size(), 2u);
    bool guardian = false, spawned = false;
    for (int i = 0; i < 600 && lines.empty(); ++i) {
        // Keep the players standing where they began, as if they walked about.
        ann->x = x;
        ann->y = y;
        step();
        spawned = spawned || !director->horde.members.empty();
        guardian = guardian || director->guardianCame;
    }
    EXPECT_TRUE(lines.empty()) << firstLine();
    EXPECT_TRUE(spawned) << "the tide came";
    EXPECT_TRUE(guardian) << "the guardian was called at 6 s";
    EXPECT_GT(director->stageSeconds(host->world().frame), 15u);
    EXPECT_EQ(director->guardianName, "Horrendous") << "the Dungeon's";
    const ServerObject* boss = world().objectById(director->guardianId);
    ASSERT_NE(boss, nullptr) << "the guardian came as a creature";
    EXPECT_EQ(things.types[boss->typeId - 1u].name, "Horrendous");
    for (const auto& [key, r] : director->runners)
        EXPECT_GT(r.weapons[0].readyAt, director->stageStart) << key << ": its weapon fired and waits again";
    EXPECT_EQ(host->options.gameName, director->listedName(16)) << "listed with the run's minutes";
    std::printf("creatures %zu, gems %zu, xp %d/%d, guardian %s, damage %g\n", director->horde.members.size(),
                director->gems.items.size(), director->runners.begin()->second.xp,
                std::next(director->runners.begin())->second.xp, director->guardianName.c_str(),
                static_cast<double>(host->world().questDamageFactor));
}

// With the fixture folder's monster table, as a host of that folder has it,
// the tide's creatures reach a runner who stands still and hurt him.
class TideArenaFightTest : public TideArenaRunTest {
protected:
    void SetUp() override {
        withMonsters = true;
        TideArenaRunTest::SetUp();
    }
};

TEST_F(TideArenaFightTest, TheTideHurtsARunnerWhoStandsStill) {
    ServerObject* ann = addRunner(1, u"Ann", 0);
    ASSERT_TRUE(ann);
    const float x = ann->x, y = ann->y;
    step();
    // Unarmed, so that the tide is not slain before it comes close; the
    // arena's lasting invulnerability, which a runner's first hostile act
    // ends, ended as that act would.
    runnerOf(1).weapons.clear();
    const std::uint16_t full = ann->maxHealth;
    bool hurt = false;
    std::size_t most = 0;
    float nearest = 1e9f;
    // Until dawn (15 s here) at most.
    for (int i = 0; i < 420 && !hurt && lines.empty(); ++i) {
        ann->x = x;
        ann->y = y;
        world().endEnchantment(*ann, enchant::INVULNERABLE);
        step();
        hurt = ann->health < full;
        most = std::max(most, director->horde.members.size());
        for (const auto& m : director->horde.members)
            if (const ServerObject* c = world().objectById(m.id))
                nearest = std::min(nearest, std::hypot(c->x - x, c->y - y));
    }
    EXPECT_TRUE(lines.empty()) << firstLine();
    EXPECT_TRUE(hurt) << "no blow from the tide; " << most << " creatures at most, the nearest " << nearest;
}

// As a real run plays it: the runner keeps his weapon and walks nowhere,
// and nothing ends his arena invulnerability but his weapon's first fire.
// The tide still reaches him and hurts him, and he is hurt unshielded.
TEST_F(TideArenaFightTest, AnArmedRunnerIsShownByHisFireAndTheTideHurtsHim) {
    ServerObject* ann = addRunner(1, u"Ann", 0);
    ASSERT_TRUE(ann);
    step();
    const auto shielded = [&] { return ((ann->enchantments >> enchant::INVULNERABLE) & 1u) != 0; };
    ASSERT_TRUE(shielded()) << "a runner comes into the arena shielded";
    const std::uint16_t full = ann->maxHealth;
    bool hurt = false, shown = false;
    // 30 s at most.
    for (int i = 0; i < 900 && !hurt && lines.empty(); ++i) {
        step();
        shown = shown || !shielded();
        hurt = ann->health < full;
    }
    EXPECT_TRUE(lines.empty()) << firstLine();
    EXPECT_TRUE(shown) << "his weapon fired and ended the lasting shield";
    EXPECT_TRUE(hurt) << "no blow from the tide in 30 s; " << director->horde.members.size() << " creatures";
}

// The night's guardian, called at 6 s about a runner who never moves, walks
// to him: a run whose player stands still still meets the creature that
// ends it. Unarmed, so that nothing slays it on its way.
TEST_F(TideArenaFightTest, TheGuardianComesToARunnerWhoStandsStill) {
    ServerObject* ann = addRunner(1, u"Ann", 0);
    ASSERT_TRUE(ann);
    const float x = ann->x, y = ann->y;
    step();
    runnerOf(1).weapons.clear();
    float start = 0, nearest = 1e9f;
    // The guardian's call at 6 s, then 20 s for its walk at most.
    for (int i = 0; i < 780 && nearest > 60 && lines.empty(); ++i) {
        ann->x = x;
        ann->y = y;
        ann->health = ann->maxHealth;
        world().endEnchantment(*ann, enchant::INVULNERABLE);
        step();
        if (const ServerObject* g = director->guardianId ? world().objectById(director->guardianId) : nullptr) {
            const float d = std::hypot(g->x - x, g->y - y);
            if (start == 0)
                start = d;
            nearest = std::min(nearest, d);
        }
    }
    EXPECT_TRUE(lines.empty()) << firstLine();
    ASSERT_TRUE(director->guardianCame);
    ASSERT_NE(director->guardianId, 0u) << "it came as a creature";
    EXPECT_GT(start, 300.0f) << "out of sight at first";
    EXPECT_LE(nearest, 60.0f) << "it never came to him: from " << start << " to " << nearest;
    EXPECT_FALSE(director->guardianSlain);
}

TEST_F(TideArenaRunTest, AStageBegunAtFrameZeroAndOneCarriedOn) {
    World& w = world();
    step(); // the script started for the host
    director->beginArena(w, 0);
    EXPECT_EQ(director->stageStart, 1u) << "never 0";
    EXPECT_EQ(director->arenaBegun, director->arenaBuilds);
    EXPECT_EQ(director->stage, 1u);
    EXPECT_GT(director->nextSpawn, 1u) << "the grace before the first spawn";

    TideDirector::Runner fallen;
    fallen.fallen = true;
    fallen.weapons = {{2, 3, 0}};
    fallen.offer = {{0, 2, 4}};
    director->runners["x/Ann"] = fallen;
    director->runners["Bob"] = TideDirector::Runner{};
    director->stage = 3;
    director->elitesSlain = 2;
    director->revives = 1;
    director->charms[77] = {true, 900};
    director->carriedOn = true;
    director->beginArena(w, 500);
    EXPECT_FALSE(director->carriedOn) << "read once";
    EXPECT_EQ(director->stage, 3u);
    EXPECT_EQ(director->elitesSlain, 2u);
    EXPECT_EQ(director->revives, 1u);
    ASSERT_EQ(director->runners.size(), 2u);
    EXPECT_EQ(director->runners["x/Ann"].weapons[0].level, 3) << "runners keep their kit";
    EXPECT_EQ(director->runners["x/Ann"].offeredAt, 500u) << "an open offer's time starts again";
    EXPECT_EQ(director->backPending, std::vector<std::string>{"x/Ann"}) << "the fallen to be brought back";
    EXPECT_EQ(director->charms[77].due, 0u);

    director->beginArena(w, 600);
    EXPECT_EQ(director->stage, 1u) << "a new run";
    EXPECT_TRUE(director->runners.empty());
    EXPECT_EQ(director->elitesSlain, 0u);
    EXPECT_TRUE(director->charms.empty());
    EXPECT_TRUE(director->backPending.empty());
    EXPECT_TRUE(lines.empty()) << firstLine();
}

TEST_F(TideArenaRunTest, SceneryWithAPlainOrNoHandlerIsMadeWalkThrough) {
    World& w = world();
    step(); // the first stage begun
    ServerObject* plain = w.createObject(things, "Barrel", 700, 700);
    ServerObject* none = w.createObject(things, "Crate", 760, 700);
    ServerObject* working = w.createObject(things, "CryptChest1", 820, 700);
    ServerObject* creature = w.createObject(things, "GiantLeech", 880, 700);
    ASSERT_TRUE(plain && none && working && creature);
    none->collideAtom = nullptr;
    working->collideAtom = handlerAtom("ChestCollide");
    for (const ServerObject* o : {plain, none, working, creature})
        ASSERT_FALSE(o->hasFlag(object_flag::NO_COLLIDE));
    director->beginArena(w, 10);
    EXPECT_TRUE(plain->hasFlag(object_flag::NO_COLLIDE)) << "DefaultCollide is a plain handler";
    EXPECT_TRUE(none->hasFlag(object_flag::NO_COLLIDE)) << "no handler matches the empty name";
    EXPECT_FALSE(working->hasFlag(object_flag::NO_COLLIDE)) << "a handler of its own stays";
    EXPECT_FALSE(creature->hasFlag(object_flag::NO_COLLIDE));
    EXPECT_GE(director->walkThrough, 2u);
}

TEST_F(TideArenaRunTest, TheGuardiansFallSchedulesTheNextStageAndItsLoad) {
    ServerObject* ann = addRunner(1, u"Ann");
    ASSERT_NE(ann, nullptr);
    step();
    director->options.advanceDelay = 0;
    director->guardianSlain = true;
    step();
    const std::uint32_t fell = world().frame;
    EXPECT_EQ(director->advanceDue, fell + 30) << "a delay of 0 counts as 1 s";
    EXPECT_TRUE(ann->enchantments & (1u << 23)) << "kept safe meanwhile";
    while (world().frame < fell + 30)
        step();
    EXPECT_EQ(director->advanceDue, 1u);
    EXPECT_EQ(director->stage, 2u);
    EXPECT_TRUE(director->carriedOn);
    EXPECT_EQ(host->nextMapOverride, std::optional<std::string>("ZUD_1.map")) << "a fresh arena asked for";
    EXPECT_TRUE(host->simulation().nextMapRequested) << "and the change requested";
    EXPECT_TRUE(lines.empty()) << firstLine();
}

TEST_F(TideArenaRunTest, TheResultsLingerThenTheLobbyIsAskedFor) {
    ServerObject* ann = addRunner(1, u"Ann");
    ASSERT_NE(ann, nullptr);
    step();
    runnerOf(1).fallen = true;
    step();
    const std::uint32_t ended = director->endedAt;
    EXPECT_EQ(ended, world().frame) << "everyone taken: the run ends";
    EXPECT_FALSE(director->won);
    while (world().frame < ended + 300) {
        step();
        ASSERT_EQ(director->endedAt, ended) << "at " << world().frame - ended;
    }
    step();
    EXPECT_EQ(world().frame, ended + 301);
    EXPECT_EQ(director->endedAt, 1u);
    EXPECT_EQ(host->nextMapOverride, std::optional<std::string>("ZUD_LOB.map"));
    EXPECT_TRUE(host->simulation().nextMapRequested) << "and the change requested";
}

TEST_F(TideArenaRunTest, ObserversOnlyAndNobodyAtAll) {
    step();
    step();
    EXPECT_EQ(director->endedAt, 0u) << "no players: the run does not end here";
    ServerObject* ann = addRunner(1, u"Ann");
    ASSERT_NE(ann, nullptr);
    director->options.holdPerPlayer = 0;
    ann->playerData->observing = 1;
    for (int i = 0; i < 300; ++i)
        step();
    EXPECT_TRUE(director->horde.members.empty()) << "nobody in play: no spawns";
    EXPECT_FALSE(director->guardianCame);
    EXPECT_EQ(director->endedAt, 0u);
    EXPECT_TRUE(director->prepared.empty()) << "an observer is not made ready";
}

TEST_F(TideArenaRunTest, HoldingPerPlayerCallsNoGuardian) {
    director->options.holdPerPlayer = 5;
    ServerObject* ann = addRunner(1, u"Ann");
    ASSERT_NE(ann, nullptr);
    for (int i = 0; i < 300; ++i)
        step();
    EXPECT_FALSE(director->guardianCame) << "past 6 s";
    EXPECT_TRUE(lines.empty()) << firstLine();
}

TEST_F(TideArenaRunTest, ARejoiningRunnerKeepsItsKitAndTheManaBarShowsExperience) {
    ServerObject* ann = addRunner(1, u"Ann", 1);
    ASSERT_NE(ann, nullptr);
    step();
    TideDirector::Runner& r = runnerOf(1);
    r.weapons.push_back({4, 2, 0});
    r.xp = 3; // of 5 for level 2
    ann->playerData->maxMana = 100;
    step();
    EXPECT_EQ(ann->playerData->mana, 60);
    ServerObject* bob = addRunner(2, u"Bob", 0);
    ASSERT_NE(bob, nullptr);
    bob->playerData->maxMana = 0;
    bob->playerData->mana = 7;
    step();
    EXPECT_EQ(bob->playerData->mana, 7) << "no mana bar: left alone";

    const std::string key = runnerKey(host->clients.at(1));
    host->removeClient(1);
    step();
    EXPECT_EQ(director->runners.count(key), 1u) << "a runner outlives its player";
    ServerObject* again = addRunner(1, u"Ann", 1);
    ASSERT_NE(again, nullptr);
    step();
    ASSERT_EQ(runnerOf(1).weapons.size(), 2u);
    EXPECT_EQ(runnerOf(1).weapons[1].kind, 4);
    EXPECT_EQ(runnerOf(1).unit, again->id);
}

TEST_F(TideArenaRunTest, ExperienceWisdomAndSeveralLevelsFromOneGem) {
    ServerObject* ann = addRunner(1, u"Ann");
    ASSERT_NE(ann, nullptr);
    step();
    TideDirector::Runner& r = runnerOf(1);
    r.level = 20; // 195 to the next
    r.passives[5] = 5;
    director->grantXp(*host, *ann, r, 10);
    EXPECT_EQ(r.xp, 17) << "10 with Wisdom 5: 1750 hundredths";
    EXPECT_EQ(r.xpCarry, 50);
    EXPECT_EQ(r.level, 20);
    EXPECT_EQ(director->hostInHand, nullptr) << "the hand put back";

    r.level = 1;
    r.xp = 0;
    r.xpCarry = 0;
    r.banked = 0;
    r.passives[5] = 0;
    director->glows.clear();
    director->grantXp(*host, *ann, r, 50); // 5, 15 and 25 to levels 2, 3 and 4
    EXPECT_EQ(r.level, 4);
    EXPECT_EQ(r.banked, 3);
    EXPECT_EQ(r.xp, 5);
    EXPECT_EQ(director->glows.size(), 3u) << "each level its glow";
    EXPECT_TRUE(lines.empty()) << firstLine();
}

TEST_F(TideArenaRunTest, OffersPicksAndTheHealWhenAllIsAtItsTop) {
    ServerObject* ann = addRunner(1, u"Ann");
    ASSERT_NE(ann, nullptr);
    step();
    TideDirector::Runner& r = runnerOf(1);
    r.level = 6;
    r.banked = 2;
    r.weapons.clear();
    for (std::uint8_t k : {0, 2, 3, 8, 13, 15})
        r.weapons.push_back({k, 5, 0});
    world().clientMessages.clear();
    director->offerPicks(*host, *ann, r);
    ASSERT_EQ(r.offer.size(), 3u);
    for (const auto& p : r.offer)
        EXPECT_EQ(p.kind, 1) << "six weapons at their top: only passives";
    bool told = false;
    for (const auto& m : world().clientMessages) {
        const std::string text(m.bytes.begin(), m.bytes.end());
        told = told || text.find("Level 5!") != std::string::npos;
    }
    EXPECT_TRUE(told) << "the offer is for level - banked + 1";

    r.passives = {5, 5, 5, 5, 3, 5};
    director->offerPicks(*host, *ann, r);
    ASSERT_EQ(r.offer.size(), 1u);
    EXPECT_EQ(r.offer[0].kind, 2) << "nothing left: the heal";

    ann->health = 10;
    EXPECT_TRUE(director->pick(*host, "Ann", 0)) << "found by its shown name";
    EXPECT_EQ(ann->health, ann->maxHealth);
    EXPECT_EQ(r.banked, 1);
    EXPECT_TRUE(r.offer.empty());
    EXPECT_FALSE(director->pick(*host, "Ann", 0)) << "no open offer";

    r.offer = {{0, 4, 2}};
    r.unit = 999999; // its unit gone
    EXPECT_TRUE(director->pick(*host, runnerKey(host->clients.at(1)), 0));
    EXPECT_EQ(r.weapons.back().kind, 4) << "the weapon comes all the same";
    EXPECT_TRUE(lines.empty()) << firstLine();
}

TEST_F(TideArenaRunTest, VitalityLowersTheBaseFirst) {
    ServerObject* ann = addRunner(1, u"Ann");
    ASSERT_NE(ann, nullptr);
    step();
    TideDirector::Runner& r = runnerOf(1);
    r.passives[1] = 1;
    r.baseHealth = 200;
    ann->maxHealth = 100;
    ann->health = 100;
    director->applyPassives(world(), *ann, r);
    EXPECT_EQ(r.baseHealth, 100) << "most health below the base lowers the base";
    EXPECT_EQ(ann->maxHealth, 229) << "Vitality 1 on the base asked for: 200 x 1.15 as floats";
    EXPECT_EQ(ann->health, 229) << "full health stays full";
}

TEST_F(TideArenaRunTest, APickedVitalityOrRecoveryShowsOnTheUnitAtOnce) {
    ServerObject* ann = addRunner(1, u"Ann");
    ASSERT_NE(ann, nullptr);
    step();
    TideDirector::Runner& r = runnerOf(1);
    const std::string key = runnerKey(host->clients.at(1));
    r.baseHealth = 200;
    ann->maxHealth = 200;
    ann->health = 200;
    r.offer = {{1, 1, 1}}; // Vitality 1
    ASSERT_TRUE(director->pick(*host, key, 0));
    EXPECT_EQ(r.passives[1], 1);
    EXPECT_EQ(ann->maxHealth, 229) << "200 x 1.15 as floats, before any passives turn";
    EXPECT_EQ(ann->health, 229) << "full health stays full";

    ann->health = 100;
    r.offer = {{1, 3, 1}}; // Recovery 1
    ASSERT_TRUE(director->pick(*host, key, 0));
    EXPECT_EQ(ann->health, 101) << "a point back at once";

    // A runner whose unit is gone still takes the pick.
    r.unit = 0;
    r.offer = {{1, 1, 2}};
    ASSERT_TRUE(director->pick(*host, key, 0));
    EXPECT_EQ(r.passives[1], 2);
    EXPECT_EQ(ann->maxHealth, 229) << "no unit in hand: nothing applied";
    EXPECT_EQ(firstLine(), "");
}

TEST_F(TideArenaRunTest, ArrowsFanAboutTheFoe) {
    ServerObject* ann = addRunner(1, u"Ann");
    ASSERT_NE(ann, nullptr);
    step();
    ServerObject* foe = world().createObject(things, "GiantLeech", ann->x + 100, ann->y);
    ASSERT_NE(foe, nullptr);
    world().updateGrid();
    TideDirector::Runner& r = runnerOf(1);
    r.weapons = {{2, 5, 0}};
    const std::size_t before = world().objects.size();
    director->weaponsStep(*host, {{ann, &r}});
    std::vector<int> directions;
    for (const auto& [id, o] : world().objects)
        if (o.typeId && things.types[o.typeId - 1u].name == "ArcherArrow")
            directions.push_back(static_cast<int>(o.facing));
    EXPECT_GT(world().objects.size(), before);
    std::sort(directions.begin(), directions.end());
    EXPECT_EQ(directions.size(), 6u) << "level 5: six arrows";
    // A fan of base - 20, -12, -4, +4, +12 and +20 for some base.
    bool fan = false;
    for (int base = 0; base < 256 && !fan; ++base) {
        std::vector<int> want;
        for (int off : {-20, -12, -4, 4, 12, 20})
            want.push_back((base + off + 256) % 256);
        std::sort(want.begin(), want.end());
        fan = want == directions;
    }
    EXPECT_TRUE(fan);
    EXPECT_GT(r.weapons[0].readyAt, world().frame);
    EXPECT_TRUE(lines.empty()) << firstLine();
}

TEST_F(TideArenaRunTest, AHiddenPlayersOwnWeaponsLeaveItUnseen) {
    ServerObject* ann = addRunner(1, u"Ann");
    ASSERT_NE(ann, nullptr);
    step();
    ServerObject* foe = world().createObject(things, "GiantLeech", ann->x + 100, ann->y);
    ASSERT_NE(foe, nullptr);
    world().updateGrid();
    TideDirector::Runner& r = runnerOf(1);
    const std::uint32_t invisible = 1u << 0;
    ann->enchantments |= invisible;
    r.hiddenUntil = world().frame + 100;
    r.weapons = {{2, 1, 0}};
    director->weaponsStep(*host, {{ann, &r}});
    EXPECT_GT(r.weapons[0].readyAt, world().frame + 5) << "it fired";
    EXPECT_TRUE(ann->enchantments & invisible) << "before its hidden-until frame";
    r.hiddenUntil = 0;
    r.weapons[0].readyAt = 0;
    director->weaponsStep(*host, {{ann, &r}});
    EXPECT_FALSE(ann->enchantments & invisible) << "a hostile act shows it";
}

TEST_F(TideArenaRunTest, DoomSparesTheGuardianAndWaitsOnTest7) {
    ServerObject* ann = addRunner(1, u"Ann", 1);
    ASSERT_NE(ann, nullptr);
    step();
    ServerObject* guardian = world().createObject(things, "GiantLeech", ann->x + 100, ann->y);
    ASSERT_NE(guardian, nullptr);
    world().updateGrid();
    director->guardianId = guardian->id;
    TideDirector::Runner& r = runnerOf(1);
    r.weapons = {{28, 1, 0}};
    director->readyTimers.pending.clear();
    director->weaponsStep(*host, {{ann, &r}});
    ASSERT_FALSE(director->readyTimers.pending.empty());
    const ReadyTimers::Wait& w = director->readyTimers.pending.back().wait;
    EXPECT_EQ(w.test, 7);
    EXPECT_EQ(w.enchant, 16) << "ENCHANT_DEATH";
    EXPECT_EQ(r.weapons[0].readyAt, world().frame + 5);
    EXPECT_TRUE(lines.empty()) << firstLine();
}

TEST_F(TideArenaRunTest, TheShrineBringsBackTheReadyFallen) {
    ServerObject* ann = addRunner(1, u"Ann");
    std::vector<ServerObject*> down{addRunner(2, u"Bob"), addRunner(3, u"Cid"), addRunner(4, u"Dee")};
    ASSERT_NE(ann, nullptr);
    for (ServerObject* u : down)
        ASSERT_NE(u, nullptr);
    step();
    Fight fight = host->simulation().fight(world().frame);
    for (std::uint8_t peer = 2; peer <= 4; ++peer) {
        runnerOf(peer).fallen = true;
        ASSERT_TRUE(makeObserver(fight, *host->playerObject(peer), 0, true));
    }
    down[2]->playerData->gameOverFrame = 5; // its game-over window up: not ready
    ServerObject* shrine = world().createObject(things, "SoulGate", ann->x + 10, ann->y);
    ASSERT_NE(shrine, nullptr);
    director->shrineId = shrine->id;
    std::vector<TideDirector::Holder> inPlay{{ann, &runnerOf(1)}};
    director->runShrine(*host, inPlay);
    ASSERT_TRUE(lines.empty()) << firstLine();
    EXPECT_FALSE(runnerOf(2).fallen);
    EXPECT_FALSE(runnerOf(3).fallen);
    EXPECT_TRUE(runnerOf(4).fallen);
    EXPECT_EQ(director->revives, 2u);
    EXPECT_EQ(director->shrineId, 0u);
    EXPECT_NE(shrine->deleted, 0);
    EXPECT_EQ(director->shrineDue, world().frame + 60 * 30) << "two of three: the clock starts again";

    ServerObject* again = world().createObject(things, "SoulGate", ann->x + 10, ann->y);
    director->shrineId = again->id;
    director->runShrine(*host, inPlay);
    EXPECT_EQ(director->shrineId, again->id) << "nobody ready: the shrine stays";
    EXPECT_EQ(again->deleted, 0);

    runnerOf(4).fallen = false;
    director->runShrine(*host, inPlay);
    EXPECT_EQ(director->shrineId, 0u) << "none fallen: the shrine goes";
    EXPECT_EQ(director->shrineDue, 0u);
    EXPECT_NE(again->deleted, 0);
}

TEST_F(TideArenaRunTest, TheRisingShrinesAnswerIsReadAsANumberAndNilIsNoShrine) {
    ServerObject* ann = addRunner(1, u"Ann");
    ServerObject* bob = addRunner(2, u"Bob");
    ASSERT_TRUE(ann && bob);
    step();
    runnerOf(2).fallen = true;
    auto& impl = director->script->impl();
    lua_State* L = impl.L();
    const auto answer = [&](const char* chunk) {
        ASSERT_EQ(luaL_loadstring(L, chunk), 0);
        const auto rule =
            std::find_if(impl.rules.begin(), impl.rules.end(), [](const auto& r) { return r.name == "riseShrine"; });
        ASSERT_NE(rule, impl.rules.end());
        rule->ref = qor::luau::lua_ref(L, -1);
        lua_pop(L, 1);
    };
    const std::vector<TideDirector::Holder> inPlay{{ann, &runnerOf(1)}};
    const struct {
        const char* chunk;
        std::uint32_t shrine;
    } cases[] = {{"return nil", 0}, {"return 'no number'", 0}, {"return '12'", 12}, {"return 34", 34}};
    world().frame = 500;
    for (const auto& c : cases) {
        answer(c.chunk);
        director->shrineId = 0;
        director->shrineDue = world().frame; // due now
        director->runShrine(*host, inPlay);
        EXPECT_EQ(director->shrineId, c.shrine) << c.chunk;
    }
    EXPECT_EQ(firstLine(), "");
}

TEST_F(TideArenaRunTest, TwoPlayersAtTheShrineBringTheFallenBackOnce) {
    ServerObject* ann = addRunner(1, u"Ann");
    ServerObject* bob = addRunner(2, u"Bob");
    ServerObject* cid = addRunner(3, u"Cid");
    for (ServerObject* u : {ann, bob, cid})
        ASSERT_NE(u, nullptr);
    step();
    Fight fight = host->simulation().fight(world().frame);
    runnerOf(3).fallen = true;
    ASSERT_TRUE(makeObserver(fight, *cid, 0, true));
    ServerObject* shrine = world().createObject(things, "SoulGate", ann->x + 10, ann->y);
    ASSERT_NE(shrine, nullptr);
    world().teleportObject(*bob, world().frame, ann->x - 10, ann->y);
    director->shrineId = shrine->id;
    const std::uint32_t revivesBefore = director->revives;
    director->runShrine(*host, {{ann, &runnerOf(1)}, {bob, &runnerOf(2)}});
    ASSERT_TRUE(lines.empty()) << firstLine();
    EXPECT_FALSE(runnerOf(3).fallen);
    EXPECT_EQ(director->revives, revivesBefore + 1) << "one touch a frame, however many stand there";
    EXPECT_EQ(director->shrineId, 0u);
    EXPECT_NE(shrine->deleted, 0);
}

TEST_F(TideArenaRunTest, StunTakesLightFoesFirst) {
    ServerObject* ann = addRunner(1, u"Ann");
    ASSERT_NE(ann, nullptr);
    step();
    // The heavy one nearer: the order of nearness alone would take it.
    ServerObject* heavy = world().createObject(things, "Wolf", ann->x + 60, ann->y);
    ServerObject* light = world().createObject(things, "GiantLeech", ann->x + 120, ann->y);
    ASSERT_NE(heavy, nullptr);
    ASSERT_NE(light, nullptr);
    heavy->mass = 40;
    light->mass = 5;
    world().updateGrid();
    TideDirector::Runner& r = runnerOf(1);
    r.weapons = {{18, 1, 0}}; // level 1: one foe
    director->weaponsStep(*host, {{ann, &r}});
    ASSERT_TRUE(lines.empty()) << firstLine();
    EXPECT_GT(r.weapons[0].readyAt, world().frame + 5) << "it was cast";
    const std::uint32_t heldOrSlowed = (1u << 5) | (1u << 4);
    for (int i = 0; i < 3; ++i)
        step();
    EXPECT_NE(light->enchantments & heldOrSlowed, 0u) << "the light foe first";
    EXPECT_EQ(heavy->enchantments & heldOrSlowed, 0u);
}

TEST_F(TideArenaRunTest, ChestsOpenedOrVanishedGiveAPick) {
    ServerObject* ann = addRunner(1, u"Ann");
    ASSERT_NE(ann, nullptr);
    step();
    ServerObject* chest = world().createObject(things, "CryptChest1", ann->x + 40, ann->y);
    ASSERT_NE(chest, nullptr);
    chest->flags |= object_flag::DEAD;
    director->chests = {{chest->id, chest->x, chest->y}, {999999, 10, 10}};
    director->runChests(*host);
    EXPECT_TRUE(director->chests.empty());
    EXPECT_EQ(runnerOf(1).banked, 2) << "each chest a pick for the nearest";
    ASSERT_EQ(director->openedChests.size(), 1u) << "a vanished chest has nothing to delete";
    world().frame += 599;
    director->runChests(*host);
    EXPECT_EQ(director->openedChests.size(), 1u) << "599 frames: still there";
    ++world().frame;
    director->runChests(*host);
    EXPECT_TRUE(director->openedChests.empty());
    EXPECT_NE(chest->deleted, 0);
    EXPECT_TRUE(lines.empty()) << firstLine();
}

TEST_F(TideArenaRunTest, AMagnetOverGemsWorthNothing) {
    ServerObject* ann = addRunner(1, u"Ann");
    ASSERT_NE(ann, nullptr);
    step();
    for (int i = 0; i < 2; ++i) {
        ServerObject* gem = world().createObject(things, "RedOrb", ann->x + 300 + 20.0f * i, ann->y);
        ASSERT_NE(gem, nullptr);
        director->gems.items.push_back({gem->id, 0, static_cast<std::int32_t>(world().frame)});
    }
    TideDirector::Runner& r = runnerOf(1);
    {
        HandGuard hand(*director, host.get(), ann, &r, world().frame);
        const double args[4] = {9, static_cast<double>(ann->id), ann->x, ann->y}; // the Magnet
        director->rule(TideDirector::Rule::pickupTaken, args, {});
    }
    EXPECT_TRUE(director->gems.items.empty()) << "the gems drawn";
    EXPECT_EQ(r.xp, 0);
    EXPECT_EQ(r.level, 1);
}

TEST_F(TideArenaRunTest, AGemWalkedToIsTakenForExperience) {
    ServerObject* ann = addRunner(1, u"Ann");
    ASSERT_NE(ann, nullptr);
    step();
    ServerObject* gem = world().createObject(things, "RedOrb", ann->x + 10, ann->y);
    ASSERT_NE(gem, nullptr);
    director->gems.items.push_back({gem->id, 3, static_cast<std::int32_t>(world().frame)});
    TideDirector::Runner& r = runnerOf(1);
    director->runGems(*host, {{ann, &r}});
    EXPECT_TRUE(director->gems.items.empty());
    EXPECT_EQ(r.xp, 3);
    ASSERT_FALSE(director->gemReach.empty());
    EXPECT_EQ(director->gemReach[0], 70.0f);
    EXPECT_TRUE(lines.empty()) << firstLine();
}

TEST_F(TideArenaRunTest, TheGuardianRemovedComesAgainAndOneWithNoUnitsToSpawnNear) {
    ServerObject* ann = addRunner(1, u"Ann");
    ASSERT_NE(ann, nullptr);
    step();
    director->scriptSpawn(*host, {}, true);
    EXPECT_TRUE(lines.empty()) << "spawnBoss with no units: " << firstLine();
    EXPECT_TRUE(director->guardianCame);
    ServerObject* stand = world().createObject(things, "GiantLeech", ann->x + 300, ann->y);
    ASSERT_NE(stand, nullptr);
    director->guardianId = stand->id;
    director->guardianDue = 0;
    step();
    EXPECT_EQ(director->guardianId, stand->id) << "still there: not called again";
    world().deleteObject(*stand);
    step();
    EXPECT_TRUE(director->guardianCame) << "removed by something else: called again at once";
    EXPECT_NE(director->guardianId, 0u);
    EXPECT_NE(director->guardianId, stand->id) << "a new guardian";
    EXPECT_TRUE(lines.empty()) << firstLine();
}

TEST_F(TideArenaRunTest, PlayersAreDisarmed) {
    ServerObject* ann = addRunner(1, u"Ann");
    ASSERT_NE(ann, nullptr);
    step();
    const Items items = Items::of(world());
    ServerObject* sword = items.giveNewItem(*ann, "Longsword", 0, false);
    ASSERT_NE(sword, nullptr);
    ASSERT_EQ(std::count(ann->inventory.begin(), ann->inventory.end(), sword->id), 1);
    step();
    EXPECT_EQ(std::count(ann->inventory.begin(), ann->inventory.end(), sword->id), 0) << "a weapon taken away";
    EXPECT_NE(sword->deleted, 0);
}

TEST_F(TideArenaRunTest, WolvesAreSummonedOnOpenGroundAndKept) {
    ServerObject* ann = addRunner(1, u"Ann", 2);
    ASSERT_NE(ann, nullptr);
    step();
    ServerObject* foe = world().createObject(things, "GiantLeech", ann->x + 150, ann->y);
    ASSERT_NE(foe, nullptr);
    world().updateGrid();
    TideDirector::Runner& r = runnerOf(1);
    r.weapons = {{34, 3, 0}}; // 1 + 3 div 2 = 2 wolves wanted
    director->weaponsStep(*host, {{ann, &r}});
    EXPECT_TRUE(lines.empty()) << firstLine();
    const std::uint64_t wolves = director->readyTimers.kept(world(), ann->id, 34);
    EXPECT_GE(wolves, 1u);
    EXPECT_LE(wolves, 2u) << "a try off open ground is used up all the same";
}

TEST_F(TideArenaRunTest, CharmedArmourActsForItsWearerAndBodiesGoInTime) {
    ServerObject* ann = addRunner(1, u"Ann");
    ASSERT_NE(ann, nullptr);
    step();
    ServerObject* shirt = world().createObject(things, "StreetShirt", ann->x, ann->y);
    ASSERT_NE(shirt, nullptr);
    shirt->holderId = ann->id;
    shirt->flags |= object_flag::EQUIPPED;
    director->charms[shirt->id] = {false, 0}; // warding
    director->charms[999999] = {true, 0};     // an item gone
    world().frame = (world().frame / 15 + 1) * 15;
    const std::uint32_t now = world().frame;
    director->runCharms(*host, {{ann, &runnerOf(1)}});
    EXPECT_EQ(director->charms.count(999999), 0u) << "a missing item is dropped";
    ASSERT_EQ(director->charms.count(shirt->id), 1u);
    EXPECT_EQ(director->charms[shirt->id].due, now + 600) << "warding looks again in 20 s";
    ++world().frame;
    director->charms[shirt->id].due = 0;
    director->runCharms(*host, {{ann, &runnerOf(1)}});
    EXPECT_EQ(director->charms[shirt->id].due, 0u) << "only on a multiple of 15 frames";

    ServerObject* dead = world().createObject(things, "GiantLeech", ann->x + 200, ann->y);
    ServerObject* risen = world().createObject(things, "GiantLeech", ann->x + 260, ann->y);
    ASSERT_TRUE(dead && risen);
    dead->flags |= object_flag::DEAD;
    director->bodies = {{dead->id, world().frame}, {risen->id, world().frame}, {999998, world().frame}};
    director->horde.members.clear();
    world().frame += 89;
    std::erase_if(director->bodies, [&](const TideDirector::Timed& b) { return director->bodyExpired(*host, b); });
    EXPECT_EQ(director->bodies.size(), 3u) << "89 frames: not yet";
    ++world().frame;
    std::erase_if(director->bodies, [&](const TideDirector::Timed& b) { return director->bodyExpired(*host, b); });
    EXPECT_TRUE(director->bodies.empty());
    EXPECT_NE(dead->deleted, 0) << "a dead body goes";
    ASSERT_EQ(director->horde.members.size(), 1u) << "one that got up joins the tide";
    EXPECT_EQ(director->horde.members[0].id, risen->id);
    EXPECT_TRUE(lines.empty()) << firstLine();
}

} // namespace
} // namespace qor::server::test
