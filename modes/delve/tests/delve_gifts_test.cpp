// A Vadov level's stronger foes and gifts on a real host with the built-in
// script: elites and their kept health, the guardian found and toughened,
// the creature guardian where no champion can come, altars and the
// blessings kept for a run, and the shrine.
#include "modes/delve/delve_director.h"
#include "modes/delve/delve_host.h"
#include "modes/delve/tests/blessing_offer.h"
#include "modes/delve/tests/delve_director_test_access.h"
#include "modes/delve_data/delve_data.h"

#include "qor/crypto/key_table.h"
#include "qor/net/udp_socket.h"
#include "server/host/teams.h"
#include "server/host/tests/host_fixture.h"
#include "server/world/world.h"
#include "testdata/test_key_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <system_error>

namespace qor::server {
namespace {

constexpr std::uint32_t kHasted = 9;

// Rules whose answers go past what health holds.
constexpr const char* kWildRules = R"(
local M = {}
function M.roomOf() return 0 end
function M.objectiveFor() return 0 end
function M.bossTraits() return 0 end
function M.bossHealth() return 70000 end
function M.regenerate() return -5 end
function M.champion() return 0, 0, 0, 0, 0 end
return M
)";

qor::things::ThingDb giftThings() {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("NewPlayer", "PLAYER", {"EXTENT = CIRCLE 10", "SPEED = 6"});
    b.addType("PlayerStart", {"FLAGS = NO_COLLIDE"});
    b.addTypeOfClass("Crate", "OBSTACLE", {"EXTENT = BOX 20 20"});
    b.addTypeOfClass("LevelUp", "OBSTACLE", {"EXTENT = CIRCLE 4"});
    b.addType("Sign1",
              {"CLASS = READABLE + IMMOBILE", "EXTENT = CIRCLE 6", "COLLIDE = DefaultCollide", "XFER = ReadableXfer"});
    b.addTypeOfClass("GauntletExitA", "EXIT", {"EXTENT = CIRCLE 14", "COLLIDE = ExitCollide", "XFER = ExitXfer"});
    b.addTypeOfClass("GauntletExitB", "EXIT", {"EXTENT = CIRCLE 14", "COLLIDE = ExitCollide", "XFER = ExitXfer"});
    b.addType("Zombie", {"CLASS = MONSTER + COMPLEX", "SUBCLASS = MEDIUM_MONSTER", "EXTENT = CIRCLE 10", "HEALTH = 30",
                         "CREATE = MonsterCreate", "UPDATE = MonsterUpdate", "XFER = MonsterXfer"});
    b.addFloor("CobblestoneGrayLight");
    b.addWall("DungeonStone", 1, 20);
    return b.parsed();
}

class DelveGiftsTest : public test::HostTest {
protected:
    std::optional<DelveDirector> director;
    // How the champion's sockets open; empty: the ordinary way.
    std::function<qor::net::UdpSocket(std::uint16_t, bool)> openSocket;

