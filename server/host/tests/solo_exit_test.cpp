// The solo game as the program hosts it (the shipped rules under the game
// host's own): a player walking into a level exit saves the game under
// "WORKING" and goes on to the exit's map; a second host continuing that
// save gives the player back what he carried.

#include "server/host/tests/host_fixture.h"

#include "server/saves/save_games.h"

#include "server/world/handler_atom.h"

#include "script/compile.h"
#include "script/object_file.h"

#include "qor/core/directions.h"
#include "qor/map/map_file.h"
#include "qor/map/xfer_fixtures.h"
#include "qor/net/player_input.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace qor::server::test {
namespace {

namespace fs = std::filesystem;

// A solo map (its information names the solo game): a plain game on it is
// co-operative, and its players keep what they carry from map to map.
qor::testdata::MapBuilder soloMap(qor::testdata::MapBuilder m) {
    m.info = qor::map::MapInfo{};
    m.info->gameTypes = 0x1;
    return m;
}

// The first map: a solo map with an exit at (700, 400) to "second.map".
qor::testdata::MapBuilder exitMap() {
    qor::testdata::MapBuilder m = soloMap(hostMap());
    auto& exit = m.addObject("TownExit", 6, 700, 400);
    exit.version = 60;
    qor::map::xfer::Exit e;
    e.map = "second.map";
    e.pointX = 420;
    e.pointY = 420;
    exit.data = qor::testdata::MapBuilder::kindData(e, exit.version, 0x20, 0, exit);
    return m;
}

// The host's things with players that touch what they walk into.
qor::things::ThingDb soloThings() {
    qor::testdata::ThingDbBuilder b;
    for (const char* player : {"NewPlayer", "PlayerFemale"})
        b.addTypeOfClass(player, "PLAYER", {"EXTENT = CIRCLE 10", "SPEED = 6", "COLLIDE = PlayerCollide"});
    b.addType("PlayerStart", {"FLAGS = NO_COLLIDE"});
    b.addTypeOfClass("Sword", "WEAPON", {"EXTENT = CIRCLE 4"});
    b.addTypeOfClass("SilverKey", "KEY", {"EXTENT = CIRCLE 4"});
    b.addTypeOfClass("SaveGameLocation", "OBSTACLE", {"EXTENT = CIRCLE 2"});
    b.addTypeOfClass("TownExit", "EXIT", {"EXTENT = CIRCLE 10", "COLLIDE = ExitCollide", "XFER = ExitXfer"});
    b.addFloor("Plain");
    b.addWall("Stone", 1, 20);
    return b.parsed();
}

class SoloExitTest : public HostTest {
protected:
    std::vector<std::string> lines;

    SoloExitTest() { things = soloThings(); }

    fs::path game() const { return folder / "game"; }
    GameHost::Options soloOptions() {
        fs::create_directories(game());
        GameHost::Options o = baseOptions();
        o.solo = true;
        o.saveFolder = game();
        o.mapsFolder = folder.path();
        o.logSink = [this](const std::string& line) { lines.push_back(line); };
        return o;
    }
    bool logged(std::string_view text) const {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l == text; });
    }
    ServerObject* hero() {
        for (auto& [peer, c] : host->clients)
            return host->world().objectById(c.objectId);
        return nullptr;
    }
    ServerObject* firstOf(std::string_view type) {
        for (auto& [id, o] : host->world().objects)
            if (atomName(o.typeAtom) == type && !o.deleted && !o.destroyed())
                return &o;
        return nullptr;
    }
    // The carried things by type name, sorted.
    std::vector<std::string> carried(const ServerObject& unit) {
        std::vector<std::string> types;
        for (std::uint32_t id : unit.inventory)
            if (const ServerObject* o = host->world().objectById(id); o && !o->deleted && !o->destroyed())
                types.emplace_back(atomName(o->typeAtom));
        std::sort(types.begin(), types.end());
        return types;
    }
    // One frame's input of a walking player: his facing and a step.
    static void walk(TestClient& client, std::uint8_t facing) {
        const std::vector<std::uint8_t> body = qor::net::encodePlayerInput({{1, facing}, {2, 0}});
        Bytes input{0x3F, static_cast<std::uint8_t>(body.size())};
        input.insert(input.end(), body.begin(), body.end());
        client.send(input);
    }
    void give(ServerObject& unit, const char* type) {
        ServerObject* item = host->world().createObject(things, type, unit.x, unit.y);
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(host->simulation().pickUp(unit, *item)) << type;
    }
};

