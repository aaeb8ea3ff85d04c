// The Delving mode hosted: its entry and options, the director's frame on
// a real host, the host set-up, the lobby's watchers and the campfire.
#include "modes/delve/delve_director.h"
#include "modes/delve/delve_host.h"
#include "modes/delve/delve_mode.h"
#include "modes/delve/messages/delve_messages.h"
#include "modes/delve/tests/delve_director_test_access.h"
#include "modes/delve_data/delve_data.h"

#include "qor/crypto/key_table.h"
#include "server/host/tests/host_fixture.h"
#include "server/world/world.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace qor::server {
namespace {

namespace fs = std::filesystem;

qor::things::ThingDb lobbyThings() {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("NewPlayer", "PLAYER", {"EXTENT = CIRCLE 10", "SPEED = 6"});
    b.addType("PlayerStart", {"FLAGS = NO_COLLIDE"});
    b.addTypeOfClass("Crate", "OBSTACLE", {"EXTENT = BOX 20 20"});
    b.addType("Sign1",
              {"CLASS = READABLE + IMMOBILE", "EXTENT = CIRCLE 6", "COLLIDE = DefaultCollide", "XFER = ReadableXfer"});
    b.addTypeOfClass("GauntletExitA", "EXIT", {"EXTENT = CIRCLE 14", "COLLIDE = ExitCollide", "XFER = ExitXfer"});
    b.addTypeOfClass("LevelUp", "OBSTACLE", {"EXTENT = CIRCLE 4"});
    b.addFloor("CobblestoneGrayLight");
    b.addWall("DungeonStone", 1, 20);
    return b.parsed();
}

// A lobby module that counts its calls, read back through "records".
constexpr const char* kCountingLobby = R"(
local M = {}
M.calls = { arrive = 0, sign = 0, board = 0, portal = 0, campfire = 0 }
M.signs = {}
function M.lobbyParams() return { title = "Test Lobby", signs = 3, centre = "Crate", questExit = "GauntletExitA" } end
function M.lobbyArrive() M.calls.arrive += 1 end
function M.lobbySign(i, id) M.calls.sign += 1; table.insert(M.signs, i) end
function M.lobbyBoard() M.calls.board += 1 end
function M.lobbyPortal() M.calls.portal += 1 end
function M.atCampfire(kind) M.calls.campfire += 1 end
function M.campfireUpgrade() return true end
return M
)";
constexpr const char* kCountingCommands = R"(
local lobby = require("lobby")
local M = {}
function M.chat(line) local n = tonumber(line); if n then return 4, n end return 0, 0 end
function M.difficultyAsked() return 0 end
function M.blessingsAsked() return "" end
function M.record() return 0 end
function M.records()
  local c = lobby.calls
  return string.format("%d %d %d %d %d %s", c.arrive, c.sign, c.board, c.portal, c.campfire, table.concat(lobby.signs, ","))
end
return M
)";

std::optional<std::string> countingSources(std::string_view path) {
    if (path == "server/lobby.luau")
        return std::string(kCountingLobby);
    if (path == "server/commands.luau")
        return std::string(kCountingCommands);
    return std::nullopt;
}

class DelveHostTest : public test::HostTest {
protected:
    qor::things::ThingDb lobbyDb = lobbyThings();
    std::optional<DelveDirector> director;

    // The lobby is enciphered with the process's table, as the program's is.
    void SetUp() override { qor::installKeyTable(qor::testdata::testKeyTable()); }

    DelveDirector::Options directorOptions() {
        DelveDirector::Options o;
        o.mapsFolder = folder.path();
        o.findSource = countingSources;
        return o;
    }
    // The director made and the host started on the lobby it wrote.
    void startLobby(GameHost::Options o) {
        things = lobbyThings();
        director.emplace(things, directorOptions());
        const fs::path lobby = setUpDelveHost(*director, o, false, {});
        host = std::make_unique<GameHost>(things, lobby, std::move(o));
    }
    std::string calls() {
        return director->rules().text(director->rules().records, [](lua_State*) { return 0; });
    }
    // One count of calls(): 0 arrivals, 1 signs, 2 board, 3 portal, 4 fire.
    int count(int which) {
        std::istringstream in(calls());
        int n = 0;
        for (int i = 0; i <= which; ++i)
            in >> n;
        return n;
    }
    std::string signsSpoken() {
        const std::string all = calls();
        const auto space = all.rfind(' ');
        return all.substr(space + 1);
    }
    ServerObject* addPlayer(std::uint8_t peer, const std::u16string& name) {
        const test::Bytes accept = qor::net::encodeToBytes(acceptFor(name));
        host->handleClientMessages(peer, accept.data(), accept.size());
        const test::Bytes ready{0xAD, 0xC0};
        host->handleClientMessages(peer, ready.data(), ready.size());
        return host->playerObject(peer);
    }
    void step() {
        director->tick(*host);
        ++host->world().frame;
    }
};