    void start(bool wild) {
        qor::installKeyTable(qor::testdata::testKeyTable());
        things = giftThings();
        DelveDirector::Options o;
        o.mapsFolder = folder.path();
        if (wild)
            o.findSource = [](std::string_view path) -> std::optional<std::string> {
                if (path == "server/rules.luau")
                    return std::string(kWildRules);
                return std::nullopt;
            };
        o.openSocket = openSocket;
        director.emplace(things, o);
        GameHost::Options h = baseOptions();
        const auto lobby = setUpDelveHost(*director, h, false, {});
        host = std::make_unique<GameHost>(things, lobby, std::move(h));
        director->tick(*host);
        director->setState(DelveDirector::InRun);
        DelveDirectorTestAccess::setCentreSpots(*director, {{300, 300}});
    }
    void SetUp() override {}
    ServerObject* addPlayer(std::uint8_t peer, const std::u16string& name) {
        const test::Bytes accept = qor::net::encodeToBytes(acceptFor(name));
        host->handleClientMessages(peer, accept.data(), accept.size());
        const test::Bytes ready{0xAD, 0xC0};
        host->handleClientMessages(peer, ready.data(), ready.size());
        return host->playerObject(peer);
    }
    void frame() {
        ++host->world().frame;
        director->playLevel(*host);
    }
    std::size_t livingZombies() const {
        std::size_t n = 0;
        for (const auto& [id, o] : host->world().objects)
            n += o.typeAtom && o.typeAtom->name == "Zombie" && !o.destroyed() && !(o.flags & object_flag::DEAD);
        return n;
    }
    // Whether a text to everyone holds this line (plain text goes narrow).
    bool toldAll(std::string_view text) const {
        for (const OutgoingMessage& m : host->world().clientMessages)
            if (m.target == 0 && std::string(m.bytes.begin(), m.bytes.end()).find(text) != std::string::npos)
                return true;
        return false;
    }
    // A guardian level whose champion (of this class) is set up against a
    // port nothing answers on, with Anna in the game. The champion's name.
    std::string champion(std::uint8_t playerClass, qor::net::UdpSocket& silent) {
        silent = qor::net::UdpSocket::open(0, true);
        director->setHostPort(silent.localPort());
        DelveLevel level;
        level.room = kRoomGuardian;
        level.boss = "Zombie";
        level.botBoss = playerClass;
        director->setLevel(level);
        DelveDirectorTestAccess::setLevelSerial(*director, 1);
        if (!addPlayer(1, u"Anna"))
            return {};
        host->world().frame = 100;
        frame();
        return DelveDirectorTestAccess::botBossName(*director);
    }
    ServerObject* zombie(float x, float y, std::uint16_t most) {
        ServerObject* z = host->world().createObject(things, "Zombie", x, y);
        if (z)
            z->maxHealth = z->health = most;
        return z;
    }
};

TEST_F(DelveGiftsTest, ElitesKeepTheirHealthAndTheRegeneratingHeal) {
    start(false);
    DelveDirectorTestAccess::setLevelSerial(*director, 1);
    frame();
    ServerObject* plain = zombie(100, 100, 500);
    ServerObject* elite = zombie(120, 100, 500);
    ASSERT_TRUE(plain && elite);
    // No traits: nothing changes, no line, no record.
    director->makeElite(*plain, {});
    EXPECT_TRUE(director->elites().empty());
    EXPECT_FALSE(DelveDirectorTestAccess::raisedHealth(*director).count(plain->id));
    // Swift, tough and regenerating.
    const int traits[] = {0, 3, 4};
    director->makeElite(*elite, traits);
    ASSERT_EQ(director->elites().size(), 1u);
    EXPECT_EQ(director->elites()[0].traits, (std::vector<std::uint8_t>{0, 3, 4}));
    EXPECT_TRUE(elite->enchantments & (1u << kHasted));
    EXPECT_EQ(elite->maxHealth, 750);
    EXPECT_EQ(DelveDirectorTestAccess::raisedHealth(*director).at(elite->id), 750);
    // At full health the beat heals nothing; below, a fiftieth, never past
    // the most.
    director->regenerate();
    EXPECT_EQ(elite->health, 750);
    elite->health = 700;
    director->regenerate();
    EXPECT_EQ(elite->health, 715);
    elite->health = 745;
    director->regenerate();
    EXPECT_EQ(elite->health, 750);
    // The world put the most health back: raised again, full when it was.
    elite->maxHealth = elite->health = 500;
    director->regenerate();
    EXPECT_EQ(elite->maxHealth, 750);
    EXPECT_EQ(elite->health, 750);
    elite->maxHealth = 500;
    elite->health = 200;
    director->regenerate();
    EXPECT_EQ(elite->maxHealth, 750);
    EXPECT_EQ(elite->health, 215);
    // A dead elite leaves the list and its kept health.
    elite->flags |= object_flag::DEAD;
    frame();
    director->regenerate();
    EXPECT_TRUE(director->elites().empty());
    EXPECT_FALSE(DelveDirectorTestAccess::raisedHealth(*director).count(elite->id));
}

TEST_F(DelveGiftsTest, TheGuardianIsFoundNearTheSpotAndToughened) {
    start(false);
    DelveLevel level;
    level.room = kRoomGuardian;
    level.boss = "Zombie";
    level.bossHealthTimes = 3;
    director->setLevel(level);
    ServerObject* gone = zombie(300, 300, 30);
    ServerObject* far = zombie(300 + delveData().near.boss + 1, 300, 30);
    ASSERT_TRUE(gone && far);
    gone->flags |= object_flag::DESTROYED;
    DelveDirectorTestAccess::setLevelSerial(*director, 1);
    frame();
    frame();
    EXPECT_EQ(director->guardianId(), 0u) << "destroyed or too far";
    ServerObject* g = zombie(310, 300, 30);
    ASSERT_NE(g, nullptr);
    frame();
    EXPECT_EQ(director->guardianId(), g->id);
    EXPECT_EQ(g->maxHealth, 90);
    EXPECT_EQ(g->health, 90);
    // Act 1, no difficulty, a guardian's room: one trait.
    ASSERT_EQ(director->elites().size(), 1u);
    EXPECT_EQ(director->elites()[0].id, g->id);
}

TEST_F(DelveGiftsTest, WithoutAPortTheCreatureGuardianComesAtOnce) {
    start(false);
    DelveLevel level;
    level.room = kRoomGuardian;
    level.boss = "Zombie";
    level.botBoss = 1;
    director->setLevel(level);
    DelveDirectorTestAccess::setLevelSerial(*director, 1);
    frame();
    EXPECT_EQ(director->guardianId(), 0u) << "nobody in the game yet";
    ASSERT_NE(addPlayer(1, u"Anna"), nullptr);
    frame();
    const ServerObject* g = host->world().objectById(director->guardianId());
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->typeAtom->name, "Zombie");
    // Set up once a level.
    frame();
    int zombies = 0;
    for (const auto& [id, o] : host->world().objects)
        zombies += o.typeAtom && o.typeAtom->name == "Zombie" && !o.destroyed();
    EXPECT_EQ(zombies, 1);
}

