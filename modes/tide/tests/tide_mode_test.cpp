// The Tide mode hosted: its registry entry, the options it makes for its
// director, the host set-up on real host options and a real game host, the
// "tide" console and the status line.
#include "modes/tide/tide_mode.h"

#include "modes/records/tide_records.h"
#include "modes/tide/tests/blocks_fixture.h"
#include "modes/tide/tide_director.h"
#include "modes/tide/tide_host.h"
#include "server/world/server_object.h"
#include "server/world/world.h"
#include "testdata/fixture_game.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace qor::modes {
namespace {

namespace fs = std::filesystem;
using qor::server::GameHost;
using qor::server::TideDirector;

ServerContext contextWith(std::map<std::string, std::string> options) {
    ServerContext c;
    c.seed = 4242;
    c.options = std::move(options);
    return c;
}

TEST(TideModeEntry, SortsBetweenItsNeighboursAndOwnsItsMaps) {
    Registry table;
    ModeEntry before, after;
    before.id = "first";
    before.order = 10;
    after.id = "third";
    after.order = 30;
    table.add(std::move(after));
    registerMode_tide(table);
    table.add(std::move(before));
    const std::vector<const ModeEntry*> list = table.list();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1]->id, "tide");
    const ModeEntry& e = *list[1];
    EXPECT_EQ(e.name, "Zavede Zire");
    EXPECT_EQ(e.switchName, "--undead-tide");
    EXPECT_EQ(e.opcodes, std::vector<std::uint8_t>{0xF5});
    ASSERT_EQ(e.options.size(), 7u);
    EXPECT_EQ(e.options[4].key, "perView");
    EXPECT_EQ(e.options[4].switchName, "--tide-per-view");
    for (const ModeOption& o : e.options) {
        EXPECT_EQ(o.kind, ModeOption::Text);
        EXPECT_FALSE(o.shownInHostMenu()) << o.key;
    }
    for (const auto& [name, owned] : std::map<std::string, bool>{
             {"ZUD_LOB", true}, {"zud_1", true}, {"ZUD_", false}, {"xZUD_1", false}, {"DEL_1", false}})
        EXPECT_EQ(e.ownsMapName(name), owned) << name;
    EXPECT_TRUE(table.isModeMap("ZUD_L2"));
    EXPECT_THROW(registerMode_tide(table), std::invalid_argument);

    qor::testdata::TempFolder folder("qor-tide-entry");
    auto records = e.openRecords(folder.path());
    EXPECT_NE(std::dynamic_pointer_cast<qor::server::TideRecords>(records), nullptr);
}

TEST(TideModeEntry, TheEntrysSweepTakesEveryTideFolderAndNothingElse) {
    qor::testdata::TempFolder folder("qor-tide-sweep");
    for (const char* name : {"zud_lob", "ZUD_1", "ZUD_", "Estate"})
        fs::create_directories(folder / name);
    std::ofstream(folder / "ZUD_2") << "a file";
    Registry table;
    registerMode_tide(table);
    EXPECT_EQ(table.find("tide")->removeGeneratedMaps(folder.path()), 2u);
    EXPECT_FALSE(fs::exists(folder / "zud_lob"));
    EXPECT_FALSE(fs::exists(folder / "ZUD_1"));
    EXPECT_TRUE(fs::exists(folder / "ZUD_"));
    EXPECT_TRUE(fs::exists(folder / "Estate"));
    EXPECT_TRUE(fs::exists(folder / "ZUD_2")) << "not a folder";
    EXPECT_EQ(table.find("tide")->removeGeneratedMaps(folder / "none"), 0u);
}

