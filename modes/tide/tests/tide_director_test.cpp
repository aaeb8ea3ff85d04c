// The Tide director on a real game host: its making, its frame on the maps,
// its failure lines, its owner functions, its support routines and its
// arena maps.
#include "modes/tide/tide_director.h"
#include "server/host/key_carry.h"

#include "modes/common/tests/watcher_fixture.h"
#include "modes/mapgen/biomes.h"
#include "modes/server/scripted_mode.h"
#include "modes/server/scripted_mode_impl.h"
#include "modes/tide/tests/tide_script_fixture.h"
#include "modes/tide/tide_rules.h"
#include "modes/tide_data/tide_data.h"
#include "server/host/host_settings.h"

#include "qor/things/spells.h"
#include "server/world/handler_atom.h"
#include "server/world/player_data.h"
#include "server/world/text_messages.h"
#include "testdata/fixture_game.h"
#include "testdata/test_key_table.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace qor::server::test {
namespace {

using R = TideDirector::Rule;

class TideDirectorTest : public qor::modes::test::WatchersTest {
protected:
    std::vector<std::string> lines;
    std::unique_ptr<TideDirector> director;

    void SetUp() override {
        things = tideThings();
        host = std::make_unique<GameHost>(things, writeMap(openFloor()), baseOptions());
        TideDirector::Options o;
        o.folder = folder / "maps";
        o.onFailure = [this](const std::string& line) { lines.push_back(line); };
        director = std::make_unique<TideDirector>(things, o);
    }
    // Calls owner.<name>(...) as a script would, outside any rule.
    std::vector<double> owner(const char* name, std::vector<double> args, int results = 1,
                              std::string* error = nullptr) {
        lua_State* L = director->script->impl().L();
        const int top = lua_gettop(L);
        lua_getglobal(L, "owner");
        lua_getfield(L, -1, name);
        for (double a : args)
            lua_pushnumber(L, a);
        std::vector<double> out;
        if (lua_pcall(L, static_cast<int>(args.size()), results, 0) != 0) {
            if (error)
                *error = lua_tostring(L, -1);
        } else {
            for (int i = results; i >= 1; --i)
                out.push_back(lua_isboolean(L, -i) ? (lua_toboolean(L, -i) ? 1 : 0) : lua_tonumber(L, -i));
        }
        lua_settop(L, top);
        return out;
    }
};

TEST_F(TideDirectorTest, MadeWithItsRulesAndTheGuardiansTime) {
    EXPECT_EQ(director->guardianDue, 1200u) << "no dawn win: the guardian comes at dawn";
    EXPECT_EQ(director->horde.period, 45) << "the script's setUp set the horde";
    EXPECT_EQ(director->horde.far, 1600.0f);
    EXPECT_EQ(director->phase, 0);
    EXPECT_EQ(director->rng, 1u);
    EXPECT_EQ(director->gems.most, 150u);
    EXPECT_EQ(director->pickups.most, 25u);
}

TEST_F(TideDirectorTest, AScriptThatCannotAnswerFailsTheMaking) {
    TideDirector::Options o = director->options;
    o.scriptBudget = 1; // not one rule can finish
    EXPECT_THROW(TideDirector(things, o), std::runtime_error);
}

TEST_F(TideDirectorTest, AnArenaWhosePlayerIsStillLoadingItStays) {
    host->mapName = "ZUD_1";
    host->clients[4].inGame = false; // on the host, still loading the map
    director->tick(*host);
    EXPECT_TRUE(director->onArena);
    EXPECT_FALSE(host->nextMapOverride) << "a player on the host keeps the arena";
    EXPECT_FALSE(host->simulation().nextMapRequested);
    host->clients.clear();
    director->tick(*host);
    EXPECT_EQ(host->nextMapOverride, std::optional<std::string>("ZUD_LOB.map"));
    EXPECT_TRUE(host->simulation().nextMapRequested) << "the change asked of the host";
    EXPECT_TRUE(lines.empty());
}

TEST_F(TideDirectorTest, AMapOfNeitherNameAndTwoTicksInOneFrame) {
    EXPECT_FALSE(director->tick(*host));
    EXPECT_EQ(director->attachedHost, host.get());
    EXPECT_FALSE(director->onLobby);
    EXPECT_FALSE(director->onArena);
    EXPECT_EQ(director->phase, 0);
    EXPECT_EQ(director->lastFrame, ~std::uint32_t{0}) << "neither map: no lobby or arena work";
    EXPECT_TRUE(lines.empty());
    TideDirector other(things, director->options);
    other.stop(*host);
    EXPECT_EQ(other.attachedHost, nullptr) << "stop for another host does nothing";
    director->stop(*host);
    EXPECT_EQ(director->attachedHost, nullptr);
}

TEST_F(TideDirectorTest, TheArenaMapWithNobodySendsToTheLobby) {
    host->mapName = "ZUD_1";
    director->tick(*host);
    EXPECT_TRUE(director->onArena);
    EXPECT_EQ(director->phase, 2);
    EXPECT_EQ(host->nextMapOverride, std::optional<std::string>("ZUD_LOB.map"));
    const std::uint32_t seen = director->lastFrame;
    EXPECT_EQ(seen, host->world().frame);
    host->mapName = "maps/zud_lob.MAP";
    EXPECT_TRUE(director->tick(*host)) << "back in the lobby: the run is reset";
    EXPECT_EQ(director->phase, 0);
    EXPECT_EQ(director->runs, 1u);
    EXPECT_EQ(director->arenaSeed, ((1u * 0x9e3779b9u) ^ 1u) * 0x85ebca77u + 1u);
    host->mapName = "ZUD_1.map";
    ++host->world().frame;
    director->tick(*host);
    host->mapName = "ZUD_LOB";
    ++host->world().frame;
    director->tick(*host);
    EXPECT_EQ(director->runs, 2u);
    EXPECT_EQ(director->arenaSeed, ((2u * 0x9e3779b9u) ^ 1u) * 0x85ebca77u + 2u) << "the third run's seed";
}

TEST_F(TideDirectorTest, FailuresAreCountedAndPacedPerPlace) {
    const std::runtime_error e("the Tide's rule spawn failed: boom");
    director->tick(*host);
    for (int i = 0; i < 4; ++i)
        director->reportFailure("its frame", e);
    director->reportFailure("a chat line", e);
    EXPECT_EQ(director->failures, 5u);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0],
              "SCRIPT FAILURE: Zavede Zire's script failed in its frame, its work there dropped: the Tide's "
              "rule spawn failed: boom");
    EXPECT_EQ(lines[1].find("a chat line"), 47u);
    host->world().frame += 150;
    director->reportFailure("its frame", e);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[2].find("(3 more here left out)"), std::string::npos) << lines[2];
}