TEST_F(DelveGiftsTest, AChampionThatNeverComesIsReplacedByTheCreature) {
    start(false);
    // A port nothing answers on: the champion is set up and never joins.
    qor::net::UdpSocket silent = qor::net::UdpSocket::open(0, true);
    director->setHostPort(silent.localPort());
    DelveLevel level;
    level.room = kRoomGuardian;
    level.boss = "Zombie";
    level.botBoss = 2;
    director->setLevel(level);
    DelveDirectorTestAccess::setLevelSerial(*director, 1);
    ASSERT_NE(addPlayer(1, u"Anna"), nullptr);
    host->world().frame = 100;
    frame();
    const std::string name = DelveDirectorTestAccess::botBossName(*director);
    ASSERT_FALSE(name.empty());
    EXPECT_NE(name, "Anna");
    const auto& allowed = host->accessSettings().allowList;
    EXPECT_TRUE(std::find(allowed.begin(), allowed.end(), name) != allowed.end());
    EXPECT_EQ(director->guardianId(), 0u);
    host->world().frame = 101 + delveData().every.championWait - 1;
    frame(); // not yet past the wait
    EXPECT_EQ(DelveDirectorTestAccess::botBossName(*director), name);
    frame();
    EXPECT_TRUE(DelveDirectorTestAccess::botBossName(*director).empty()) << "dismissed";
    const auto& after = host->accessSettings().allowList;
    EXPECT_TRUE(std::find(after.begin(), after.end(), name) == after.end());
    frame();
    const ServerObject* g = host->world().objectById(director->guardianId());
    ASSERT_NE(g, nullptr) << "the creature guards instead";
    EXPECT_EQ(g->typeAtom->name, "Zombie");
    EXPECT_TRUE(toldAll("The champion never came: Zombie guards the way instead."));
}