TEST_F(SoloExitTest, WalkingIntoTheExitSavesLoadsTheNextMapAndTheSaveContinuesWithTheInventory) {
    writeMap(soloMap(hostMap()), "second");
    host = std::make_unique<GameHost>(things, writeMap(exitMap(), "first"), soloOptions());
    TestClient& client = join(u"Hero");
    arrive(client);
    ServerObject* unit = hero();
    ASSERT_NE(unit, nullptr);
    give(*unit, "Sword");
    give(*unit, "SilverKey");
    const std::vector<std::string> before = carried(*unit);
    ASSERT_EQ(before.size(), 3u); // the outfit's sword and the two given

    // The map's own autosave comes first: until it is done, the level is
    // already ending and no exit takes him.
    for (int i = 0; i < 90 && !logged("solo: saved AUTOSAVE on first.map"); ++i)
        turn();
    ASSERT_TRUE(logged("solo: saved AUTOSAVE on first.map")) << ::testing::PrintToString(lines);

    // He walks east into the exit, as his client's input asks.
    ServerObject* exit = firstOf("TownExit");
    ASSERT_NE(exit, nullptr);
    host->simulation().seams().map->teleport(host->world(), *unit, exit->x - 60, exit->y, host->world().frame);
    for (int i = 0; i < 150 && host->mapName != "second.map"; ++i) {
        walk(client, qor::directionOf(1, 0));
        turn();
    }

    EXPECT_TRUE(logged("solo: saved WORKING on first.map")) << ::testing::PrintToString(lines);
    EXPECT_TRUE(logged("solo: now on second.map")) << ::testing::PrintToString(lines);
    EXPECT_EQ(host->mapName, "second.map");
    EXPECT_EQ(host->mapSource, host->mapPath) << "a map not saved yet is read from the maps folder";
    EXPECT_TRUE(fs::exists(game() / "Save" / "WORKING" / "Player.plr"));
    EXPECT_TRUE(fs::exists(game() / "Save" / "WORKING" / "first" / "first.map"));
    unit = hero();
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(carried(*unit), before);

    // The next map's entry saves it under "AUTOSAVE" a second later.
    for (int i = 0; i < 120 && !logged("solo: saved AUTOSAVE on second.map"); ++i)
        turn();
    ASSERT_TRUE(logged("solo: saved AUTOSAVE on second.map")) << ::testing::PrintToString(lines);
    fs::path savedMap;
    for (const auto& entry : fs::recursive_directory_iterator(game() / "Save" / "AUTOSAVE"))
        if (entry.path().extension() == ".map" && entry.path().string().find("second") != std::string::npos)
            savedMap = entry.path();
    ASSERT_FALSE(savedMap.empty());

    // A second start continues the save: its map copy and its character.
    host.reset();
    clients.clear();
    lines.clear();
    GameHost::Options o = soloOptions();
    o.soloSaveName = "AUTOSAVE";
    o.characterFile = game() / "Save" / "AUTOSAVE" / "Player.plr";
    host = std::make_unique<GameHost>(things, savedMap, std::move(o));
    arrive(join(u"Hero"));
    unit = hero();
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(carried(*unit), before) << ::testing::PrintToString(lines);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find("loaded, 3 items carried") != std::string::npos;
    })) << ::testing::PrintToString(lines);
}

// Loading the autosave in a running solo game goes back to the save's own
// copy of the map; the clients are told that copy's check, and the file the
// host's own client reads the map from is that copy, not the stock map of
// the same name (whose check differs, so the client would ask the host for
// a download the solo host has no package for).
TEST_F(SoloExitTest, LoadingTheAutosaveReadsTheSavesCopyOfTheMap) {
    const fs::path stock = writeMap(exitMap(), "first");
    host = std::make_unique<GameHost>(things, stock, soloOptions());
    TestClient& client = join(u"Hero");
    arrive(client);
    for (int i = 0; i < 90 && !logged("solo: saved AUTOSAVE on first.map"); ++i)
        turn();
    ASSERT_TRUE(logged("solo: saved AUTOSAVE on first.map")) << ::testing::PrintToString(lines);
    const std::size_t usesBefore = client.count(0x2B);

    lines.clear();
    ASSERT_TRUE(qor::server::loadGame(host->simulation(), game(), "AUTOSAVE", host->options.keys));
    for (int i = 0; i < 60 && !logged("solo: now on first.map"); ++i)
        turn();
    ASSERT_TRUE(logged("solo: now on first.map")) << ::testing::PrintToString(lines);
    arrive(client); // his client has the map

    const fs::path copy = game() / "Save" / "WORKING" / "first" / "first.map";
    EXPECT_EQ(host->mapSource, copy);
    EXPECT_EQ(host->mapPath, stock) << "the clients still know the map by its own name";
    const std::uint32_t copyCrc = qor::map::MapFile::load(copy, host->options.keys).crc;
    EXPECT_EQ(host->mapCrc, copyCrc);
    EXPECT_NE(copyCrc, qor::map::MapFile::load(stock, host->options.keys).crc);
    const std::vector<Bytes> uses = client.messagesWithCode(0x2B);
    ASSERT_GT(uses.size(), usesBefore) << "the load changes the map";
    const Bytes& use = uses.back();
    const std::uint32_t told = use[33] | (use[34] << 8) | (use[35] << 16) | (static_cast<std::uint32_t>(use[36]) << 24);
    EXPECT_EQ(told, copyCrc);

    EXPECT_NE(hero(), nullptr) << "he plays on";
}