TEST_F(TideDirectorTest, OwnerFunctionsOutsideARule) {
    EXPECT_EQ(owner("roll", {}), std::vector<double>{270369});
    EXPECT_EQ(owner("roll", {}), std::vector<double>{67634689});
    std::string error;
    owner("setDifficulty", {4}, 1, &error);
    EXPECT_NE(error.find("a difficulty"), std::string::npos) << error;
    error.clear();
    owner("setDifficulty", {-1}, 1, &error);
    EXPECT_NE(error.find("a difficulty"), std::string::npos);
    EXPECT_EQ(owner("setDifficulty", {2}), std::vector<double>{1}) << "in the lobby";
    EXPECT_EQ(director->difficulty, 2);
    director->phase = 2;
    EXPECT_EQ(owner("setDifficulty", {3}), std::vector<double>{0}) << "in the arena";
    EXPECT_EQ(director->difficulty, 2);
    EXPECT_EQ(owner("offerSize", {}), std::vector<double>{0}) << "no runner in hand";
    error.clear();
    owner("kit", {}, 2, &error);
    EXPECT_NE(error.find("owner: no runner in hand"), std::string::npos);
    error.clear();
    owner("hide", {5.5, 30}, 0, &error);
    EXPECT_NE(error.find("owner: not the player whose rule is running"), std::string::npos);
    owner("addGem", {77, 9}, 0);
    owner("addGem", {78, 3}, 0);
    error.clear();
    owner("setGem", {0, 1, 1}, 0, &error);
    EXPECT_NE(error.find("a gem's place"), std::string::npos);
    error.clear();
    owner("setGem", {3, 1, 1}, 0, &error);
    EXPECT_NE(error.find("a gem's place"), std::string::npos);
    owner("setGem", {2, 90, 300}, 0);
    EXPECT_EQ(director->gems.items[1].id, 90u);
    EXPECT_EQ(director->gems.items[1].value, 300u & 0xFF);
    EXPECT_EQ(owner("wearable", {1234}), std::vector<double>{0}) << "no such item, no host yet";
    director->tick(*host);
    ServerObject* crate = world().createObject(things, "Crate", 300, 300);
    ASSERT_NE(crate, nullptr);
    EXPECT_EQ(owner("wearable", {static_cast<double>(crate->id)}), std::vector<double>{1}) << "no armour table";
    owner("eliteSlain", {}, 0);
    EXPECT_EQ(director->elitesSlain, 1u);
    EXPECT_TRUE(director->chests.empty());
}

TEST_F(TideDirectorTest, AnnounceCutsALongLineAndNeedsAHost) {
    lua_State* L = director->script->impl().L();
    const auto announce = [L](const std::string& text) {
        lua_getglobal(L, "owner");
        lua_getfield(L, -1, "announce");
        lua_pushlstring(L, text.data(), text.size());
        const int rc = lua_pcall(L, 1, 0, 0);
        std::string error = rc != 0 ? lua_tostring(L, -1) : "";
        lua_settop(L, 0);
        return error;
    };
    EXPECT_NE(announce("x").find("owner.announce: no host"), std::string::npos);
    director->tick(*host);
    world().clientMessages.clear();
    EXPECT_EQ(announce(std::string(300, 'x')), "");
    ASSERT_EQ(world().clientMessages.size(), 1u);
    EXPECT_EQ(world().clientMessages[0].bytes, packText16(std::u16string(250, u'x'), 0)) << "the first 250";
    world().clientMessages.clear();
    EXPECT_EQ(announce("Zo\xC3\xAB rises"), "");
    ASSERT_EQ(world().clientMessages.size(), 1u);
    EXPECT_EQ(world().clientMessages[0].bytes, packText16(u"Zo\u00EB rises", 0)) << "UTF-8 decoded";
}