TEST_F(DelveGiftsTest, AChampionThatNeverComesAfterTheGuardianFellIsNotReplaced) {
    start(false);
    // A creature already guards the spot, and falls before the wait is over.
    ServerObject* g = zombie(300, 300, 30);
    ASSERT_NE(g, nullptr);
    qor::net::UdpSocket silent;
    const std::string name = champion(2, silent);
    ASSERT_FALSE(name.empty());
    EXPECT_EQ(director->guardianId(), g->id);
    g->health = 0;
    g->flags |= object_flag::DEAD;
    frame();
    host->world().frame = 101 + delveData().every.championWait;
    frame();
    frame();
    EXPECT_EQ(livingZombies(), 0u) << "no creature placed after the guardian fell";
    EXPECT_EQ(DelveDirectorTestAccess::botBossName(*director), name) << "left to the next level's begin";
    EXPECT_FALSE(toldAll("The champion never came"));
}

TEST_F(DelveGiftsTest, ASocketThatWillNotOpenLeavesTheCreatureGuardian) {
    openSocket = [](std::uint16_t, bool) -> qor::net::UdpSocket {
        throw std::system_error(std::make_error_code(std::errc::too_many_files_open), "socket");
    };
    start(false);
    qor::net::UdpSocket unused = qor::net::UdpSocket::open(0, true);
    director->setHostPort(unused.localPort());
    DelveLevel level;
    level.room = kRoomGuardian;
    level.boss = "Zombie";
    level.botBoss = 1;
    director->setLevel(level);
    DelveDirectorTestAccess::setLevelSerial(*director, 1);
    ASSERT_NE(addPlayer(1, u"Anna"), nullptr);
    frame();
    EXPECT_TRUE(DelveDirectorTestAccess::botBossName(*director).empty());
    frame();
    const ServerObject* g = host->world().objectById(director->guardianId());
    ASSERT_NE(g, nullptr) << "the creature guards at once";
    EXPECT_EQ(g->typeAtom->name, "Zombie");
    // No second champion is tried on this level.
    for (int i = 0; i < 3; ++i)
        frame();
    EXPECT_TRUE(DelveDirectorTestAccess::botBossName(*director).empty());
    EXPECT_EQ(livingZombies(), 1u);
}

// The champion's unit made from a player who joins under its name: its own
// team (or none when all sixteen are taken), a warrior's abilities at their
// best, back into play when it watched; others moved off its team, and the
// team gone at its dismissal.
TEST_F(DelveGiftsTest, TheChampionTakesATeamOfItsOwnWhenOneIsFree) {
    struct Case {
        bool allTaken;
    };
    for (const Case c : {Case{false}, Case{true}}) {
        SCOPED_TRACE(c.allTaken ? "sixteen teams in use" : "a slot free");
        host.reset();
        director.reset();
        start(false);
        World& w = host->world();
        Team* first = addTeam(w, 1);
        ASSERT_NE(first, nullptr);
        for (std::uint8_t id = 2; c.allTaken && id <= 16; ++id)
            ASSERT_NE(addTeam(w, id), nullptr);
        qor::net::UdpSocket silent;
        const std::string name = champion(0, silent);
        ASSERT_FALSE(name.empty());
        ServerObject* unit = addPlayer(2, std::u16string(name.begin(), name.end()));
        ASSERT_TRUE(unit && unit->playerData);
        unit->playerData->stateFlags |= 0x1; // watching
        w.clientMessages.clear();
        frame();
        ASSERT_EQ(director->guardianId(), unit->id);
        EXPECT_EQ(unit->playerData->stateFlags & 0x1, 0u) << "back into play";
        // A warrior's five abilities at level 5, each reported to it.
        std::size_t reports = 0;
        for (std::uint8_t a = 1; a <= 5; ++a) {
            EXPECT_EQ(unit->playerData->spellLevels[a], 5);
            for (const OutgoingMessage& m : w.clientMessages)
                reports += m.target == unit->id && m.bytes == std::vector<std::uint8_t>{0xCD, a, 5};
        }
        EXPECT_EQ(reports, 5u);
        const Team* own = unit->team ? findTeam(w, unit->team) : nullptr;
        if (c.allTaken) {
            EXPECT_EQ(unit->team, 0) << "teamless";
            EXPECT_EQ(teamCount(w), 16u);
            continue;
        }
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(own->id, 2);
        EXPECT_EQ(own->word, 1u) << "the champion's mark";
        EXPECT_EQ(own->name, u"Champion");
        EXPECT_TRUE(memberOfTeam(w, *unit, own->id));
        const std::vector<std::uint8_t> created = teamMessage(w, *own);
        EXPECT_TRUE(std::any_of(w.clientMessages.begin(), w.clientMessages.end(),
                                [&](const OutgoingMessage& m) { return m.target == 0 && m.bytes == created; }));
        // Anna put on the champion's team goes to the other one.
        ServerObject* anna = host->playerObject(1);
        ASSERT_NE(anna, nullptr);
        std::minstd_rand random(1);
        joinTeam(w, 2, *anna, false, false, random, w.frame);
        ASSERT_EQ(anna->team, 2);
        frame();
        EXPECT_EQ(anna->team, 1);
        EXPECT_EQ(unit->team, 2) << "the champion stays";
        // Down, then dismissed after the wait: its team goes with it.
        unit->health = 0;
        frame();
        const std::uint32_t down = w.frame;
        w.frame = down + delveData().every.championFallen - 1;
        frame();
        EXPECT_FALSE(DelveDirectorTestAccess::botBossName(*director).empty()) << "not yet";
        frame();
        EXPECT_TRUE(DelveDirectorTestAccess::botBossName(*director).empty());
        EXPECT_EQ(findTeam(w, 2), nullptr);
        EXPECT_EQ(unit->team, 0);
        EXPECT_NE(findTeam(w, 1), nullptr) << "only its own team goes";
    }
}