TEST(TideModeOptions, NoneGiveTheDefaults) {
    const TideDirector::Options o = tideOptions(contextWith({}), "here/maps");
    EXPECT_EQ(o.folder, fs::path("here/maps"));
    EXPECT_EQ(o.arenaMap, "ZUD_1");
    EXPECT_EQ(o.lobbyMap, "ZUD_LOB");
    EXPECT_EQ(o.seed, 4242u);
    EXPECT_EQ(o.biome, "");
    EXPECT_EQ(o.dawnSeconds, 1200u);
    EXPECT_EQ(o.guardianSeconds, 0u);
    EXPECT_EQ(o.perView, 60u);
    EXPECT_EQ(o.maxCreatures, 240u);
    EXPECT_EQ(o.holdPerPlayer, 0u);
    EXPECT_EQ(o.advanceDelay, 8u);
    EXPECT_EQ(o.graceSeconds, 5u);
    EXPECT_EQ(o.arenaRadius, 50u);
    EXPECT_EQ(o.shrineSeconds, 60u);
    EXPECT_FALSE(o.dawnWins);
    EXPECT_EQ(o.difficulty, 0);
    EXPECT_EQ(o.records, nullptr);
    EXPECT_FALSE(o.onFailure) << "no log function";
    EXPECT_FALSE(o.onParams);
    EXPECT_EQ(o.webHub, "");

    ServerContext slot = contextWith({{"seed", "4294967297"}, {"biome", "Dungeon"}});
    slot.slot = 2;
    const TideDirector::Options s = tideOptions(slot, "m");
    EXPECT_EQ(s.arenaMap, "ZUD_2");
    EXPECT_EQ(s.lobbyMap, "ZUD_L2");
    EXPECT_EQ(s.seed, 1u);
    EXPECT_EQ(s.biome, "Dungeon");

    ServerContext hub = contextWith({});
    hub.webHub = "hub.example";
    EXPECT_EQ(tideOptions(hub, "m").webHub, "hub.example");
}

TEST(TideModeOptions, TimesAndCountsAreHeldToTheirRanges) {
    struct Case {
        const char* key;
        const char* text;
        std::uint32_t want;
    };
    const Case cases[] = {
        {"minutes", "0.25", 15},
        {"minutes", "0.5", 30},
        {"minutes", "20", 1200},
        {"minutes", "inf", 15},
        {"minutes", "nan", 15},
        {"minutes", "-inf", 15},
        {"minutes", "words", 15},
        {"minutes", "1e300", 2147483647},
        {"boss", "0.1", 6},
        {"boss", "2", 120},
        {"boss", "inf", 6},
        {"boss", "nan", 6},
        {"perView", "0", 1},
        {"perView", "text", 1},
        {"perView", "5000", 1000},
        {"perView", "4294967297", 1000},
        {"perView", "99999999999999999999", 1000},
        {"perView", "-99999999999999999999", 1},
        {"max", "4001", 4000},
        {"max", "12", 12},
        {"hold", "-3", 0},
        {"hold", "4294967297", 1000},
    };
    for (const Case& c : cases) {
        const TideDirector::Options o = tideOptions(contextWith({{c.key, c.text}}), "m");
        const std::string key = c.key;
        const std::uint32_t got = key == "minutes"   ? o.dawnSeconds
                                  : key == "boss"    ? o.guardianSeconds
                                  : key == "perView" ? o.perView
                                  : key == "max"     ? o.maxCreatures
                                                     : o.holdPerPlayer;
        EXPECT_EQ(got, c.want) << c.key << " " << c.text;
    }
}

TEST(TideModeConsole, NamesByPrefixAsKeys) {
    const std::vector<std::string_view> names{"Sword", "Magic Missile", "Fireball", "Firewalk"};
    EXPECT_EQ(findTideNamed(names, "magicmiss"), 1u);
    EXPECT_EQ(findTideNamed(names, "MAGIC"), 1u);
    EXPECT_EQ(findTideNamed(names, "fire"), 2u) << "the first in number order";
    EXPECT_EQ(findTideNamed(names, "firew"), 3u);
    EXPECT_EQ(findTideNamed(names, "Swordx"), std::nullopt) << "longer than the name";
    EXPECT_EQ(findTideNamed(names, ""), std::nullopt);
    EXPECT_EQ(findTideNamed(names, "zzz"), std::nullopt);
}

// A Tide mode configured on the fixture's things, with the host options it
// filled and a game host made from them on its lobby.
class TideModeHost : public ::testing::Test {
protected:
    const qor::things::ThingDb things = qor::testdata::fixtureThingDb();
    qor::testdata::TempFolder folder{"qor-tide-mode"};
    std::vector<std::string> logged;
    std::unique_ptr<TideMode> mode;
    GameHost::Options options;
    std::unique_ptr<GameHost> host;
    const qor::things::GameData gameData{qor::server::test::kHostGameData};