TEST_F(TideDirectorTest, EnchantmentAndSpellNumbersByName) {
    lua_State* L = director->script->impl().L();
    const auto ask = [L](const char* fn, const char* name, std::string* error) {
        lua_getglobal(L, "owner");
        lua_getfield(L, -1, fn);
        lua_pushstring(L, name);
        double out = -1;
        if (lua_pcall(L, 1, 1, 0) != 0)
            *error = lua_tostring(L, -1);
        else
            out = lua_tonumber(L, -1);
        lua_settop(L, 0);
        return out;
    };
    std::string error;
    EXPECT_EQ(ask("enchantBit", "ENCHANT_INVISIBLE", &error), 0);
    EXPECT_EQ(ask("enchantBit", "ENCHANT_SHIELD", &error), 26);
    EXPECT_EQ(ask("enchantBit", "ENCHANT_SNEAK", &error), 31);
    EXPECT_TRUE(error.empty()) << error;
    ask("enchantBit", "ENCHANT_NONE", &error);
    EXPECT_NE(error.find("an enchantment's name (ENCHANT_...)"), std::string::npos) << error;
    error.clear();
    EXPECT_EQ(ask("spellNumber", "SPELL_FIREBALL", &error), *qor::things::spellId("SPELL_FIREBALL"));
    ask("spellNumber", "FIREBALL", &error);
    EXPECT_NE(error.find("a spell's name (SPELL_...)"), std::string::npos) << error;
}

TEST_F(TideDirectorTest, TheHandGuardAndAPlayerCheck) {
    ServerObject* unit = addPlayer(1, u"Ana");
    ASSERT_NE(unit, nullptr);
    TideDirector::Runner& r = director->runners["Ana"];
    r.unit = unit->id;
    {
        HandGuard hand(*director, host.get(), unit, &r, 100);
        owner("hide", {static_cast<double>(unit->id), 30}, 0);
        EXPECT_EQ(r.hiddenUntil, 130u);
        std::string error;
        owner("hide", {unit->id + 0.5, 30}, 0, &error);
        EXPECT_NE(error.find("not the player"), std::string::npos);
        owner("setWeapon", {7, 3}, 0);
        owner("setWeapon", {7, 3}, 0);
        ASSERT_EQ(r.weapons.size(), 1u);
        EXPECT_EQ(r.weapons[0].level, 3) << "new at level 1, then 3";
    }
    EXPECT_EQ(director->runnerInHand, nullptr);
    EXPECT_EQ(director->frameInHand, 0u);
}

TEST_F(TideDirectorTest, SupportRoutines) {
    ServerObject* unit = addPlayer(1, u"Ana");
    ASSERT_NE(unit, nullptr);
    EXPECT_TRUE(unitInPlay(*unit));
    unit->playerData->observing = 1;
    EXPECT_FALSE(unitInPlay(*unit));
    unit->playerData->observing = 0;
    unit->health = 0;
    EXPECT_FALSE(unitInPlay(*unit));
    EXPECT_EQ(runnerKey(host->clients.at(1)), "Ana/Ana") << "the account, then the name";
    host->clients.at(1).accepted.profileText = {};
    EXPECT_EQ(runnerKey(host->clients.at(1)), "Ana");
    director->runners["a"].playerClass = 0;
    director->runners["b"].playerClass = 2;
    EXPECT_EQ(director->classMask(), 5);
    director->runners.clear();
    EXPECT_EQ(director->classMask(), 7);
    EXPECT_EQ(director->stageSeconds(1000), 0u) << "in the lobby";
    director->phase = 2;
    director->stageStart = 1000;
    EXPECT_EQ(director->stageSeconds(1095), 3u) << "95 frames";
    EXPECT_FALSE(generatedMapName("ZUD_"));
    EXPECT_TRUE(generatedMapName("zud_1"));
    EXPECT_FALSE(generatedMapName("ZUDA1"));
    // The ids the director keeps go through the host's own remap.
    const KeyCarry table{{5, 12}, {6, 0}};
    EXPECT_EQ(remapObjectId(&table, 5, CarryRule::Remap), 12u);
    EXPECT_EQ(remapObjectId(&table, 6, CarryRule::RemapDropping), 0u);
    EXPECT_EQ(remapObjectId(&table, 7, CarryRule::RemapMarking), 0xFFFFFFFFu);
    EXPECT_EQ(remapObjectId(&table, 6, CarryRule::RemapMarking), 0xFFFFFFFFu);
    EXPECT_EQ(remapObjectId(&table, 0, CarryRule::RemapMarking), 0u);
    EXPECT_EQ(remapObjectId(&table, 5, CarryRule::Clear), 0u);
    EXPECT_EQ(remapObjectId(&table, 7, CarryRule::Keep), 7u);
    EXPECT_EQ(remapObjectId(nullptr, 7, CarryRule::Keep), 0u);
    EXPECT_EQ(remapObjectId(nullptr, 7, CarryRule::Untouched), 7u);
    EXPECT_EQ(director->listedName(std::nullopt), "Zavede Zire");
    EXPECT_EQ(director->listedName(1075), "Tide 17m");
}