TEST_F(DelveGiftsTest, HealthPastItsRangeIsClampedAndANegativeHealHealsNothing) {
    start(true);
    DelveLevel level;
    level.boss = "Zombie";
    director->setLevel(level);
    DelveDirectorTestAccess::setLevelSerial(*director, 1);
    ServerObject* g = zombie(300, 300, 30);
    ASSERT_NE(g, nullptr);
    frame();
    EXPECT_EQ(g->maxHealth, 65535);
    const int regenerating[] = {4};
    director->makeElite(*g, regenerating);
    g->health = 100;
    director->regenerate();
    EXPECT_EQ(g->health, 100);
}

TEST_F(DelveGiftsTest, BlessingsAreKeptForTheRunAndTakenOffAtItsEnd) {
    start(false);
    DelveLevel level;
    level.room = 6;
    director->setLevel(level);
    DelveDirectorTestAccess::setLevelSerial(*director, 1);
    ServerObject* anna = addPlayer(1, u"Anna");
    ASSERT_TRUE(anna && anna->playerData);
    anna->x = anna->y = 900;
    anna->maxHealth = anna->health = 100;
    frame();
    auto& offers = DelveDirectorTestAccess::blessingOffers(*director);
    const std::uint32_t id = anna->id;
    // Might is not in {Thirst, Fortune, Vigor}: refused, the offer kept.
    offers[id] = {{4, 0}, {7, 0}, {0, 0}};
    EXPECT_FALSE(director->bless(*host, 1, *anna, 2));
    EXPECT_TRUE(offers.count(id));
    EXPECT_FALSE(director->bless(*host, 9, *anna, 0)) << "no such peer";
    // A script's offer of a number past the eight blessings: nothing to count.
    offers[id] = {{9, 0}};
    const auto heldBefore = director->blessingsHeld();
    EXPECT_FALSE(director->bless(*host, 1, *anna, 9));
    EXPECT_TRUE(offers.count(id));
    EXPECT_EQ(director->blessingsHeld(), heldBefore);
    offers[id] = {{4, 0}, {7, 0}, {0, 0}};
    // Vigor twice: counted twice, the quarter on the base each time.
    EXPECT_TRUE(director->bless(*host, 1, *anna, 0));
    EXPECT_FALSE(offers.count(id));
    EXPECT_EQ(anna->maxHealth, 125);
    offers[id] = {{0, 1}, {3, 0}};
    EXPECT_TRUE(director->bless(*host, 1, *anna, 0));
    EXPECT_EQ(director->blessingsHeld()["Anna"][0], 2);
    EXPECT_EQ(anna->maxHealth, 150);
    // The game putting the most back is re-based on the next keep.
    anna->maxHealth = 80;
    frame();
    EXPECT_EQ(anna->maxHealth, 120);
    // Swiftness keeps haste on for good.
    offers[id] = {{3, 0}};
    EXPECT_TRUE(director->bless(*host, 1, *anna, 3));
    EXPECT_TRUE(anna->enchantments & (1u << kHasted));
    EXPECT_EQ(anna->enchantFrames[kHasted], 0);
    frame();
    EXPECT_TRUE(anna->enchantments & (1u << kHasted));
    // The run's end: haste off, the most health back, nothing held.
    director->unbless(*host);
    EXPECT_FALSE(anna->enchantments & (1u << kHasted));
    EXPECT_EQ(anna->maxHealth, 80);
    EXPECT_TRUE(director->blessingsHeld().empty());
    frame();
    EXPECT_FALSE(anna->enchantments & (1u << kHasted)) << "no longer kept";
}