TEST(DelveMode, MapNamesTogglesSeedsAndSlots) {
    using qor::modes::isDelveMapName;
    EXPECT_TRUE(isDelveMapName("DEL_1"));
    EXPECT_TRUE(isDelveMapName("DEL_LOB"));
    EXPECT_TRUE(isDelveMapName("del_lob"));
    EXPECT_FALSE(isDelveMapName("DEL_"));
    EXPECT_FALSE(isDelveMapName("DELX1"));

    qor::modes::ServerContext c;
    c.seed = 99;
    EXPECT_FALSE(qor::modes::toggleOn(c, "conjurers"));
    for (const auto& [text, on] : std::map<std::string, bool>{{"0", false}, {"", true}, {"1", true}, {"yes", true}}) {
        c.options["conjurers"] = text;
        EXPECT_EQ(qor::modes::toggleOn(c, "conjurers"), on) << text;
    }
    EXPECT_EQ(qor::modes::delveOptions(c).seed, 99u);
    for (const auto& [text, seed] :
         std::map<std::string, std::uint32_t>{{"12ab", 12}, {"x", 0}, {"4294967297", 1}, {" 7", 7}}) {
        c.options["seed"] = text;
        EXPECT_EQ(qor::modes::delveOptions(c).seed, seed) << text;
    }
    DelveDirector::Options o = qor::modes::delveOptions(c);
    EXPECT_EQ(o.levelMap, "DEL_1");
    EXPECT_EQ(o.lobbyMap, "DEL_LOB");
    c.slot = 12;
    o = qor::modes::delveOptions(c);
    EXPECT_EQ(o.levelMap, "DEL_12");
    EXPECT_EQ(o.lobbyMap, "DEL_L12");
}

TEST(DelveMode, RegistersFirstAndRefusesASecond) {
    qor::modes::Registry table;
    qor::modes::registerMode_delve(table);
    const qor::modes::ModeEntry* e = table.find("delve");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->name, "Vadov");
    EXPECT_EQ(e->options.size(), 5u);
    EXPECT_EQ(e->opcodes, std::vector<std::uint8_t>{0xF4});
    EXPECT_TRUE(table.isModeMap("DEL_LOB"));
    EXPECT_THROW(qor::modes::registerMode_delve(table), std::invalid_argument);
    // Nothing parked: the exit hook returns at once.
    qor::modes::finishReleasedWork();
    EXPECT_EQ(qor::modes::releasedWorkCount(), 0u);
}

TEST(DelveMode, AnUnknownBiomeIsRefusedAtOnce) {
    const qor::things::ThingDb db = lobbyThings();
    DelveDirector::Options o;
    o.biome = "Nowhere";
    try {
        DelveDirector d(db, o);
        FAIL() << "made";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "delve: no biome named Nowhere");
    }
}

TEST(DelveMode, GeneratedMapsGoOnlyWhenTheyHoldTheirOwnFiles) {
    qor::testdata::TempFolder folder("qor-delve-maps");
    const auto put = [](const fs::path& p) {
        fs::create_directories(p.parent_path());
        std::ofstream(p) << "x";
    };
    put(folder / "DEL_1" / "DEL_1.map");
    put(folder / "DEL_1" / "DEL_1.qxz");
    put(folder / "DEL_LOB" / "DEL_LOB.map");
    put(folder / "DEL_LOB" / "notes.txt");
    put(folder / "elsewhere" / "keep.txt");
    fs::create_directory_symlink(folder / "elsewhere", folder / "DEL_LINK");
    EXPECT_EQ(qor::modes::removeDelveMaps(folder.path()), 2u);
    EXPECT_FALSE(fs::exists(folder / "DEL_1"));
    EXPECT_TRUE(fs::exists(folder / "DEL_LOB" / "notes.txt"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "DEL_LINK")));
    EXPECT_TRUE(fs::exists(folder / "elsewhere" / "keep.txt"));
    EXPECT_EQ(qor::modes::removeDelveMaps(folder / "none"), 0u);
}