TEST(TideParams, TheArenaAndTheLobby) {
    const struct { int radius, expected; } radii[] = {{51, 50}, {5, 10}, {200, 110}, {50, 50}};
    for (const auto& r : radii)
        EXPECT_EQ(TideDirector::arenaParams(7, "Crypt", r.radius).radius, r.expected) << r.radius;
    const qor::mapgen::ArenaParams a = TideDirector::arenaParams(7, "Crypt", 50);
    EXPECT_EQ(a.seed, (7u * 2654435761u) + 17u) << "the seed mixed";
    EXPECT_EQ(a.biome, "Crypt");
    EXPECT_EQ(a.title, "Zavede Zire");
    EXPECT_EQ(a.gameFlags, 2u);
    EXPECT_EQ(a.maxPlayers, 6);
    EXPECT_EQ(a.centerX, 128);
    EXPECT_TRUE(a.items.empty());
    std::set<std::string> drawn;
    for (std::uint32_t seed = 1; seed < 400; ++seed)
        drawn.insert(TideDirector::arenaParams(seed, "", 50).biome);
    EXPECT_FALSE(drawn.contains("Shop"));
    EXPECT_FALSE(drawn.contains("Lava"));
    EXPECT_FALSE(drawn.contains(""));
    EXPECT_GE(drawn.size(), 8u) << "drawn by weight from the rest";
    const qor::mapgen::ArenaParams l = TideDirector::lobbyParams();
    EXPECT_EQ(l.title, "Zavede Zire Lobby");
    EXPECT_EQ(l.gameFlags, 0x80000000u);
    EXPECT_EQ(l.maxPlayers, 16);
    EXPECT_EQ(l.radius, 14);
    EXPECT_EQ(l.floorName, "CobblestoneGrayDark");
    EXPECT_TRUE(l.questExit);
    EXPECT_EQ(l.signs, (std::vector<std::string>{"Sign1", "Sign2", "Sign1", "Sign2", "Sign1", "Sign2", "Sign1"}));
    EXPECT_EQ(l.centre, std::vector<std::string>{"SignShop01"});
    EXPECT_EQ(l.seed, 3u);
    EXPECT_EQ(l.centerX, qor::mapgen::ArenaParams{}.centerX) << "not read back";
}

TEST_F(TideDirectorTest, AMapChangeOfAnotherNameAndAFailedBuild) {
    EXPECT_FALSE(director->mapChange("Other.map"));
    EXPECT_EQ(director->arenaBuilds, 0u);
    director->tick(*host);
    // This host's things lack the biomes' walls and floors: the build fails,
    // is reported and still counts.
    EXPECT_FALSE(director->mapChange("ZUD_1.map"));
    EXPECT_EQ(director->arenaBuilds, 1u);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("a map change (the arena's build)"), std::string::npos) << lines[0];
}

TEST(TideArena, AnArenaBuiltAndWrittenForTheFixturesDungeon) {
    const qor::things::ThingDb things = qor::testdata::fixtureThingDb();
    qor::testdata::installTestKeyTable();
    qor::testdata::TempFolder folder{"qor-tide-arena"};
    TideDirector::Options o;
    o.folder = folder / "maps";
    o.biome = "Dungeon";
    std::vector<std::string> lines;
    o.onFailure = [&lines](const std::string& line) { lines.push_back(line); };
    TideDirector director(things, o);
    const bool written = director.mapChange("ZUD_1");
    EXPECT_TRUE(lines.empty()) << (lines.empty() ? "" : lines[0]);
    ASSERT_TRUE(written);
    EXPECT_TRUE(std::filesystem::exists(folder / "maps" / "ZUD_1" / "ZUD_1.map"));
    EXPECT_EQ(director.arenaBuilds, 1u);
    EXPECT_EQ(director.lastBiome, "Dungeon");
}

TEST(TideArena, EachArenasSeedAndANextStageInAnotherLandUnlessTheBiomeIsFixed) {
    const qor::things::ThingDb things = qor::testdata::fixtureThingDb();
    qor::testdata::installTestKeyTable();
    qor::testdata::TempFolder folder{"qor-tide-seeds"};
    std::vector<qor::mapgen::ArenaParams> asked;
    const auto director = [&](std::string biome) {
        TideDirector::Options o;
        o.folder = folder / "maps";
        o.seed = 5;
        o.biome = std::move(biome);
        o.onFailure = [](const std::string& line) { ADD_FAILURE() << line; };
        o.onParams = [&asked](qor::mapgen::ArenaParams& p) { asked.push_back(p); };
        return std::make_unique<TideDirector>(things, o);
    };
    const auto drawn = [](std::uint32_t seed) { return TideDirector::arenaParams(seed, "", 50); };

    std::unique_ptr<TideDirector> d = director("");
    ASSERT_TRUE(d->mapChange("ZUD_1"));
    ASSERT_EQ(asked.size(), 1u);
    const std::uint32_t first = 5u * 0x9e3779b1u + 1u;
    EXPECT_EQ(asked[0].seed, drawn(first).seed) << "the first stage of the first run";
    EXPECT_EQ(asked[0].biome, drawn(first).biome);
    EXPECT_EQ(d->lastBiome, asked[0].biome);

    // The same land drawn again for a carried-on stage is drawn anew.
    d->carriedOn = true;
    std::uint32_t seed = 5u * 0x9e3779b1u + 1u * 0x9e37u + 1u;
    qor::mapgen::ArenaParams expected = drawn(seed);
    for (int i = 0; i < 32 && expected.biome == d->lastBiome; ++i) {
        seed = seed * 0x9e3779b1u + 7u;
        expected = drawn(seed);
    }
    ASSERT_TRUE(d->mapChange("ZUD_1"));
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_NE(asked[1].biome, asked[0].biome) << "a next stage rises in another land";
    EXPECT_EQ(asked[1].biome, expected.biome);
    EXPECT_EQ(asked[1].seed, expected.seed);

    asked.clear();
    d = director("Crypt");
    d->carriedOn = true;
    d->lastBiome = "Crypt";
    ASSERT_TRUE(d->mapChange("ZUD_1"));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].biome, "Crypt") << "a fixed biome is never redrawn";
}