TEST_F(DelveGiftsTest, RenewalBeatsAndFortunePaysOnceALevel) {
    start(false);
    DelveLevel level;
    level.room = 6;
    director->setLevel(level);
    DelveDirectorTestAccess::setLevelSerial(*director, 1);
    ServerObject* anna = addPlayer(1, u"Anna");
    ASSERT_TRUE(anna && anna->playerData);
    anna->x = anna->y = 900;
    anna->maxHealth = 400;
    anna->health = 100;
    anna->playerData->maxMana = 80;
    anna->playerData->mana = 0;
    frame();
    auto& offers = DelveDirectorTestAccess::blessingOffers(*director);
    offers[anna->id] = {{6, 0}, {7, 0}};
    ASSERT_TRUE(director->bless(*host, 1, *anna, 6));
    // A fortieth back on each beat, and only on the beat.
    std::vector<std::uint32_t> beats;
    std::uint16_t health = anna->health;
    for (std::uint32_t i = 0; i < 2 * delveData().every.renewal + 1; ++i) {
        frame();
        if (anna->health != health) {
            EXPECT_EQ(anna->health, health + 10);
            beats.push_back(host->world().frame);
            health = anna->health;
        }
    }
    ASSERT_EQ(beats.size(), 2u);
    EXPECT_EQ(beats[1] - beats[0], delveData().every.renewal);
    EXPECT_EQ(anna->playerData->mana, 4);
    // Fortune: paid as it is taken, then not again on this level; the next
    // level pays again.
    offers[anna->id] = {{7, 0}};
    const std::uint32_t before = anna->playerData->gold;
    ASSERT_TRUE(director->bless(*host, 1, *anna, 7));
    const std::uint32_t paid = anna->playerData->gold;
    EXPECT_GT(paid, before);
    frame();
    frame();
    EXPECT_EQ(anna->playerData->gold, paid);
    DelveDirectorTestAccess::setLevelSerial(*director, 2);
    frame();
    EXPECT_GT(anna->playerData->gold, paid);
}

TEST_F(DelveGiftsTest, ANameOnlyAskedAboutIsStillUnblessedAndOneNameSharesItsCounts) {
    start(false);
    DelveLevel level;
    level.room = 6;
    director->setLevel(level);
    DelveDirectorTestAccess::setLevelSerial(*director, 1);
    ServerObject* bob = addPlayer(1, u"Bob");
    ServerObject* cara = addPlayer(2, u"Cara");
    ASSERT_TRUE(bob && cara);
    bob->x = bob->y = cara->x = cara->y = 900;
    frame();
    // Asked about only: all counts 0. Both wear haste for good; only the
    // name the run knows has it taken off.
    director->blessingsHeld()["Bob"] = {};
    host->world().enchant(*bob, kHasted, 0, 3);
    host->world().enchant(*cara, kHasted, 0, 3);
    director->unbless(*host);
    EXPECT_FALSE(bob->enchantments & (1u << kHasted));
    EXPECT_TRUE(cara->enchantments & (1u << kHasted));
    EXPECT_TRUE(director->blessingsHeld().empty());
}