TEST(DelveMode, SparkCoordinates) {
    EXPECT_EQ(sparkCoordinate(-3.5f), 0);
    EXPECT_EQ(sparkCoordinate(0.0f), 0);
    EXPECT_EQ(sparkCoordinate(100.9f), 100);
    EXPECT_EQ(sparkCoordinate(65536.0f), 0);
    EXPECT_EQ(sparkCoordinate(70000.5f), 70000 - 65536);
    EXPECT_EQ(sparkCoordinate(std::numeric_limits<float>::infinity()), 0);
}

TEST_F(DelveHostTest, SetUpWritesTheLobbyAndHooksTheHost) {
    GameHost::Options o = baseOptions();
    o.modeMessages[0xF5] = [](GameHost&, std::uint8_t, std::span<const std::uint8_t>) {};
    o.modeMessages[0xF4] = nullptr;
    // A quest's switches as the local host leaves them: the Delving turns them off.
    o.questScreens = 1;
    o.characterSaving = 1;
    startLobby(o);
    const GameHost::Options& set = host->options;
    EXPECT_TRUE(set.quest);
    EXPECT_EQ(set.questScreens, 0);
    EXPECT_EQ(set.characterSaving, 0);
    EXPECT_TRUE(set.monstersAlert);
    EXPECT_EQ(host->world().allRoundSight, 0) << "a creature still sees only what is before it";
    EXPECT_EQ(set.questMaps, std::vector<std::string>{"DEL_1"});
    EXPECT_EQ(set.pickupAnyClass, 1);
    EXPECT_EQ(set.forceClass, 0);
    EXPECT_EQ(set.gameName, "DELVE lobby");
    EXPECT_TRUE(set.modeMessages.count(0xF5));
    ASSERT_TRUE(set.modeMessages.count(0xF4));
    EXPECT_TRUE(set.modeMessages.at(0xF4));
    EXPECT_TRUE(set.chatHook && set.mapHook && set.onClientReady && set.onKeysCarried);
    EXPECT_TRUE(fs::exists(folder / "DEL_LOB" / "DEL_LOB.map"));
    EXPECT_EQ(director->removeGeneratedMaps(), 1);
    EXPECT_EQ(director->removeGeneratedMaps(), 0);
}

TEST_F(DelveHostTest, ConjurersOnlyForcesTheClass) {
    for (const std::uint8_t restricted : {0, 1}) {
        GameHost::Options o = baseOptions();
        o.forceClass = restricted;
        things = lobbyThings();
        director.emplace(things, directorOptions());
        setUpDelveHost(*director, o, true, {});
        EXPECT_EQ(o.forcedClass, 2);
        EXPECT_EQ(o.forceClass, 1);
        EXPECT_EQ(o.pickupAnyClass, 0);
    }
}

TEST_F(DelveHostTest, TheLobbyIsWatchedAndItsThingsFound) {
    startLobby(baseOptions());
    ServerObject* anna = addPlayer(1, u"Anna");
    ASSERT_NE(anna, nullptr);
    step();
    EXPECT_EQ(host->serverSettings().gameName, "DELVE lobby");
    // One sign a rule line, each zone following its sign west to east.
    ASSERT_EQ(DelveDirectorTestAccess::signZones(*director).size(), delveData().rules.strings.size());
    int found = 0;
    for (const std::uint32_t id : DelveDirectorTestAccess::signIds(*director))
        found += id != 0;
    EXPECT_EQ(found, 5);
    EXPECT_EQ(count(0), 1);
    const int signsAtStart = count(1);
    // Next to the first sign: it speaks as she comes, and not again while
    // she stands there (each saying is a chat line too); away and back, it
    // speaks again.
    const ServerObject* sign = host->world().objectById(DelveDirectorTestAccess::signIds(*director)[0]);
    ASSERT_NE(sign, nullptr);
    anna->x = sign->x + 5;
    anna->y = sign->y;
    for (int i = 0; i < 460; ++i)
        step();
    EXPECT_EQ(count(1) - signsAtStart, 1);
    anna->y = sign->y + 400;
    step();
    step();
    anna->y = sign->y;
    step();
    step();
    EXPECT_EQ(count(1) - signsAtStart, 2);
    EXPECT_EQ(signsSpoken().substr(signsSpoken().size() - 3), "1,1");
    // Two steps in one world frame: the lobby is checked once.
    const std::uint32_t frame = host->world().frame;
    director->tick(*host);
    director->tick(*host);
    EXPECT_EQ(host->world().frame, frame);
}