TEST(TideArena, AnArenaOfEveryBiomeBuildsFromTheFixture) {
    const qor::things::ThingDb things = qor::testdata::fixtureThingDb();
    qor::testdata::installTestKeyTable();
    qor::testdata::TempFolder folder{"qor-tide-biomes"};
    TideDirector::Options o;
    o.folder = folder / "maps";
    o.arenaRadius = 20;
    std::vector<std::string> lines;
    o.onFailure = [&lines](const std::string& line) { lines.push_back(line); };
    for (const qor::mapgen::Biome& biome : qor::mapgen::allBiomes()) {
        o.biome = std::string(biome.name);
        TideDirector director(things, o);
        EXPECT_TRUE(director.mapChange("ZUD_1")) << biome.name << ": " << (lines.empty() ? "" : lines.back());
        EXPECT_EQ(director.lastBiome, biome.name);
    }
    EXPECT_TRUE(lines.empty()) << lines.size() << " failed, the first: " << (lines.empty() ? "" : lines[0]);
}

TEST(TideArena, TheLobbyWrittenForTheFixture) {
    const qor::things::ThingDb things = qor::testdata::fixtureThingDb();
    qor::testdata::installTestKeyTable();
    qor::testdata::TempFolder folder{"qor-tide-lobby"};
    TideDirector::Options o;
    o.folder = folder / "maps";
    TideDirector director(things, o);
    const std::filesystem::path path = director.writeLobbyMap();
    EXPECT_EQ(path, folder / "maps" / "ZUD_LOB" / "ZUD_LOB.map");
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(director.removeGeneratedMaps(), 1) << "the lobby's folder; no arena yet";
    EXPECT_FALSE(std::filesystem::exists(path));
}

// The fixture folder's lobby, as a host loads it: all seven signs (the
// second kind too, whose lines tell of the gate), the gate and the records
// board are things of the world the director finds.
TEST(TideArena, TheFixturesLobbyHasEverySignTheGateAndTheBoard) {
    const qor::things::ThingDb things = qor::testdata::fixtureThingDb();
    qor::testdata::installTestKeyTable();
    qor::testdata::TempFolder folder{"qor-tide-lobby-things"};
    TideDirector::Options o;
    o.folder = folder / "maps";
    std::vector<std::string> lines;
    o.onFailure = [&lines](const std::string& line) { lines.push_back(line); };
    TideDirector director(things, o);
    const std::filesystem::path lobby = director.writeLobbyMap();
    const qor::things::GameData gameData{kHostGameData};
    GameHost::Options h;
    h.gameName = "tide";
    h.keys = qor::StockKeys(qor::testdata::testKeyTable());
    h.gameData = &gameData;
    GameHost host(things, lobby, h);
    director.tick(host);
    host.frame(1034);
    director.tick(host);
    ASSERT_TRUE(director.onLobby) << host.mapName;
    EXPECT_EQ(director.lobbySigns.size(), 7u);
    EXPECT_NE(director.gateId, 0u);
    EXPECT_NE(director.boardId, 0u);
    EXPECT_TRUE(lines.empty()) << (lines.empty() ? "" : lines[0]);
}