TEST_F(DelveGiftsTest, TwoPlayersOfOneNameShareTheirBlessings) {
    start(false);
    DelveLevel level;
    level.room = 6;
    director->setLevel(level);
    DelveDirectorTestAccess::setLevelSerial(*director, 1);
    ServerObject* one = addPlayer(1, u"Anna");
    ServerObject* two = addPlayer(2, u"Anna");
    ASSERT_TRUE(one && two);
    std::size_t annas = 0;
    for (const auto& [peer, player] : host->clients)
        annas += player.name == "Anna";
    ASSERT_EQ(annas, 2u) << "the host keeps both names";
    one->x = one->y = two->x = two->y = 900;
    frame();
    auto& offers = DelveDirectorTestAccess::blessingOffers(*director);
    offers[one->id] = {{3, 0}};
    offers[two->id] = {{0, 0}};
    ASSERT_TRUE(director->bless(*host, 1, *one, 3));
    ASSERT_TRUE(director->bless(*host, 2, *two, 0));
    ASSERT_EQ(director->blessingsHeld().size(), 1u);
    const auto& held = director->blessingsHeld().at("Anna");
    EXPECT_EQ(held[3], 1);
    EXPECT_EQ(held[0], 1);
    frame();
    // The one name's blessings are kept on both.
    EXPECT_TRUE(one->enchantments & (1u << kHasted));
    EXPECT_TRUE(two->enchantments & (1u << kHasted));
}

TEST_F(DelveGiftsTest, TheAltarOffersThreeAndWithdrawsThemOnTheWayOut) {
    start(false);
    DelveLevel level;
    level.room = 6;
    director->setLevel(level);
    DelveDirectorTestAccess::setLevelSerial(*director, 1);
    ServerObject* anna = addPlayer(1, u"Anna");
    ASSERT_TRUE(anna && anna->playerData);
    anna->playerData->characterClass = 0;
    anna->playerData->allClasses = 0;
    anna->x = anna->y = 300;
    frame();
    const auto offer = qor::server::test::blessingOffer(*director, anna->id);
    ASSERT_EQ(offer.size(), 3u);
    for (const auto& [blessing, held] : offer) {
        EXPECT_LT(blessing, 8);
        EXPECT_NE(blessing, 1) << "a warrior casts no spells: no Wisdom";
        EXPECT_EQ(held, 0);
    }
    anna->x = 900;
    frame();
    EXPECT_TRUE(qor::server::test::blessingOffer(*director, anna->id).empty());
}

TEST_F(DelveGiftsTest, TheShrineHealsAHurtPlayerOnce) {
    start(false);
    DelveLevel level;
    level.room = 2;
    level.mystery = 2;
    director->setLevel(level);
    DelveDirectorTestAccess::setLevelSerial(*director, 1);
    ServerObject* anna = addPlayer(1, u"Anna");
    ASSERT_TRUE(anna && anna->playerData);
    anna->maxHealth = anna->health = 100;
    anna->playerData->maxMana = anna->playerData->mana = 50;
    anna->x = anna->y = 300;
    frame();
    frame();
    EXPECT_EQ(anna->health, 100) << "whole: not present";
    // Hurt while inside: it enters, drinks and is whole again.
    anna->health = 40;
    anna->playerData->mana = 10;
    frame();
    EXPECT_EQ(anna->health, 100);
    EXPECT_EQ(anna->playerData->mana, 50);
    // Once a level.
    anna->health = 40;
    frame();
    frame();
    EXPECT_EQ(anna->health, 40);
}

} // namespace
} // namespace qor::server