// With the built-in lobby script a sign says its rule line over itself: the
// first one (west) tells how a delve begins.
TEST_F(DelveHostTest, ASignOfTheBuiltInLobbySaysItsLine) {
    things = lobbyThings();
    DelveDirector::Options d;
    d.mapsFolder = folder.path();
    director.emplace(things, d);
    GameHost::Options o = baseOptions();
    const fs::path lobby = setUpDelveHost(*director, o, false, {});
    host = std::make_unique<GameHost>(things, lobby, std::move(o));
    ServerObject* anna = addPlayer(1, u"Anna");
    ASSERT_NE(anna, nullptr);
    step();
    ASSERT_FALSE(DelveDirectorTestAccess::signIds(*director).empty());
    const ServerObject* sign = host->world().objectById(DelveDirectorTestAccess::signIds(*director)[0]);
    ASSERT_NE(sign, nullptr);
    host->world().clientMessages.clear();
    anna->x = sign->x + 5;
    anna->y = sign->y;
    for (int i = 0; i < 3; ++i)
        step();
    const std::string line = delveData().rules.strings[0];
    ASSERT_TRUE(line.starts_with("Step into the gate"));
    // The line as the text message carries it, one byte or two a letter.
    std::string wide;
    for (const char c : std::string_view(line).substr(0, 18)) {
        wide += c;
        wide += '\0';
    }
    bool said = false;
    for (const auto& m : host->world().clientMessages) {
        const std::string bytes(m.bytes.begin(), m.bytes.end());
        said = said || bytes.find(line.substr(0, 18)) != std::string::npos || bytes.find(wide) != std::string::npos;
    }
    EXPECT_TRUE(said);
}

TEST_F(DelveHostTest, ThePortalCallsItsRuleOncePerFrame) {
    startLobby(baseOptions());
    std::vector<ServerObject*> units;
    for (std::uint8_t p = 1; p <= 3; ++p)
        units.push_back(addPlayer(p, u"P" + std::u16string(1, static_cast<char16_t>(u'0' + p))));
    step();
    const ServerObject* portal = nullptr;
    for (const auto& [id, object] : host->world().objects)
        if (object.typeAtom && object.typeAtom->name == "GauntletExitA")
            portal = &object;
    ASSERT_NE(portal, nullptr);
    for (ServerObject* u : units) {
        ASSERT_NE(u, nullptr);
        u->x = portal->x + 3;
        u->y = portal->y;
    }
    step();
    EXPECT_EQ(count(0), 3);
    EXPECT_EQ(count(3), 1);
}