TEST(TideArena, FromTheLobbyTheHostAsksForTheArenaAndLoadsTheFreshOne) {
    const qor::things::ThingDb things = qor::testdata::fixtureThingDb();
    qor::testdata::installTestKeyTable();
    qor::testdata::TempFolder folder{"qor-tide-run"};
    TideDirector::Options o;
    o.folder = folder / "maps";
    o.biome = "Dungeon";
    std::vector<std::string> lines;
    o.onFailure = [&lines](const std::string& line) { lines.push_back(line); };
    TideDirector director(things, o);
    const std::filesystem::path lobby = director.writeLobbyMap();
    const qor::things::GameData gameData{kHostGameData};
    GameHost::Options h;
    h.gameName = "tide";
    h.keys = qor::StockKeys(qor::testdata::testKeyTable());
    h.gameData = &gameData;
    std::vector<std::string> asked;
    h.mapHook = [&director, &asked](const std::filesystem::path& path, World&) {
        asked.push_back(path.filename().string());
        director.mapChange(path.stem().string());
    };
    GameHost host(things, lobby, h);
    director.tick(host);
    EXPECT_TRUE(director.onLobby) << host.mapName;
    EXPECT_FALSE(std::filesystem::exists(folder / "maps" / "ZUD_1"));
    host.changeMap("ZUD_1", std::nullopt);
    std::uint32_t now = 1000;
    for (int i = 0; i < 4 && !director.onArena; ++i) {
        host.frame(now += 34);
        director.tick(host);
    }
    EXPECT_EQ(asked, std::vector<std::string>{"ZUD_1.map"});
    EXPECT_TRUE(std::filesystem::exists(folder / "maps" / "ZUD_1" / "ZUD_1.map")) << "written as the host asked";
    EXPECT_TRUE(director.onArena) << host.mapName;
    EXPECT_EQ(director.phase, 2);
    EXPECT_EQ(director.arenaBuilds, 1u);
    EXPECT_TRUE(lines.empty()) << (lines.empty() ? "" : lines[0]);

    // Back in the lobby the gate the director watches is the gate of the
    // lobby loaded anew.
    host.changeMap("ZUD_LOB", std::nullopt);
    for (int i = 0; i < 4 && !director.onLobby; ++i) {
        host.frame(now += 34);
        director.tick(host);
    }
    host.frame(now += 34);
    director.tick(host);
    ASSERT_TRUE(director.onLobby) << host.mapName;
    EXPECT_EQ(director.phase, 0);
    std::uint32_t gate = 0;
    for (const auto& [id, object] : host.world().objects)
        if (!object.destroyed() && object.typeId && things.types[object.typeId - 1u].name == "GauntletExitA")
            gate = id;
    EXPECT_NE(gate, 0u);
    EXPECT_EQ(director.gateId, gate);
    EXPECT_TRUE(lines.empty()) << (lines.empty() ? "" : lines[0]);
}

class TideLobbyTest : public qor::modes::test::WatchersTest {
protected:
    std::vector<std::string> lines;
    std::unique_ptr<TideDirector> director;

    void SetUp() override {
        things = tideThings();
        host = std::make_unique<GameHost>(things, writeMap(openFloor()), baseOptions());
        TideDirector::Options o;
        o.folder = folder / "maps";
        o.onFailure = [this](const std::string& line) { lines.push_back(line); };
        director = std::make_unique<TideDirector>(things, o);
        host->mapName = "ZUD_LOB";
    }
    void frame() {
        ++host->world().frame;
        director->tick(*host);
    }
};

TEST_F(TideLobbyTest, AClientOfThisSystemIsAskedWithdrawnAndBeginsAfter450Frames) {
    ServerObject* gate = world().createObject(things, "GauntletExitA", 1000, 1000);
    ASSERT_NE(gate, nullptr);
    TestClient& bea = joinSystem(u"Bea");
    arrive(bea);
    HostedPlayer* hostedBea = hosted(bea);
    ASSERT_NE(hostedBea, nullptr);
    ServerObject* unit = world().objectById(hostedBea->objectId);
    ASSERT_NE(unit, nullptr);
    const auto asks = [&bea] {
        std::vector<Bytes> out;
        for (const Bytes& m : bea.messages())
            if (m.size() >= 5 && m[0] == 0xF5 && m[1] == 6)
                out.push_back(m);
        return out;
    };
    moveTo(*unit, 2000, 2000);
    world().updateGrid();
    frame();
    moveTo(*unit, 1005, 1000);
    world().updateGrid();
    frame();
    turns(2);
    ASSERT_EQ(asks().size(), 1u);
    EXPECT_EQ(asks()[0], (Bytes{0xF5, 0x06, 0x01, 0x00, 0x00})) << "asked, the difficulty 0 shown";
    EXPECT_EQ(director->phase, 0) << "an asked player does not begin the run at once";
    {
        lua_State* L = director->script->impl().L();
        const auto refresh = [L] {
            lua_getglobal(L, "owner");
            lua_getfield(L, -1, "refreshAsks");
            const int rc = lua_pcall(L, 0, 0, 0);
            std::string error = rc ? lua_tostring(L, -1) : "";
            lua_settop(L, 0);
            return error;
        };
        EXPECT_NE(refresh().find("owner: no host in hand"), std::string::npos);
        director->difficulty = 2;
        HandGuard hand(*director, host.get(), nullptr, nullptr, world().frame);
        EXPECT_EQ(refresh(), "");
        turns(2);
        ASSERT_EQ(asks().size(), 2u);
        EXPECT_EQ(asks()[1], (Bytes{0xF5, 0x06, 0x01, 0x00, 0x02})) << "the open ask shows the new difficulty";
        director->difficulty = 0;
    }
    moveTo(*unit, 2000, 2000);
    world().updateGrid();
    frame();
    turns(2);
    ASSERT_EQ(asks().size(), 3u);
    EXPECT_EQ(asks()[2], (Bytes{0xF5, 0x06, 0x01, 0x00, 0xFF})) << "stepping out withdraws the ask";
    moveTo(*unit, 1005, 1000);
    world().updateGrid();
    frame();
    EXPECT_EQ(director->asks.size(), 1u) << "asked again";
    world().frame += 451;
    frame();
    EXPECT_EQ(director->phase, 1) << "450 frames unanswered: the run begins";
}

