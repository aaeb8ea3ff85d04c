// A Vadov level played on a real host with a level module that counts what
// it is asked: the level begun, toughening clamped, the party's fall and its
// wipe (also when the script's wipe fails), Swift's deadline and the gates.
#include "modes/delve/delve_director.h"
#include "modes/delve/delve_host.h"
#include "modes/delve/tests/delve_director_test_access.h"
#include "modes/delve_data/delve_data.h"

#include "qor/crypto/key_table.h"
#include "server/host/tests/host_fixture.h"
#include "server/world/handler_atom.h"
#include "server/world/world.h"
#include "testdata/test_key_table.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <sstream>
#include <string>

namespace qor::server {
namespace {

// Every rule the level module holds; each call is counted by name with its
// first argument, read back through "records".
constexpr const char* kCountingLevel = R"(
local M = {}
M.log = {}
M.failWipe = false
local function note(name, first)
  table.insert(M.log, name .. "=" .. tostring(first))
end
function M.toughens(d) note("toughens", d) return 1 end
function M.health(d, most) note("health", most) return 70000 end
M.eliteFirst = false
function M.elites(n)
  note("elites", n)
  if M.eliteFirst and n >= 1 then return { { foe = 1, traits = { 1 } } } end
  return {}
end
function M.levelBegun(g) note("levelBegun", g) end
function M.beginLevel(seed) note("beginLevel", 0) end
function M.carriers(n) note("carriers", n) return {} end
function M.keepers(n) note("keepers", n) return {} end
function M.barrels(n) note("barrels", n) local out = {} for i = 1, n do out[i] = 1 end return out end
function M.levelTold(t) note("levelTold", #t.party) return false end
function M.partyFallen() note("partyFallen", 0) end
function M.objectiveDone(units, kind) note("objectiveDone", kind) end
function M.purgeHalf(left) note("purgeHalf", left) end
function M.tooSlow() note("tooSlow", 0) end
function M.sealBroken(id, x, y, done) note("sealBroken", done) end
function M.gateSign(i) note("gateSign", i) end
function M.gateTaken(i, name) note("gateTaken", i) end
function M.guardianFell(n) note("guardianFell", n) end
function M.heat(units) note("heat", #units) end
function M.barrelsBroken(list) note("barrelsBroken", #list) end
function M.clearBar(unit) note("clearBar", 0) end
function M.wipe(players, lobby)
  note("wipe", #players)
  if M.failWipe then error("no way home") end
end
function M.atCampfire() end
function M.campfireUpgrade() return false end
function M.makeElite(id, kind, most) note("makeElite", most) return "", most end
function M.atAltar() end
function M.blessed() end
function M.shrine() end
function M.blessingKept() end
function M.unbless(list) note("unbless", #list) end
return M
)";
constexpr const char* kLogCommands = R"(
local level = require("level")
local M = {}
function M.chat() return 0, 0 end
function M.difficultyAsked() return 0, "" end
function M.blessingsAsked() return "" end
function M.record() return 1, "" end
function M.records(fail)
  if fail == "eliteFirst" then level.eliteFirst = true return "" end
  if fail then level.failWipe = true return "" end
  local out = table.concat(level.log, " ")
  level.log = {}
  return out
end
return M
)";

std::optional<std::string> countingSources(std::string_view path) {
    if (path == "server/level.luau")
        return std::string(kCountingLevel);
    if (path == "server/commands.luau")
        return std::string(kLogCommands);
    return std::nullopt;
}

qor::things::ThingDb playThings() {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("NewPlayer", "PLAYER", {"EXTENT = CIRCLE 10", "SPEED = 6"});
    b.addType("PlayerStart", {"FLAGS = NO_COLLIDE"});
    b.addTypeOfClass("Crate", "OBSTACLE", {"EXTENT = BOX 20 20"});
    b.addType("Sign1",
              {"CLASS = READABLE + IMMOBILE", "EXTENT = CIRCLE 6", "COLLIDE = DefaultCollide", "XFER = ReadableXfer"});
    b.addTypeOfClass("GauntletExitA", "EXIT", {"EXTENT = CIRCLE 14", "COLLIDE = ExitCollide", "XFER = ExitXfer"});
    b.addTypeOfClass("GauntletExitB", "EXIT", {"EXTENT = CIRCLE 14", "COLLIDE = ExitCollide", "XFER = ExitXfer"});
    b.addTypeOfClass("LevelUp", "OBSTACLE", {"EXTENT = CIRCLE 4"});
    b.addType("Zombie", {"CLASS = MONSTER + COMPLEX", "SUBCLASS = MEDIUM_MONSTER", "EXTENT = CIRCLE 10", "HEALTH = 30",
                         "CREATE = MonsterCreate", "UPDATE = MonsterUpdate", "XFER = MonsterXfer"});
    b.addType("OrbPoolWithOrb", {"CLASS = TRIGGER", "FLAGS = NO_COLLIDE + BELOW", "EXTENT = CIRCLE 12",
                                 "COLLIDE = TriggerCollide", "XFER = TriggerXfer"});
    b.addFloor("CobblestoneGrayLight");
    b.addWall("DungeonStone", 1, 20);
    return b.parsed();
}

class DelvePlayTest : public test::HostTest {
protected:
    std::optional<DelveDirector> director;

    void SetUp() override {
        qor::installKeyTable(qor::testdata::testKeyTable());
        things = playThings();
        DelveDirector::Options o;
        o.mapsFolder = folder.path();
        o.findSource = countingSources;
        director.emplace(things, o);
        GameHost::Options h = baseOptions();
        const auto lobby = setUpDelveHost(*director, h, false, {});
        host = std::make_unique<GameHost>(things, lobby, std::move(h));
        director->tick(*host); // the script meets its host
    }
    std::string log() {
        return director->rules().text(director->rules().records, [](lua_State*) { return 0; });
    }
    ServerObject* addPlayer(std::uint8_t peer, const std::u16string& name) {
        const test::Bytes accept = qor::net::encodeToBytes(acceptFor(name));
        host->handleClientMessages(peer, accept.data(), accept.size());
        const test::Bytes ready{0xAD, 0xC0};
        host->handleClientMessages(peer, ready.data(), ready.size());
        return host->playerObject(peer);
    }
    // A level frame on the next world frame.
    void frame() {
        ++host->world().frame;
        director->playLevel(*host);
    }
};

bool has(const std::string& log, const std::string& entry) {
    std::istringstream in(log);
    for (std::string word; in >> word;)
        if (word == entry)
            return true;
    return false;
}

TEST_F(DelvePlayTest, TheLevelBegunOnceWithItsAsksAndHealthClamped) {
    World& w = host->world();
    // No creature: carriers is asked with 0; no shopkeeper: keepers is not
    // asked; the lobby's board is a crate, a breakable.
    DelveDirectorTestAccess::setLevelSerial(*director, 1);
    frame();
    std::string l = log();
    EXPECT_TRUE(has(l, "levelBegun=0")) << l;
    EXPECT_TRUE(has(l, "carriers=0")) << l;
    EXPECT_FALSE(l.find("keepers") != std::string::npos) << l;
    EXPECT_TRUE(has(l, "barrels=1")) << l;
    EXPECT_EQ(director->barrels().size(), 1u);
    frame();
    EXPECT_EQ(log().find("levelBegun"), std::string::npos) << "begun once";
    // A creature's 70000 health is clamped, not wrapped.
    ServerObject* z = w.createObject(things, "Zombie", 300, 300);
    ASSERT_NE(z, nullptr);
    z->maxHealth = z->health = 30;
    DelveDirectorTestAccess::setLevelSerial(*director, 2);
    frame();
    l = log();
    EXPECT_TRUE(has(l, "carriers=1")) << l;
    EXPECT_TRUE(has(l, "health=30")) << l;
    EXPECT_EQ(z->maxHealth, 65535);
    EXPECT_EQ(z->health, 65535);
    // A barrel whose object turns into another type is broken, told once.
    const std::uint32_t crate = director->barrels().begin()->first;
    w.objectById(crate)->typeAtom = handlerAtom("Sign1");
    frame();
    frame();
    l = log();
    EXPECT_TRUE(has(l, "barrelsBroken=1")) << l;
    EXPECT_TRUE(director->barrels().empty());
}

TEST_F(DelvePlayTest, AFallenPartyIsToldAtOnceAndWipedHomeEvenWhenTheWipeFails) {
    ServerObject* anna = addPlayer(1, u"Anna");
    ASSERT_TRUE(anna && anna->playerData);
    DelveDirectorTestAccess::setLevelSerial(*director, 1);
    frame();
    (void)log();
    anna->playerData->gameOverFrame = host->world().frame;
    frame();
    EXPECT_TRUE(has(log(), "partyFallen=0"));
    // Out of game over before the wait: no wipe; back in: told again.
    anna->playerData->gameOverFrame = 0;
    frame();
    anna->playerData->gameOverFrame = host->world().frame;
    frame();
    EXPECT_TRUE(has(log(), "partyFallen=0"));
    director->rules().text(director->rules().records, [](lua_State* L) {
        lua_pushboolean(L, 1);
        return 1;
    });
    host->nextMapOverride.reset();
    bool threw = false;
    for (std::uint32_t i = 0; i <= delveData().every.wipe + 1 && !threw; ++i) {
        try {
            frame();
        } catch (const DelveRuleFailed&) {
            threw = true;
        }
    }
    EXPECT_TRUE(threw);
    EXPECT_TRUE(has(log(), "wipe=1"));
    EXPECT_EQ(host->nextMapOverride, std::optional<std::string>("DEL_LOB.map"));
}

TEST_F(DelvePlayTest, SwiftIsLostPastItsDeadlineAndGatesAreTaken) {
    ServerObject* anna = addPlayer(1, u"Anna");
    ServerObject* bo = addPlayer(2, u"Bo");
    ASSERT_TRUE(anna && bo);
    DelveLevel level;
    level.objective = DelveObjective::Swift;
    level.objectiveSeconds = 60;
    director->setLevel(level);
    director->setState(DelveDirector::InRun);
    qor::mapgen::ArenaSpots spots;
    spots.gates.push_back({"GauntletExitA", {400, 400}, {380, 380}});
    spots.gates.push_back({"GauntletExitB", {600, 400}, {580, 380}});
    DelveDirectorTestAccess::setSpots(*director, spots);
    DelveDirectorTestAccess::setLevelSerial(*director, 1);
    host->world().frame = 999;
    frame(); // frame 1000: the first player present starts Swift
    EXPECT_EQ(DelveDirectorTestAccess::swiftDeadline(*director), 2800u);
    ASSERT_EQ(DelveDirectorTestAccess::gateIds(*director).size(), 2u);
    // Both through the left gate: each told, the first gate kept.
    anna->playerData->exitMark = DelveDirectorTestAccess::gateIds(*director)[0];
    bo->playerData->exitMark = DelveDirectorTestAccess::gateIds(*director)[0];
    frame();
    std::string l = log();
    EXPECT_NE(l.find("gateTaken=0"), l.rfind("gateTaken=0")) << l;
    EXPECT_EQ(director->gateTaken(), 0);
    anna->playerData->exitMark = bo->playerData->exitMark = 0;
    host->world().frame = 2799;
    frame();
    EXPECT_EQ(director->objectiveState(), 0);
    frame(); // 2801: past the deadline
    EXPECT_EQ(director->objectiveState(), 2);
    EXPECT_TRUE(has(log(), "tooSlow=0"));
}

// How many entries of the log are that one.
int count(const std::string& log, const std::string& entry) {
    std::istringstream in(log);
    int n = 0;
    for (std::string word; in >> word;)
        n += word == entry;
    return n;
}

TEST_F(DelvePlayTest, PurgeTellsItsHalfOnlyPastThreeAndSealsNeedPools) {
    for (const int foes : {3, 4}) {
        ServerObject* anna = addPlayer(1, u"Anna");
        ASSERT_NE(anna, nullptr);
        World& w = host->world();
        std::vector<ServerObject*> zombies;
        for (int i = 0; i < foes; ++i) {
            ServerObject* z = w.createObject(things, "Zombie", 300.0f + 40.0f * static_cast<float>(i), 300);
            ASSERT_NE(z, nullptr);
            z->health = z->maxHealth = 30;
            zombies.push_back(z);
        }
        DelveLevel level;
        level.objective = DelveObjective::Purge;
        director->setLevel(level);
        director->setState(DelveDirector::InRun);
        DelveDirectorTestAccess::setLevelSerial(*director, DelveDirectorTestAccess::levelSerial(*director) + 1);
        frame();
        ASSERT_EQ(DelveDirectorTestAccess::objectiveTotal(*director), static_cast<std::uint32_t>(foes))
            << "every foe an enemy";
        (void)log();
        zombies[0]->flags |= object_flag::DEAD;
        zombies[1]->health = 0;
        for (std::uint32_t i = 0; i < delveData().every.purge; ++i)
            frame();
        EXPECT_EQ(DelveDirectorTestAccess::objectiveProgress(*director), 2u);
        EXPECT_EQ(count(log(), "purgeHalf=2"), foes == 4 ? 1 : 0) << foes;
        for (ServerObject* z : zombies)
            z->flags |= object_flag::DEAD;
        for (std::uint32_t i = 0; i < delveData().every.purge; ++i)
            frame();
        EXPECT_EQ(director->objectiveState(), 1);
        EXPECT_TRUE(has(log(), "objectiveDone=1"));
        for (ServerObject* z : zombies)
            z->flags |= object_flag::DESTROYED;
    }
    // Seals with no orb pool: none to break, never met.
    DelveLevel seals;
    seals.objective = DelveObjective::Seals;
    director->setLevel(seals);
    DelveDirectorTestAccess::setLevelSerial(*director, DelveDirectorTestAccess::levelSerial(*director) + 1);
    for (int i = 0; i < 5; ++i)
        frame();
    EXPECT_EQ(DelveDirectorTestAccess::objectiveTotal(*director), 0u);
    EXPECT_EQ(director->objectiveState(), 0);
}

TEST_F(DelvePlayTest, TheHuntsQuarryIsAFoeNotYetAnEliteAndBecomesOne) {
    // The level's elites take the first foe; the script's draw would name
    // that same foe among all of them.
    director->rules().text(director->rules().records, [](lua_State* L) {
        lua_pushstring(L, "eliteFirst");
        return 1;
    });
    ServerObject* anna = addPlayer(1, u"Anna");
    ASSERT_NE(anna, nullptr);
    World& w = host->world();
    ServerObject* first = w.createObject(things, "Zombie", 300, 300);
    ServerObject* second = w.createObject(things, "Zombie", 400, 300);
    ASSERT_TRUE(first && second);
    ASSERT_LT(first->id, second->id);
    DelveLevel level;
    level.objective = DelveObjective::Hunt;
    director->setLevel(level);
    director->setState(DelveDirector::InRun);
    DelveDirectorTestAccess::setLevelSerial(*director, 1);
    frame();
    ASSERT_EQ(DelveDirectorTestAccess::objectiveTotal(*director), 1u);
    const auto& elites = director->elites();
    ASSERT_EQ(elites.size(), 2u) << "the level's elite, then the quarry";
    EXPECT_EQ(elites[0].id, first->id);
    EXPECT_EQ(elites[1].id, second->id) << "the quarry is made an elite with the draw's traits";
    EXPECT_FALSE(elites[1].traits.empty());
    EXPECT_EQ(count(log(), "makeElite=65535"), 2);
    // The elite still stands: the Hunt is open until its quarry falls.
    frame();
    EXPECT_EQ(director->objectiveState(), 0);
    second->flags |= object_flag::DEAD;
    frame();
    EXPECT_EQ(director->objectiveState(), 1);
}

TEST_F(DelvePlayTest, ScorchingAirBitesOnItsBeatAndFreezingAirSlows) {
    ServerObject* anna = addPlayer(1, u"Anna");
    ASSERT_NE(anna, nullptr);
    anna->health = anna->maxHealth = 100;
    DelveLevel lava;
    lava.params.biome = "Lava";
    director->setLevel(lava);
    DelveDirectorTestAccess::setLevelSerial(*director, 1);
    host->world().frame = 99;
    frame(); // begun at frame 100
    (void)log();
    std::vector<std::uint32_t> beats;
    for (std::uint32_t f = 101; f <= 100 + 2 * delveData().heatEvery; ++f) {
        frame();
        if (has(log(), "heat=1"))
            beats.push_back(f);
    }
    const std::uint32_t every = delveData().heatEvery;
    EXPECT_EQ(beats, (std::vector<std::uint32_t>{100 + every - 1, 100 + 2 * every - 1}));
}

TEST_F(DelvePlayTest, FreezingAirKeepsThePartySlowed) {
    ServerObject* anna = addPlayer(1, u"Anna");
    ASSERT_NE(anna, nullptr);
    anna->health = anna->maxHealth = 100;
    DelveLevel ice;
    ice.params.biome = "Ice";
    director->setLevel(ice);
    DelveDirectorTestAccess::setLevelSerial(*director, 1);
    frame();
    constexpr std::uint32_t slowed = 1u << 4;
    EXPECT_TRUE(anna->enchantments & slowed);
    EXPECT_EQ(anna->enchantFrames[4], 0u) << "for good";
    host->world().endEnchantment(*anna, 4);
    ASSERT_FALSE(anna->enchantments & slowed);
    frame();
    EXPECT_TRUE(anna->enchantments & slowed) << "put back";
}

TEST_F(DelvePlayTest, TwoAtOneSealBreakItOnce) {
    ServerObject* anna = addPlayer(1, u"Anna");
    ServerObject* bo = addPlayer(2, u"Bo");
    ASSERT_TRUE(anna && bo);
    World& w = host->world();
    ServerObject* seal = w.createObject(things, "OrbPoolWithOrb", 700, 700);
    ServerObject* other = w.createObject(things, "OrbPoolWithOrb", 900, 700);
    ASSERT_TRUE(seal && other);
    DelveLevel level;
    level.objective = DelveObjective::Seals;
    director->setLevel(level);
    director->setState(DelveDirector::InRun);
    DelveDirectorTestAccess::setLevelSerial(*director, 1);
    frame();
    ASSERT_EQ(DelveDirectorTestAccess::objectiveTotal(*director), 2u);
    (void)log();
    w.teleportObject(*anna, w.frame, 702, 700);
    w.teleportObject(*bo, w.frame, 698, 700);
    frame();
    frame();
    EXPECT_EQ(count(log(), "sealBroken=1"), 1);
    EXPECT_EQ(DelveDirectorTestAccess::objectiveProgress(*director), 1u);
    EXPECT_EQ(director->objectiveState(), 0);
    // A seal that vanishes counts as broken, told to no one.
    other->flags |= object_flag::DESTROYED;
    frame();
    EXPECT_EQ(DelveDirectorTestAccess::objectiveProgress(*director), 2u);
    EXPECT_EQ(director->objectiveState(), 1);
    EXPECT_EQ(log().find("sealBroken"), std::string::npos);
}

TEST_F(DelvePlayTest, BarsAreClearedOnceARunAndAgainAfterAWipe) {
    ServerObject* anna = addPlayer(1, u"Anna");
    ASSERT_NE(anna, nullptr);
    DelveDirectorTestAccess::setLevelSerial(*director, 1);
    frame();
    frame();
    EXPECT_EQ(count(log(), "clearBar=0"), 1);
    // Leaving and coming back is no new start.
    host->disconnectClient(1, 4);
    frame();
    anna = addPlayer(1, u"Anna");
    ASSERT_NE(anna, nullptr);
    frame();
    EXPECT_EQ(count(log(), "clearBar=0"), 0);
    // After a wipe the bars are cleared again.
    director->wipeParty(*host);
    frame();
    EXPECT_EQ(count(log(), "clearBar=0"), 1);
}

} // namespace
} // namespace qor::server