TEST_F(DelveHostTest, ThePortalLocksTheRunToItsPartyAnAllClassPlayerFiledAsSuch) {
    things = lobbyThings();
    DelveDirector::Options d;
    d.mapsFolder = folder.path();
    director.emplace(things, d);
    GameHost::Options o = baseOptions();
    const fs::path lobby = setUpDelveHost(*director, o, false, {});
    host = std::make_unique<GameHost>(things, lobby, std::move(o));
    ServerObject* anna = addPlayer(1, u"Anna");
    ServerObject* bo = addPlayer(2, u"Bo");
    ASSERT_TRUE(anna && anna->playerData && bo && bo->playerData);
    bo->playerData->allClasses = 1;
    anna->playerData->gameOverFrame = 50;
    step();
    const ServerObject* portal = nullptr;
    for (const auto& [id, object] : host->world().objects)
        if (object.typeAtom && object.typeAtom->name == "GauntletExitA")
            portal = &object;
    ASSERT_NE(portal, nullptr);
    anna->x = portal->x + 3;
    anna->y = portal->y;
    for (int i = 0; i < 5 && director->state() == DelveDirector::Lobby; ++i)
        step();
    ASSERT_EQ(director->state(), DelveDirector::Descending);
    // Class bytes: a warrior 0, a player of every class 3; neither client
    // is this system's own.
    const std::vector<std::pair<std::string, std::uint8_t>> party{{"Anna", 0}, {"Bo", 3}};
    EXPECT_EQ(director->party(), party);
    EXPECT_EQ(anna->playerData->gameOverFrame, 0u) << "out of lives before, in the run now";
    EXPECT_EQ(host->accessSettings().allowListOnly, 1);
    EXPECT_EQ(host->accessSettings().allowList, (std::vector<std::string>{"Anna", "Bo"}));
}

TEST_F(DelveHostTest, TheRunEndRestoresAccessAndMovesTheSeed) {
    startLobby(baseOptions());
    addPlayer(1, u"Anna");
    AccessSettings before = host->accessSettings();
    before.allowList = {"Anna"};
    before.allowListOnly = 1;
    host->setAccessSettings(before);
    DelveDirectorTestAccess::setSavedAccess(*director, 0, {});
    director->setState(DelveDirector::InRun);
    EXPECT_TRUE(director->tick(*host));
    EXPECT_EQ(director->state(), DelveDirector::Lobby);
    EXPECT_EQ(DelveDirectorTestAccess::runIndex(*director), 1u);
    EXPECT_EQ(host->accessSettings().allowListOnly, 0);
    EXPECT_TRUE(host->accessSettings().allowList.empty());
    // The script's own seed of run 1 from seed 1.
    EXPECT_EQ(director->runSeed(), static_cast<std::uint32_t>((2654435762ull * 69069ull + 1) % 4294967296ull));
    EXPECT_FALSE(director->tick(*host));
}

TEST_F(DelveHostTest, GameNamesAreCachedAndStopLeavesOtherHooks) {
    startLobby(baseOptions());
    EXPECT_EQ(director->gameName(3), "DELVE 3");
    EXPECT_EQ(director->gameName(3), "DELVE 3");
    EXPECT_EQ(DelveDirectorTestAccess::gameNamesMade(*director), 1u);
    director->tick(*host);
    EXPECT_NE(host->world().modeHooks, nullptr);
    ModeHooks other;
    host->world().modeHooks = &other;
    director->stop(*host);
    EXPECT_EQ(host->world().modeHooks, &other);
    host->world().modeHooks = nullptr;
}

TEST_F(DelveHostTest, CelebrationsSparkThenEnd) {
    startLobby(baseOptions());
    ServerObject* anna = addPlayer(1, u"Anna");
    ASSERT_NE(anna, nullptr);
    World& world = host->world();
    world.frame = 100;
    director->celebrate(world, *anna, 100);
    ASSERT_EQ(DelveDirectorTestAccess::celebrations(*director).size(), 1u);
    const std::uint32_t effect = DelveDirectorTestAccess::celebrations(*director)[0].objectId;
    EXPECT_NE(effect, 0u);
    const DelveData& data = delveData();
    world.frame = 100 + data.every.celebration;
    director->runCampfire(*host);
    EXPECT_EQ(DelveDirectorTestAccess::celebrations(*director).size(), 1u);
    world.frame = 101 + data.every.celebration;
    director->runCampfire(*host);
    EXPECT_TRUE(DelveDirectorTestAccess::celebrations(*director).empty());
    ASSERT_NE(world.objectById(effect), nullptr);
    EXPECT_TRUE(world.objectById(effect)->deleted);
}