TEST_F(TideLobbyTest, AnOfferGoesToTheRunnersClientOfThisSystemOnly) {
    TestClient& bea = joinSystem(u"Bea");
    arrive(bea);
    TestClient& ann = join(u"Ann");
    arrive(ann);
    const std::string key = runnerKey(*hosted(bea));
    EXPECT_EQ(TideDirector::clientOf(*host, key), hosted(bea)->peer);
    EXPECT_EQ(TideDirector::clientOf(*host, runnerKey(*hosted(ann))), std::nullopt) << "a stock client";
    TideDirector::Runner r;
    r.level = 4;
    r.banked = 2;
    r.offer = {{0, 4, 1}, {1, 5, 2}};
    world().frame = 1000;
    r.offeredAt = 970;
    director->sendOffer(*host, key, r);
    r.offer.clear();
    director->sendOffer(*host, key, r);
    director->sendOffer(*host, runnerKey(*hosted(ann)), r);
    turns(2);
    std::vector<Bytes> offers;
    for (const Bytes& m : bea.messages())
        if (m.size() >= 4 && m[0] == 0xF5 && m[1] == 3)
            offers.push_back(m);
    ASSERT_EQ(offers.size(), 2u);
    EXPECT_EQ(offers[0], (Bytes{0xF5, 0x03, 0x09, 0x00, 0x03, 0x09, 0x02, 0x00, 0x04, 0x01, 0x01, 0x05, 0x02}))
        << "level 4 - 2 + 1, (970 + 300 - 1000 + 29) / 30 seconds";
    EXPECT_EQ(offers[1], (Bytes{0xF5, 0x03, 0x03, 0x00, 0x00, 0x00, 0x00})) << "no open offer: an empty one";
    for (const Bytes& m : ann.messages())
        EXPECT_FALSE(m.size() >= 2 && m[0] == 0xF5) << "nothing for a stock client";
}

TEST_F(TideLobbyTest, APickupDropOfAKindPastEitherEndMakesNothing) {
    EXPECT_FALSE(director->dropPickup(*host, -1, 500, 500));
    EXPECT_FALSE(director->dropPickup(*host, 16, 500, 500)) << "16 pickups: kinds 0 to 15";
    EXPECT_FALSE(director->dropPickup(*host, 1, 500, 500)) << "no Meat type in this world";
    EXPECT_TRUE(director->pickups.items.empty());
    ASSERT_TRUE(director->dropPickup(*host, 0, 500, 500));
    ASSERT_EQ(director->pickups.items.size(), 1u);
    const ServerObject* potion = world().objectById(director->pickups.items[0].id);
    ASSERT_NE(potion, nullptr);
    EXPECT_TRUE(potion->hasFlag(0x40));
    EXPECT_EQ(potion->classes & 0x10u, 0u) << "never eaten as food";
    EXPECT_EQ(potion->collideAtom, handlerAtom("TrapPickup"));
}

TEST_F(TideLobbyTest, GlowsAndOpenedChestsGoWhenTheirTimeIsUp) {
    ServerObject* glow = world().createObject(things, "Crate", 500, 500);
    ServerObject* chest = world().createObject(things, "CryptChest1", 600, 500);
    ASSERT_TRUE(glow && chest);
    world().frame = 1000;
    const TideDirector::Timed g{glow->id, 941}, c{chest->id, 401};
    EXPECT_FALSE(director->glowExpired(*host, g)) << "59 frames of 60";
    EXPECT_FALSE(director->chestExpired(*host, c)) << "599 frames of 600";
    world().frame = 1001;
    EXPECT_TRUE(director->glowExpired(*host, g));
    EXPECT_TRUE(director->chestExpired(*host, c));
    EXPECT_NE(glow->deleted, 0);
    EXPECT_NE(chest->deleted, 0);
    EXPECT_TRUE(director->glowExpired(*host, g)) << "gone already: still up";
}

TEST_F(TideLobbyTest, TheBoardTellsAnArrivalAtOnceAndOneBackTooSoonWhenTwentySecondsArePast) {
    ServerObject* board = world().createObject(things, "SignShop01", 1500, 300);
    ASSERT_NE(world().createObject(things, "GauntletExitA", 1000, 2000), nullptr);
    ServerObject* unit = addPlayer(1, u"Ana", 2000, 2000);
    ASSERT_TRUE(board && unit);
    world().updateGrid();
    frame();
    const std::string empty = "The Tide's best: no runs on record yet.";
    const auto told = [&] {
        int n = 0;
        for (const auto& m : world().clientMessages)
            n += m.target == unit->id &&
                 std::search(m.bytes.begin(), m.bytes.end(), empty.begin(), empty.end()) != m.bytes.end();
        world().clientMessages.clear();
        return n;
    };
    const auto go = [&](float x, float y) {
        moveTo(*unit, x, y);
        world().updateGrid();
        frame();
    };
    told();
    go(1500, 330);
    EXPECT_EQ(told(), 1) << "an arrival is told at once";
    const std::uint32_t first = world().frame;
    go(2000, 2000);
    go(1500, 330);
    EXPECT_EQ(told(), 0) << "back within 20 seconds: not yet";
    int later = 0;
    std::uint32_t toldAt = 0;
    while (world().frame < first + 650) {
        frame();
        if (const int n = told()) {
            later += n;
            toldAt = world().frame;
        }
    }
    EXPECT_EQ(later, 1) << "told once the 20 seconds are over, then not again while staying";
    EXPECT_EQ(toldAt, first + 600);
    EXPECT_TRUE(lines.empty()) << (lines.empty() ? "" : lines[0]);
}