// The same load with a companion in the game: the map change tells the
// player who hosts the copy's check and the companion the named map's, the
// one his own copy of the map has (told the copy's, his client would ask
// for a download).
TEST_F(SoloExitTest, AtAMapChangeACompanionIsToldTheNamedMapsCheck) {
    const fs::path stock = writeMap(exitMap(), "first");
    GameHost::Options o = soloOptions();
    o.coopPlayers = 1;
    host = std::make_unique<GameHost>(things, stock, std::move(o));
    TestClient& player = join(u"Hero");
    arrive(player);
    TestClient& companion = join(u"Friend");
    arrive(companion);
    ASSERT_EQ(hosted(player)->slot, 31);
    ASSERT_NE(hosted(companion)->slot, 31);
    for (int i = 0; i < 90 && !logged("solo: saved AUTOSAVE on first.map"); ++i)
        turn();
    ASSERT_TRUE(logged("solo: saved AUTOSAVE on first.map")) << ::testing::PrintToString(lines);
    const std::size_t usesBefore = companion.count(0x2B);

    lines.clear();
    ASSERT_TRUE(qor::server::loadGame(host->simulation(), game(), "AUTOSAVE", host->options.keys));
    for (int i = 0; i < 60 && !logged("solo: now on first.map"); ++i)
        turn();
    ASSERT_TRUE(logged("solo: now on first.map")) << ::testing::PrintToString(lines);

    const fs::path copy = game() / "Save" / "WORKING" / "first" / "first.map";
    const std::uint32_t copyCrc = qor::map::MapFile::load(copy, host->options.keys).crc;
    const std::uint32_t stockCrc = qor::map::MapFile::load(stock, host->options.keys).crc;
    ASSERT_NE(copyCrc, stockCrc);
    auto lastTold = [](const TestClient& c) {
        const Bytes use = c.messagesWithCode(0x2B).back();
        return use[33] | (use[34] << 8) | (use[35] << 16) | (static_cast<std::uint32_t>(use[36]) << 24);
    };
    ASSERT_GT(companion.count(0x2B), usesBefore) << "the load changes the map";
    EXPECT_EQ(lastTold(companion), stockCrc);
    EXPECT_EQ(lastTold(player), copyCrc);
}

// A continued game with companions names the stock map's check to them,
// while its own map is the saved copy.
TEST_F(SoloExitTest, ACompanionChecksTheStockCopyOfAContinuedGamesMap) {
    const fs::path stock = writeMap(exitMap(), "first");
    qor::testdata::MapBuilder saved = exitMap();
    saved.addObject("SaveGameLocation", 9, 300, 300).version = 60;
    fs::create_directories(game() / "Save" / "WORKING" / "first");
    const fs::path copy = game() / "Save" / "WORKING" / "first" / "first.map";
    qor::map::writeMapFile(copy, saved.build(), things, qor::testdata::testKeyTable());
    GameHost::Options o = soloOptions();
    o.coopPlayers = 2;
    o.soloSaveName = "AUTOSAVE";
    host = std::make_unique<GameHost>(things, copy, std::move(o));
    EXPECT_EQ(host->stockMapCrc, qor::map::MapFile::load(stock, host->options.keys).crc);
    EXPECT_NE(host->stockMapCrc, host->mapCrc);
    EXPECT_EQ(host->world().restoring, 1) << "the saved copy is restored";
}