TEST_F(DelveHostTest, OffersGoWhenAPlayerWalksOffTheFire) {
    startLobby(baseOptions());
    ServerObject* anna = addPlayer(1, u"Anna");
    ServerObject* bo = addPlayer(2, u"Bo");
    ASSERT_TRUE(anna && bo);
    step();
    bo->playerData->spellLevels[3] = 1;
    DelveLevel fire;
    fire.room = kRoomCampfire;
    director->setLevel(fire);
    DelveDirectorTestAccess::setCentreSpots(*director, {{500, 500}});
    const float r = delveData().near.campfire;
    anna->x = 500 + r;
    anna->y = 500; // exactly at the radius: outside
    bo->x = 500 + r - 1;
    bo->y = 500;
    DelveDirectorTestAccess::campfireOffers(*director)[anna->id] = {{1, 2}};
    DelveDirectorTestAccess::campfireOffers(*director)[bo->id] = {{3, 1}};
    director->runCampfire(*host);
    EXPECT_FALSE(DelveDirectorTestAccess::campfireOffers(*director).count(anna->id));
    EXPECT_TRUE(DelveDirectorTestAccess::campfireOffers(*director).count(bo->id));
    EXPECT_TRUE(director->upgrade(*host, 2, *bo, 3));
    EXPECT_EQ(bo->playerData->spellLevels[3], 2);
    EXPECT_FALSE(director->upgrade(*host, 1, *anna, 1));
    // No fire on the level: every offer goes.
    director->setLevel({});
    director->runCampfire(*host);
    EXPECT_TRUE(DelveDirectorTestAccess::campfireOffers(*director).empty());
}

TEST_F(DelveHostTest, AnEmptyLevelAsksForTheLobbyAndARunIsOn) {
    GameHost::Options o = baseOptions();
    things = lobbyThings();
    director.emplace(things, directorOptions());
    const fs::path lobby = setUpDelveHost(*director, o, false, {});
    // The level map is the lobby's image under the level's name.
    fs::create_directories(folder / "DEL_1");
    fs::copy_file(lobby, folder / "DEL_1" / "DEL_1.map");
    host = std::make_unique<GameHost>(things, folder / "DEL_1" / "DEL_1.map", std::move(o));
    DelveDirectorTestAccess::setDepth(*director, 3);
    EXPECT_TRUE(director->tick(*host));
    EXPECT_EQ(director->state(), DelveDirector::InRun);
    EXPECT_EQ(host->nextMapOverride, std::optional<std::string>("DEL_LOB.map"));
    EXPECT_EQ(host->serverSettings().gameName, "DELVE 3");
    host->nextMapOverride.reset();
    addPlayer(1, u"Anna");
    ++host->world().frame;
    EXPECT_FALSE(director->tick(*host));
    EXPECT_FALSE(host->nextMapOverride);
}

// How many payloads of a client hold the message whole.
std::size_t countHolding(const test::TestClient& c, const std::vector<std::uint8_t>& message) {
    std::size_t n = 0;
    for (const test::Bytes& p : c.payloads)
        n += std::search(p.begin(), p.end(), message.begin(), message.end()) != p.end();
    return n;
}

TEST_F(DelveHostTest, TheObjectiveBarReachesThisSystemsClientsAndANewcomerOfAReusedNumber) {
    startLobby(baseOptions());
    test::TestClient& own = joinSystem(u"Anna");
    arrive(own);
    test::TestClient& stock = join(u"Bo");
    arrive(stock);
    DelveLevel level;
    level.objective = DelveObjective::Purge;
    director->setLevel(level);
    director->setState(DelveDirector::InRun);
    DelveDirectorTestAccess::setObjectiveShown(*director, true);
    delvemap::Objective bar;
    bar.kind = 1;
    const std::vector<std::uint8_t> message = delvemap::objectiveMessage(bar);
    director->tellObjective(*host);
    director->tellObjective(*host); // told once: the stamp is the same
    turns(3);
    EXPECT_EQ(countHolding(own, message), 1u);
    EXPECT_EQ(countHolding(stock, message), 0u);
    // Anna leaves; a newcomer of this system's client takes her number.
    HostedPlayer* anna = hosted(own);
    ASSERT_NE(anna, nullptr);
    const std::uint8_t number = anna->peer;
    own.pumping = false;
    host->disconnectClient(number, 4);
    director->tellObjective(*host);
    test::TestClient& cleo = joinSystem(u"Cleo");
    arrive(cleo);
    HostedPlayer* newcomer = hosted(cleo);
    ASSERT_NE(newcomer, nullptr);
    ASSERT_EQ(newcomer->peer, number);
    director->tellObjective(*host);
    turns(3);
    EXPECT_EQ(countHolding(cleo, message), 1u);
}