TEST_F(TideLobbyTest, TheFirstSevenSignsSpeakTheirRules) {
    std::vector<ServerObject*> signs;
    for (int i = 0; i < 8; ++i)
        signs.push_back(
            world().createObject(things, i % 2 ? "Sign2" : "Sign1", 200.0f + static_cast<float>(i) * 200, 300));
    ASSERT_NE(world().createObject(things, "GauntletExitA", 1000, 2000), nullptr);
    ServerObject* unit = addPlayer(1, u"Ana", 2000, 2000);
    ASSERT_NE(unit, nullptr);
    world().updateGrid();
    frame();
    const std::vector<std::string>& rules = tideData().rules;
    ASSERT_EQ(rules.size(), 7u);
    // How many queued messages carry the start of that rule's text (an
    // ASCII line goes in bytes).
    const auto said = [this](const std::string& text) {
        const Bytes start(text.begin(), text.begin() + 24);
        int n = 0;
        for (const auto& m : world().clientMessages)
            n += std::search(m.bytes.begin(), m.bytes.end(), start.begin(), start.end()) != m.bytes.end();
        return n;
    };
    for (std::size_t i = 0; i < signs.size(); ++i) {
        world().clientMessages.clear();
        moveTo(*unit, signs[i]->x, signs[i]->y + 20);
        world().updateGrid();
        frame();
        for (std::size_t k = 0; k < rules.size(); ++k)
            EXPECT_EQ(said(rules[k]), i == k ? 1 : 0) << "at sign " << i << ", rule " << k;
    }
    EXPECT_TRUE(lines.empty()) << (lines.empty() ? "" : lines[0]);
}

TEST_F(TideLobbyTest, TheLobbysThingsFoundAndAStockPlayerAtTheGateBeginsTheRun) {
    for (int i = 7; i >= 0; --i)
        world().createObject(things, i % 2 ? "Sign2" : "Sign1", 200.0f + static_cast<float>(i) * 100, 300);
    ServerObject* gate = world().createObject(things, "GauntletExitA", 1000, 1000);
    ServerObject* board = world().createObject(things, "SignShop01", 1500, 300);
    ServerObject* unit = addPlayer(1, u"Ana", 2000, 2000);
    ASSERT_TRUE(gate && board && unit);
    world().updateGrid();
    frame();
    EXPECT_TRUE(lines.empty()) << (lines.empty() ? "" : lines[0]);
    EXPECT_EQ(director->gateId, gate->id);
    EXPECT_EQ(director->boardId, board->id);
    ASSERT_EQ(director->lobbySigns.size(), 8u);
    EXPECT_LT(world().objectById(director->lobbySigns[0])->x, world().objectById(director->lobbySigns[7])->x)
        << "west to east";
    EXPECT_EQ(director->phase, 0);
    EXPECT_EQ(host->options.gameName, "Zavede Zire");
    director->gateId = 0;
    director->tick(*host);
    EXPECT_EQ(director->gateId, 0u) << "a second tick in the same frame runs no lobby work";
    frame();
    EXPECT_EQ(director->gateId, gate->id) << "the next frame finds the gate again";

    moveTo(*unit, 1005, 1000);
    world().updateGrid();
    frame();
    EXPECT_EQ(director->phase, 1) << "a stock client is not asked: the run begins";
    const AccessSettings access = host->accessSettings();
    EXPECT_EQ(access.allowListOnly, 1);
    EXPECT_EQ(access.allowList, std::vector<std::string>{"Ana"});
    ASSERT_NE(director->savedAccess, nullptr);
    EXPECT_EQ(director->savedAccess->allowListOnly, 0);
    director->startRun(*host);
    EXPECT_EQ(director->phase, 1) << "startRun outside the lobby does nothing";
    director->stop(*host);
    EXPECT_EQ(host->accessSettings().allowListOnly, 0) << "a mode stopped mid-run opens the game again";
}

TEST_F(TideLobbyTest, TheLobbysThingsAreFoundAgainWhenTheGatesIdNamesAnotherThingOrTheLobbyLoadsAfterARun) {
    ServerObject* gate = world().createObject(things, "GauntletExitA", 1000, 1000);
    ASSERT_NE(gate, nullptr);
    frame();
    ASSERT_EQ(director->gateId, gate->id);

    // The id the lobby found now names a sign: the gate is looked for again.
    gate->typeAtom = handlerAtom("Sign1");
    ServerObject* second = world().createObject(things, "GauntletExitA", 1200, 1000);
    ASSERT_NE(second, nullptr);
    frame();
    EXPECT_EQ(director->gateId, second->id);
    ASSERT_EQ(director->lobbySigns.size(), 1u);
    EXPECT_EQ(director->lobbySigns[0], gate->id);

    // Back from a run the lobby is searched anew, though the old gate stands.
    ServerObject* third = world().createObject(things, "GauntletExitA", 1400, 1000);
    ASSERT_NE(third, nullptr);
    frame();
    EXPECT_EQ(director->gateId, second->id) << "an unchanged lobby keeps what it found";
    director->phase = 2;
    frame();
    EXPECT_EQ(director->phase, 0);
    EXPECT_EQ(director->gateId, third->id) << "the last gate in the world's order";
    EXPECT_TRUE(lines.empty()) << (lines.empty() ? "" : lines[0]);
}

} // namespace
} // namespace qor::server::test