    void SetUp() override {
        qor::testdata::installTestKeyTable();
        ServerContext c = contextWith({{"biome", "Dungeon"}});
        c.things = &things;
        c.log = [this](std::string_view line) { logged.emplace_back(line); };
        mode = std::make_unique<TideMode>(c);
        options.keys = qor::StockKeys(qor::testdata::testKeyTable());
        options.gameData = &gameData;
        options.mapsFolder = folder / "maps";
    }
    fs::path configure() { return mode->configure(options); }
    void startHost(const fs::path& lobby) { host = std::make_unique<GameHost>(things, lobby, options); }
    std::vector<std::string> console(std::string_view line) {
        auto answer = mode->console(*host, line);
        return answer ? *answer : std::vector<std::string>{"(not answered)"};
    }
};

TEST_F(TideModeHost, SetUpWritesTheLobbyAndHooksTheHost) {
    options.questMaps = {"a", "b", "c"};
    options.questScreens = 1;
    options.characterSaving = 1;
    bool delveHandled = false, oldTideHandled = false;
    options.modeMessages[0xF4] = [&delveHandled](GameHost&, std::uint8_t, std::span<const std::uint8_t>) {
        delveHandled = true;
    };
    options.modeMessages[0xF5] = [&oldTideHandled](GameHost&, std::uint8_t, std::span<const std::uint8_t>) {
        oldTideHandled = true;
    };
    EXPECT_EQ(mode->director(), nullptr);
    const fs::path lobby = configure();
    EXPECT_EQ(lobby, folder / "maps" / "ZUD_LOB" / "ZUD_LOB.map");
    EXPECT_TRUE(fs::exists(lobby));
    EXPECT_TRUE(options.quest);
    EXPECT_EQ(options.questMaps, std::vector<std::string>{"ZUD_1"});
    EXPECT_EQ(options.questScreens, 0);
    EXPECT_EQ(options.characterSaving, 0);
    EXPECT_TRUE(options.monstersAlert);
    EXPECT_EQ(options.gameName, "Zavede Zire");
    EXPECT_TRUE(options.mapHook && options.chatHook && options.onKeysCarried);
    startHost(lobby);
    options.modeMessages.at(0xF4)(*host, 1, {});
    options.modeMessages.at(0xF5)(*host, 1, {});
    EXPECT_TRUE(delveHandled) << "the Delving's handler kept";
    EXPECT_FALSE(oldTideHandled) << "the Tide's own handler in its place";

    // The lobby's change and another map's generate nothing.
    options.mapHook(lobby, host->world());
    options.mapHook(folder / "maps" / "Estate" / "Estate.map", host->world());
    EXPECT_FALSE(fs::exists(folder / "maps" / "ZUD_1"));
    EXPECT_TRUE(logged.empty());
    // The arena's change writes a fresh arena and tells the log of it.
    options.mapHook(folder / "maps" / "ZUD_1" / "ZUD_1.map", host->world());
    EXPECT_TRUE(fs::exists(folder / "maps" / "ZUD_1" / "ZUD_1.map"));
    EXPECT_EQ(logged, std::vector<std::string>{"arena generated (Dungeon)"});
}

TEST_F(TideModeHost, SetUpTwiceLeavesOneLobbyAndAnEmptyCallbackCallsNothing) {
    configure();
    const fs::path lobby = configure();
    std::size_t folders = 0;
    for (const auto& entry : fs::directory_iterator(folder / "maps"))
        folders += entry.is_directory() ? 1 : 0;
    EXPECT_EQ(folders, 1u);
    EXPECT_TRUE(fs::exists(lobby));

    GameHost::Options bare;
    const fs::path again = qor::server::setUpTideHost(*mode->director(), bare, {});
    EXPECT_EQ(again, lobby);
    startHost(lobby);
    bare.mapHook(folder / "maps" / "ZUD_1.map", host->world());
    EXPECT_TRUE(fs::exists(folder / "maps" / "ZUD_1" / "ZUD_1.map")) << "written with no one to tell";
    EXPECT_TRUE(logged.empty());
}