// A character file that cannot be read, or that is no character file,
// leaves the solo player his outfit.
TEST_F(SoloExitTest, ABadCharacterFileKeepsTheStartingOutfit) {
    fs::create_directories(folder / "bad");
    {
        std::ofstream junk(folder / "bad" / "Player.plr", std::ios::binary);
        junk << "not a character file";
    }
    const struct {
        fs::path file;
        const char* said;
    } cases[] = {{folder / "missing" / "Player.plr", "could not be read"},
                 {folder / "bad" / "Player.plr", "could not be applied"}};
    for (const auto& c : cases) {
        host.reset();
        clients.clear();
        lines.clear();
        GameHost::Options o = soloOptions();
        o.characterFile = c.file;
        host = std::make_unique<GameHost>(things, writeMap(exitMap(), "first"), std::move(o));
        arrive(join(u"Hero"));
        ServerObject* unit = hero();
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(carried(*unit), std::vector<std::string>{"Sword"}) << c.said;
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.find(c.said) != std::string::npos;
        })) << ::testing::PrintToString(lines);
    }
}

// The map script's AutoSave saves the game (after the map's own autosave) and
// play goes on: the world's clock runs again once the save is made.
TEST_F(SoloExitTest, TheMapScriptsAutoSaveSavesAndPlayGoesOn) {
    qor::testdata::MapBuilder m = soloMap(hostMap());
    const qor::script::CompileResult compiled = qor::script::compile(
        "void Later()\n{\n    AutoSave();\n}\n"
        "void MapEntry()\n{\n    FrameTimer(60, Later);\n}\n",
        {});
    ASSERT_TRUE(compiled.program);
    m.script = qor::script::writeProgram(*compiled.program);
    host = std::make_unique<GameHost>(things, writeMap(m, "first"), soloOptions());
    TestClient& client = join(u"Hero");
    arrive(client);
    const auto saves = [&] { return std::count(lines.begin(), lines.end(), "solo: saved AUTOSAVE on first.map"); };
    for (int i = 0; i < 240 && saves() < 2; ++i)
        turn();
    ASSERT_EQ(saves(), 2) << ::testing::PrintToString(lines);
    const std::uint32_t frame = host->world().frame;
    for (int i = 0; i < 5; ++i)
        turn();
    EXPECT_EQ(host->world().flags & world_flag::Paused, 0u);
    EXPECT_GT(host->world().frame, frame);
}

// A map may hold a longer quest title and exit name than the game's buffers
// take: it is saved as read, and the exit leads where the name's first
// bytes say.
TEST_F(SoloExitTest, LongQuestStringsAndAnExitNameAreSavedAndTheExitStillLeads) {
    writeMap(soloMap(hostMap()), "second");
    qor::testdata::MapBuilder first = exitMap();
    first.info->version = 3;
    first.info->questTitle = std::string(40, 't');
    first.info->questPicture = std::string(255, 'p');
    auto& exit = first.objects.back();
    qor::map::xfer::Exit e;
    e.map = std::string("second.map") + '\0' + std::string(89, 'x');
    exit.data = qor::testdata::MapBuilder::kindData(e, exit.version, 0x20, 0, exit);
    host = std::make_unique<GameHost>(things, writeMap(first, "first"), soloOptions());
    TestClient& client = join(u"Hero");
    arrive(client);
    for (int i = 0; i < 90 && !logged("solo: saved AUTOSAVE on first.map"); ++i)
        turn();
    ASSERT_TRUE(logged("solo: saved AUTOSAVE on first.map")) << ::testing::PrintToString(lines);
    const qor::map::MapFile saved =
        qor::map::MapFile::load(game() / "Save" / "AUTOSAVE" / "first" / "first.map", host->options.keys);
    EXPECT_EQ(saved.mapInfo().questTitle, std::string(40, 't'));
    EXPECT_EQ(saved.mapInfo().questPicture, std::string(255, 'p'));

    ServerObject* unit = hero();
    ServerObject* door = firstOf("TownExit");
    ASSERT_TRUE(unit && door);
    host->simulation().seams().map->teleport(host->world(), *unit, door->x - 60, door->y, host->world().frame);
    for (int i = 0; i < 150 && host->mapName != "second.map"; ++i) {
        walk(client, qor::directionOf(1, 0));
        turn();
    }
    EXPECT_EQ(host->mapName, "second.map") << ::testing::PrintToString(lines);
}

} // namespace
} // namespace qor::server::test