// The built-in fire: coming up offers every spell known below level 5;
// walking off withdraws it; a player done with this fire gets none.
TEST_F(DelveHostTest, TheFireOffersTheSpellsBelowTheTop) {
    startLobby(baseOptions());
    ServerObject* anna = addPlayer(1, u"Anna");
    ASSERT_NE(anna, nullptr);
    step();
    anna->playerData->spellLevels.fill(0);
    anna->playerData->spellLevels[4] = 2;
    anna->playerData->spellLevels[7] = 5;
    anna->playerData->spellLevels[9] = 1;
    WatchEvent e;
    e.kind = WatchEvent::Kind::Enter;
    e.peer = 1;
    e.object = anna;
    director->atCampfire(e);
    using Offer = std::vector<std::pair<std::uint8_t, std::uint8_t>>;
    EXPECT_EQ(DelveDirectorTestAccess::campfireOffers(*director)[anna->id], (Offer{{4, 2}, {9, 1}}));
    e.kind = WatchEvent::Kind::Leave;
    director->atCampfire(e);
    EXPECT_FALSE(DelveDirectorTestAccess::campfireOffers(*director).count(anna->id));
    // Once picked (healed), the fire offers nothing more on this level.
    DelveDirectorTestAccess::campfireOffers(*director)[anna->id] = {{4, 2}};
    EXPECT_TRUE(director->upgrade(*host, 1, *anna, 4));
    e.kind = WatchEvent::Kind::Enter;
    director->atCampfire(e);
    EXPECT_FALSE(DelveDirectorTestAccess::campfireOffers(*director).count(anna->id));
}

// Picks by chat and by this system's messages: the blessing offer before
// the campfire's, an entry past the offer said aloud, a blessing past the
// eight refused.
TEST_F(DelveHostTest, PicksByChatAndByMessage) {
    startLobby(baseOptions());
    ServerObject* anna = addPlayer(1, u"Anna");
    ASSERT_NE(anna, nullptr);
    step();
    const std::uint32_t id = anna->id;
    for (const int spell : {10, 11, 12})
        anna->playerData->spellLevels[static_cast<std::size_t>(spell)] = 1;
    EXPECT_FALSE(director->onChat(*host, 1, u"2")) << "no offer";
    DelveDirectorTestAccess::campfireOffers(*director)[id] = {{10, 1}, {11, 1}, {12, 1}};
    EXPECT_FALSE(director->onChat(*host, 1, u"4"));
    EXPECT_FALSE(director->onChat(*host, 1, u"0"));
    EXPECT_FALSE(director->onChat(*host, 9, u"2")) << "no such player";
    EXPECT_FALSE(director->onModeMessage(*host, 1, delvemap::campfireChoiceMessage(13))) << "not offered";
    // With a blessing offer too, the number picks the blessing: the second,
    // Swiftness, is held; the fire's offer stays.
    DelveDirectorTestAccess::blessingOffers(*director)[id] = {{0, 0}, {3, 1}};
    EXPECT_TRUE(director->onChat(*host, 1, u"2"));
    EXPECT_EQ(director->blessingsHeld()["Anna"][3], 1);
    EXPECT_FALSE(DelveDirectorTestAccess::blessingOffers(*director).count(id));
    EXPECT_TRUE(DelveDirectorTestAccess::campfireOffers(*director).count(id));
    director->blessingsHeld().clear();
    EXPECT_TRUE(director->onChat(*host, 1, u"2"));
    EXPECT_EQ(anna->playerData->spellLevels[11], 2);
    EXPECT_FALSE(DelveDirectorTestAccess::campfireOffers(*director).count(id)) << "taken";
    EXPECT_FALSE(director->onModeMessage(*host, 1, delvemap::campfireChoiceMessage(11))) << "once";
    EXPECT_FALSE(director->onModeMessage(*host, 1, delvemap::altarChoiceMessage(8)));
    EXPECT_FALSE(director->onModeMessage(*host, 1, std::vector<std::uint8_t>{0xF4}));
    EXPECT_FALSE(DelveDirectorTestAccess::campfireOffers(*director).count(id));
}

} // namespace
} // namespace qor::server