TEST_F(TideModeHost, TheConsoleAndTheLock) {
    const fs::path lobby = configure();
    startHost(lobby);
    mode->tick(*host, 0);
    EXPECT_FALSE(mode->isLocked());
    EXPECT_FALSE(mode->takeLockChanged());
    EXPECT_FALSE(mode->inPlay());
    EXPECT_EQ(mode->waitMs(), 15000);

    const std::vector<std::string> usage{TideMode::kUsage};
    const std::vector<std::string> nobody{"no such player in the arena"};
    for (const char* line : {"tide", "tidex", "tidestart", "delve start"})
        EXPECT_FALSE(mode->console(*host, line)) << line;
    EXPECT_EQ(console("tide give nobody sword 3"), nobody);
    EXPECT_EQ(console("tide give nobody SWORD 3"), nobody);
    EXPECT_EQ(console("tide give nobody magicmi 3"), nobody);
    EXPECT_EQ(console("tide give nobody Frob 3"), std::vector<std::string>{"no weapon named Frob"});
    EXPECT_EQ(console("tide passive nobody hast 2"), nobody);
    EXPECT_EQ(console("tide passive nobody sword 2"), std::vector<std::string>{"no passive named sword"});
    EXPECT_EQ(console("tide xp nobody 30"), nobody);
    for (const char* line : {"tide give nobody", "tide give nobody sword", "tide give nobody sword x", "tide xp nobody",
                             "tide frob", "tide "})
        EXPECT_EQ(console(line), usage) << line;

    EXPECT_EQ(console("tide start"), std::vector<std::string>{}) << "handled, nothing printed";
    EXPECT_TRUE(mode->isLocked());
    mode->tick(*host, 0);
    EXPECT_TRUE(mode->takeLockChanged());
    EXPECT_FALSE(mode->takeLockChanged()) << "once per change";
    mode->tick(*host, 0);
    EXPECT_FALSE(mode->takeLockChanged());
    // The host's solo-quest countdown turns the world to the quest and asks
    // for its only map, the arena.
    std::uint32_t ms = 1000;
    for (int i = 0; i < 60 && !(host->world().flags & qor::server::world_flag::Quest); ++i)
        host->frame(ms += 34);
    EXPECT_TRUE(host->world().flags & qor::server::world_flag::Quest);
    EXPECT_EQ(host->nextMapOverride, std::optional<std::string>("ZUD_1.map")) << "the run asks for its arena";

    mode->stop(*host);
    EXPECT_EQ(mode->removeGeneratedMaps(), 1) << "the lobby; no arena was written";
}

TEST(TideModeUnconfigured, AnswersNothing) {
    TideMode mode(contextWith({}));
    EXPECT_FALSE(mode.isLocked());
    EXPECT_FALSE(mode.inPlay());
    EXPECT_EQ(mode.removeGeneratedMaps(), 0);
}

class TideStatusLine : public qor::server::test::TideBlocksTest {};

TEST_F(TideStatusLine, CountsLiveCreaturesAboutEachPlayer) {
    const qor::things::ThingDb fixture = qor::testdata::fixtureThingDb();
    qor::testdata::installTestKeyTable();
    ServerContext c = contextWith({});
    c.things = &fixture;
    TideMode mode(c);
    EXPECT_FALSE(mode.statusLine(*host)) << "no director";
    GameHost::Options o;
    o.mapsFolder = folder / "maps";
    mode.configure(o);
    EXPECT_EQ(mode.statusLine(*host), std::optional<std::string>("zavede zire: 0 creatures of the tide, 0.0 live "
                                                                 "creatures in a player's view (at the end)"));
    addPlayer(1, u"Ana", 1000, 1000);
    addPlayer(2, u"Bo", 3000, 3000);
    ghoul(1100, 1000);
    ghoul(1000, 1250);
    ghoul(700, 800);
    ghoul(1500, 1000); // outside the view
    ghoul(1000, 1400); // outside the view
    make("Crate", 1050, 1000);
    ghoul(1050, 1050)->flags |= qor::server::object_flag::DEAD;
    world().updateGrid();
    EXPECT_DOUBLE_EQ(creaturesInView(*host), 1.5);
    EXPECT_EQ(mode.statusLine(*host), std::optional<std::string>("zavede zire: 0 creatures of the tide, 1.5 live "
                                                                 "creatures in a player's view (at the end)"));
}

} // namespace
} // namespace qor::modes
