// A Vadov run between a real protocol client and a real game host over
// loopback UDP: the portal, the first level and the second from its build,
// the lobby again with the run filed, and a chat command. Bounded in time.

#include "modes/delve/client/delve_client.h"
#include "modes/delve/delve_director.h"
#include "modes/delve/delve_host.h"
#include "modes/delve/delve_mode.h"
#include "modes/delve/tests/blessing_offer.h"
#include "modes/delve/tests/delve_director_test_access.h"
#include "modes/records/delve_records.h"

#include "client/headless_client.h"
#include "qor/net/extension_blocks.h"
#include "qor/things/spells.h"
#include "server/host/teams.h"
#include "server/host/tests/host_fixture.h"
#include "server/host/tests/udp_host_loop.h"
#include "server/world/player_data.h"
#include "server/world/world.h"
#include "testdata/fixture_game.h"
#include "testdata/test_key_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <mutex>
#include <thread>
#include <tuple>

namespace qor::server {
namespace {

namespace fs = std::filesystem;

class DelveLoopback : public test::HostTest {
protected:
    std::unique_ptr<DelveRecords> records;
    std::optional<DelveDirector> director;
    std::unique_ptr<test::UdpHostLoop> loop;
    test::LoopbackClock clock{1000};
    test::FrameCadence cadence;
    test::ClientSockets sockets;
    qor::testdata::TempFolder cache{"qor-delve-client"};
    std::unique_ptr<qor::client::HeadlessClient> client;
    qor::client::DelveClient* delve = nullptr;
    // The objective every level is made to have; none when absent.
    std::optional<std::uint8_t> forcedObjective;
    // The room every level is made, and its champion's class.
    std::optional<std::uint8_t> forcedRoom, forcedBotBoss;
    // The run's seed (the draws of a level follow it).
    std::uint32_t seed = 1;
    // The delver's class: 0 warrior, 1 wizard, 2 conjurer.
    std::uint8_t playerClass = 1;
    std::vector<qor::client::ClientEvent> events;
    // What the client was told it gained or lost, in order.
    std::vector<qor::client::AwardEvent> awards;
    std::array<std::uint8_t, 4096> buffer{};

    void SetUp() override {
        qor::testdata::installTestKeyTable();
        static std::once_flag registered;
        std::call_once(registered, [] { qor::modes::registerMode_delve(qor::modes::registry()); });
        things = qor::testdata::fixtureThingDb();
        records = std::make_unique<DelveRecords>(folder / "delve_records.txt");
        DelveDirector::Options d;
        d.mapsFolder = folder.path();
        d.records = records.get();
        d.objective = forcedObjective;
        d.room = forcedRoom;
        d.botBoss = forcedBotBoss;
        d.seed = seed;
        director.emplace(things, d);
        GameHost::Options o = baseOptions();
        o.mapsFolder = folder.path();
        const fs::path lobby = setUpDelveHost(*director, o, false, {});
        host = std::make_unique<GameHost>(things, lobby, std::move(o));
        loop = std::make_unique<test::UdpHostLoop>(*host);
        if (forcedBotBoss)
            director->setHostPort(loop->endpoint().port);
        qor::client::PlayerProfile profile;
        profile.name = "Anna";
        profile.playerClass = playerClass;
        profile.serial = "1234";
        client = std::make_unique<qor::client::HeadlessClient>(profile, &things, folder.path(), cache.path());
        delve = dynamic_cast<qor::client::DelveClient*>(client->modeClient("delve"));
    }
    void TearDown() override {
        if (director && host)
            director->stop(*host);
        if (director)
            director->releaseBuilds()(true);
    }
    std::uint32_t ms() const { return clock.ms(); }
    ServerObject* unit() {
        for (const auto& [peer, c] : host->clients)
            if (c.inGame)
                return host->playerObject(peer);
        return nullptr;
    }
    // Joins as this system's client and walks into the portal: the run
    // locked and its first level in play. Whether it came to that.
    bool enterTheFirstLevel() {
        if (!delve)
            return false;
        const std::vector<std::uint8_t> hello = qor::net::writeClientExtension(ms(), 0, 0, 5, {});
        sockets.game.sendTo(loop->endpoint(), hello.data(), hello.size());
        client->sendJoin(ms());
        if (!pumpUntil([&] { return unit() != nullptr; }, 20) ||
            !pumpUntil([&] { return told("No delve on record"); }, 20))
            return false;
        const ServerObject* portal = nullptr;
        for (const auto& [id, object] : host->world().objects)
            if (object.typeAtom && object.typeAtom->name == "GauntletExitA")
                portal = &object;
        if (!portal)
            return false;
        // Stood in the portal until the run begins (a player just in may not
        // count as in play for a frame or two).
        const float px = portal->x + 3, py = portal->y;
        if (!pumpUntil(
                [&] {
                    if (director->state() != DelveDirector::Lobby)
                        return true;
                    if (ServerObject* u = unit())
                        host->world().teleportObject(*u, host->world().frame, px, py);
                    return false;
                },
                20))
            return false;
        EXPECT_EQ(director->state(), DelveDirector::Descending);
        EXPECT_EQ(host->accessSettings().allowListOnly, 1);
        if (!pumpUntil([&] { return director->depth() == 1; }, 20))
            return false;
        EXPECT_TRUE(fs::exists(folder / "DEL_1" / "DEL_1.map"));
        return pumpUntil([&] { return delve->runMap && delve->runMap->depth == 1; }, 20) &&
               pumpUntil([&] { return director->state() == DelveDirector::InRun && unit(); }, 20);
    }
    void pumpOnce() {
        sockets.send(*client, loop->endpoint());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const std::uint32_t t = ms();
        const bool frameDue = cadence.due(t);
        loop->pump(t, frameDue);
        if (frameDue)
            director->tick(*host);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        while (auto got = sockets.join.receiveFrom(buffer.data(), buffer.size()))
            client->onLobbyDatagram(buffer.data(), got->second);
        while (auto got = sockets.game.receiveFrom(buffer.data(), buffer.size()))
            if (!qor::net::readServerExtension({buffer.data(), got->second}).valid)
                client->onDatagram(buffer.data(), got->second, ms());
        client->step(ms());
        for (auto& e : client->takeEvents())
            events.push_back(std::move(e));
        awards.insert(awards.end(), client->world.awards.begin(), client->world.awards.end());
        client->world.awards.clear();
    }
    template <typename Done>
    bool pumpUntil(Done done, std::uint32_t seconds) {
        const std::uint32_t deadline = ms() + seconds * 1000;
        while (ms() < deadline && !done())
            pumpOnce();
        return done();
    }
    bool told(std::string_view text) const {
        for (const auto& e : events)
            if (e.text.find(text) != std::string::npos)
                return true;
        return false;
    }
    std::size_t fileLines() const {
        std::ifstream in(folder / "delve_records.txt");
        std::size_t n = 0;
        for (std::string line; std::getline(in, line);)
            n += !line.empty();
        return n;
    }
};

TEST_F(DelveLoopback, APortalToTwoLevelsAndBackToTheLobbyFiled) {
    ASSERT_TRUE(enterTheFirstLevel());
    // The next depth, at quest stage 1, from its build.
    ASSERT_TRUE(DelveDirectorTestAccess::hasBuild(*director, 2, 0));
    const std::uint32_t serial = DelveDirectorTestAccess::levelSerial(*director);
    host->world().flags |= 0x1000u;
    host->world().questLevel = 1;
    host->requestMapChange("DEL_1.map");
    ASSERT_TRUE(pumpUntil([&] { return director->depth() == 2; }, 20));
    EXPECT_EQ(DelveDirectorTestAccess::levelSerial(*director), serial + 1);
    EXPECT_FALSE(DelveDirectorTestAccess::hasBuild(*director, 2, 0)) << "taken";
    EXPECT_TRUE(DelveDirectorTestAccess::hasBuild(*director, 3, 0)) << "the next depth's";
    ASSERT_TRUE(pumpUntil([&] { return delve->runMap && delve->runMap->depth == 2; }, 20));

    // The lobby again: access back, the run filed and the board sent.
    host->requestMapChange("DEL_LOB.map");
    ASSERT_TRUE(pumpUntil([&] { return director->state() == DelveDirector::Lobby; }, 20));
    EXPECT_EQ(host->accessSettings().allowListOnly, 0);
    EXPECT_EQ(fileLines(), 1u);
    ASSERT_TRUE(pumpUntil([&] { return !delve->records.empty(); }, 20));
    EXPECT_EQ(delve->records[0].depth, 2);

    // "?record" is answered, not said aloud.
    events.clear();
    ASSERT_TRUE(pumpUntil([&] { return unit() != nullptr; }, 20));
    client->sendText("?record", 0);
    EXPECT_TRUE(pumpUntil([&] { return told("The deepest delves:"); }, 20));
    EXPECT_FALSE(told("Anna: ?record"));
}

// A lone delver killed on the first level: the level plays as a quest, so
// his death with no life left is his game over (the client is told, and his
// respawn is refused); the party, all of it fallen, hears it at once and is
// wiped home soon after, the run filed.
TEST_F(DelveLoopback, ALoneDelverKilledIsGameOverAndThePartyIsWipedHome) {
    ASSERT_TRUE(enterTheFirstLevel());
    ASSERT_TRUE(host->world().flags & 0x1000u) << "the level plays as a quest: flags " << host->world().flags;
    ServerObject* anna = unit();
    ASSERT_NE(anna, nullptr);
    ASSERT_EQ(anna->playerData->gameOverFrame, 0u);
    anna->playerData->extraLives = 0;
    {
        Fight blow = host->simulation().fight(host->world().frame);
        host->world().killObject(blow, *anna, anna->health);
    }
    ASSERT_TRUE(anna->hasFlag(object_flag::DEAD));
    ASSERT_TRUE(pumpUntil([&] { return unit() && unit()->playerData->gameOverFrame != 0; }, 10))
        << "no game over; dead " << unit()->hasFlag(object_flag::DEAD);
    EXPECT_TRUE(pumpUntil([&] { return client->world.questOverCount > 0; }, 5)) << "the client told its game over";
    EXPECT_TRUE(pumpUntil([&] { return told("The party has fallen at depth 1."); }, 5));
    // Asked to come back while the wipe waits: refused.
    client->sendReliable({0xF0, 0x03});
    const std::uint32_t asked = ms();
    pumpUntil([&] { return director->state() == DelveDirector::Lobby || ms() - asked > 1000; }, 2);
    if (director->state() != DelveDirector::Lobby) {
        EXPECT_TRUE(unit() && unit()->hasFlag(object_flag::DEAD)) << "back in the level at game over";
    }
    ASSERT_TRUE(pumpUntil([&] { return director->state() == DelveDirector::Lobby; }, 20));
    EXPECT_TRUE(told("Back to the lobby with nothing"));
    EXPECT_EQ(fileLines(), 1u) << "the run filed";
    ASSERT_TRUE(pumpUntil([&] { return !delve->records.empty(); }, 20));
    EXPECT_EQ(delve->records[0].depth, 1);
    ASSERT_TRUE(pumpUntil([&] { return unit() && !unit()->hasFlag(object_flag::DEAD); }, 20)) << "alive in the lobby";
    EXPECT_EQ(unit()->playerData->gameOverFrame, 0u) << "ready for the next delve";
}

// A level made to have the Seals: the objective reaches the client, the
// unit breaks each seal and the client sees it done; the gates open, the
// right one leads to depth 2; a party all at game over is wiped home.
class DelveSealsLoopback : public DelveLoopback {
protected:
    DelveSealsLoopback() { forcedObjective = 3; }
};

TEST_F(DelveSealsLoopback, SealsBrokenTheRightGateAndTheWipe) {
    ASSERT_TRUE(enterTheFirstLevel());
    World& w = host->world();
    ASSERT_TRUE(pumpUntil([&] { return delve->objective.kind == 3; }, 20));
    EXPECT_EQ(delve->objective.total, 3);
    EXPECT_EQ(delve->objective.state, 0);
    std::vector<std::pair<float, float>> seals;
    for (const auto& [id, o] : w.objects)
        if (o.typeAtom && o.typeAtom->name == "OrbPoolWithOrb")
            seals.emplace_back(o.x, o.y);
    ASSERT_EQ(seals.size(), 3u);
    for (const auto& [x, y] : seals) {
        // Stood on until it breaks: the creatures may push the unit about.
        const std::uint32_t before = DelveDirectorTestAccess::objectiveProgress(*director);
        EXPECT_TRUE(pumpUntil(
            [&] {
                if (ServerObject* u = unit())
                    w.teleportObject(*u, w.frame, x + 2, y);
                return DelveDirectorTestAccess::objectiveProgress(*director) > before;
            },
            20));
    }
    ASSERT_TRUE(pumpUntil([&] { return delve->objective.state == 1; }, 20));
    EXPECT_EQ(delve->objective.done, 3);
    // The gates stand; through the right one.
    ASSERT_EQ(DelveDirectorTestAccess::gateIds(*director).size(), 2u);
    const ServerObject* right = w.objectById(DelveDirectorTestAccess::gateIds(*director)[1]);
    ASSERT_NE(right, nullptr);
    // The exit as the host marks it, then the quest's next stage loaded.
    unit()->playerData->exitMark = right->id;
    ASSERT_TRUE(pumpUntil([&] { return director->gateTaken() == 1; }, 20));
    EXPECT_TRUE(pumpUntil([&] { return told("takes the RIGHT gate"); }, 20));
    w.flags |= 0x1000u;
    w.questLevel = 1;
    host->requestMapChange("DEL_1.map");
    ASSERT_TRUE(pumpUntil([&] { return director->depth() == 2; }, 20));
    EXPECT_EQ(director->finishedActs().size(), 0u);
    ASSERT_TRUE(pumpUntil(
        [&] {
            return director->state() == DelveDirector::InRun && unit() && delve->runMap && delve->runMap->depth == 2;
        },
        20));
    // Everyone at game over: the fall, the wipe and the lobby.
    // (Kept at game over: the quest's own rules may give a life back.) The
    // wait holds the wipe's own wait, the lobby's load and the client's
    // return, so it is longer than the others on a loaded machine. The map
    // change gave the host a new world (`w` is the first level's, gone), so
    // the mark is the frame of the world in play, and never 0: 0 is no game
    // over.
    const auto frameNow = [&] { return host->world().frame; };
    ASSERT_TRUE(pumpUntil(
        [&] {
            if (director->state() == DelveDirector::Lobby)
                return true;
            for (const auto& [peer, c] : host->clients)
                if (ServerObject* u = c.inGame ? host->playerObject(peer) : nullptr;
                    u && u->playerData && u->playerData->gameOverFrame == 0)
                    u->playerData->gameOverFrame = std::max<std::uint32_t>(1, frameNow());
            return false;
        },
        60))
        << "state " << static_cast<int>(director->state()) << ", told the fall "
        << told("The party has fallen at depth 2.") << ", frame " << frameNow() << ", map " << host->currentMapName()
        << ", players:" << [&] {
               std::string s;
               for (const auto& [peer, c] : host->clients) {
                   const ServerObject* u = host->playerObject(peer);
                   s += " " + c.name + (c.inGame ? " in" : " out") +
                        (u ? " health " + std::to_string(u->health) +
                                 (u->playerData ? " over " + std::to_string(u->playerData->gameOverFrame) + " flags " +
                                                      std::to_string(u->playerData->stateFlags)
                                                : std::string(" no data"))
                           : std::string(" no unit"));
               }
               return s;
           }();
    EXPECT_TRUE(told("The party has fallen at depth 2."));
    EXPECT_EQ(fileLines(), 1u);
}

// Guardian levels with a wizard champion: it joins from this machine, is
// made the guardian at the boss spot with raised health and told; its fall
// opens the gates, and it is gone soon after its dismissal.
class DelveChampionLoopback : public DelveLoopback {
protected:
    DelveChampionLoopback() {
        forcedRoom = 5;
        forcedBotBoss = 1;
    }
};

TEST_F(DelveChampionLoopback, TheChampionJoinsFallsAndGoes) {
    ASSERT_TRUE(enterTheFirstLevel());
    ASSERT_EQ(director->level().room, kRoomGuardian);
    ASSERT_TRUE(director->level().botBoss.has_value()) << director->level().boss;
    ASSERT_TRUE(pumpUntil([&] { return !DelveDirectorTestAccess::botBossName(*director).empty(); }, 20));
    const std::string name = DelveDirectorTestAccess::botBossName(*director);
    EXPECT_TRUE(std::find(host->accessSettings().allowList.begin(), host->accessSettings().allowList.end(), name) !=
                host->accessSettings().allowList.end());
    ServerObject* champion = nullptr;
    ASSERT_TRUE(pumpUntil(
        [&] {
            for (const auto& [peer, c] : host->clients)
                if (c.inGame && c.name == name)
                    champion = host->playerObject(peer);
            return champion && director->guardianId() == champion->id;
        },
        20));
    EXPECT_TRUE(pumpUntil([&] { return told("The guardian is a champion"); }, 20));
    // Its own team, its gear worn and its spells.
    const Team* team = findTeam(host->world(), champion->team);
    ASSERT_NE(team, nullptr);
    EXPECT_EQ(team->name, u"Champion");
    EXPECT_EQ(team->word, 1u);
    const std::uint8_t teamId = team->id;
    bool shirt = false;
    for (const std::uint32_t item : champion->inventory)
        if (const ServerObject* o = host->world().objectById(item))
            shirt = shirt || (o->typeAtom && o->typeAtom->name == "StreetShirt" && (o->flags & object_flag::EQUIPPED));
    EXPECT_TRUE(shirt);
    EXPECT_GT(champion->playerData->spellLevels[*qor::things::spellId("SPELL_MAGIC_MISSILE")], 0);
    EXPECT_GE(champion->maxHealth, 150) << "twice a wizard's at act 1";
    EXPECT_EQ(champion->health, champion->maxHealth);
    EXPECT_TRUE(DelveDirectorTestAccess::gateIds(*director).empty()) << "shut while it stands";
    champion->health = 0;
    ASSERT_TRUE(pumpUntil([&] { return DelveDirectorTestAccess::gateIds(*director).size() == 2; }, 20));
    ASSERT_TRUE(pumpUntil([&] { return DelveDirectorTestAccess::botBossName(*director).empty(); }, 20)) << "dismissed";
    const auto allowed = host->accessSettings().allowList;
    EXPECT_TRUE(std::find(allowed.begin(), allowed.end(), name) == allowed.end());
    EXPECT_EQ(findTeam(host->world(), teamId), nullptr) << "its team gone with it";
    const auto dismissed = std::chrono::steady_clock::now();
    ASSERT_TRUE(pumpUntil([&] { return !director->isBotBoss(name); }, 7));
    EXPECT_LE(std::chrono::steady_clock::now() - dismissed, std::chrono::milliseconds(5200));
}

// A blessing level: the altar the level builder stood at its centre offers
// this system's client three blessings; Swiftness chosen keeps haste on the
// unit, the offer is gone, and the run's end takes the haste off.
class DelveAltarLoopback : public DelveLoopback {
protected:
    DelveAltarLoopback() {
        forcedRoom = 6;
        seed = 2; // Anna's first altar offers Swiftness
    }
};

TEST_F(DelveAltarLoopback, SwiftnessChosenAtTheAltarIsKeptUntilTheRunEnds) {
    constexpr std::uint32_t kHasted = 1u << 9;
    ASSERT_TRUE(enterTheFirstLevel());
    ASSERT_EQ(director->level().room, 6);
    World& w = host->world();
    const ServerObject* altar = nullptr;
    for (const auto& [id, o] : w.objects)
        if (o.typeAtom && o.typeAtom->name == "BlessingAltar")
            altar = &o;
    ASSERT_NE(altar, nullptr) << "the level builder stands the altar";
    const float ax = altar->x + 20, ay = altar->y;
    ASSERT_TRUE(pumpUntil(
        [&] {
            if (ServerObject* u = unit(); u && std::hypot(u->x - ax, u->y - ay) > 5)
                w.teleportObject(*u, w.frame, ax, ay);
            return delve->altarOffer.size() == 3;
        },
        20));
    bool swiftness = false;
    for (const std::uint16_t o : delve->altarOffer)
        swiftness = swiftness || (o & 0xFF) == 3;
    ASSERT_TRUE(swiftness) << "the draw for this seed, serial and name offers Swiftness";
    ServerObject* u = unit();
    ASSERT_NE(u, nullptr);
    const std::uint32_t id = u->id;
    EXPECT_EQ(qor::server::test::blessingOffer(*director, id).size(), 3u);
    delve->chooseBlessing(3);
    EXPECT_TRUE(delve->altarOffer.empty());
    ASSERT_TRUE(pumpUntil([&] { return qor::server::test::blessingOffer(*director, id).empty(); }, 20)) << "withdrawn";
    ASSERT_TRUE(pumpUntil([&] { return unit() && (unit()->enchantments & kHasted); }, 20));
    EXPECT_EQ(unit()->enchantFrames[9], 0) << "for good";
    EXPECT_EQ(director->blessingsHeld().at("Anna")[3], 1);
    // Kept while the level lasts, and the altar offers no second blessing.
    const std::uint32_t later = w.frame + 30;
    ASSERT_TRUE(pumpUntil([&] { return w.frame >= later; }, 20));
    EXPECT_TRUE(unit()->enchantments & kHasted);
    EXPECT_TRUE(delve->altarOffer.empty());
    // The lobby again: the run ends, and its blessings with it.
    host->requestMapChange("DEL_LOB.map");
    ASSERT_TRUE(pumpUntil([&] { return director->state() == DelveDirector::Lobby && unit(); }, 20));
    EXPECT_TRUE(director->blessingsHeld().empty());
    EXPECT_FALSE(unit()->enchantments & kHasted);
}

// In the lobby the book shows every ability, caster's spell and guide
// creature, and the bars keep what was put on them there. The first coming
// into play in a run tells the client of each such thing the delver does
// not hold, and of none it does, in fewer notices than the client keeps
// unread; the run's first spells are the mode's, not the quest start's.
class DelveBarsLoopback : public DelveLoopback, public ::testing::WithParamInterface<int> {
protected:
    DelveBarsLoopback() { playerClass = static_cast<std::uint8_t>(GetParam()); }
    std::size_t taken(std::uint8_t kind, std::uint32_t id) const {
        return static_cast<std::size_t>(
            std::count_if(awards.begin(), awards.end(), [&](const auto& a) { return a.kind == kind && a.id == id; }));
    }
};

TEST_P(DelveBarsLoopback, TheFirstComingIntoPlayTakesBackWhatTheLobbyLent) {
    using A = qor::client::AwardEvent;
    ASSERT_TRUE(enterTheFirstLevel());
    World& w = host->world();
    const std::uint32_t later = w.frame + 30; // the revokes go 30 a frame
    ASSERT_TRUE(pumpUntil([&] { return w.frame >= later; }, 20));
    const ServerObject* u = unit();
    ASSERT_NE(u, nullptr);
    const PlayerData& p = *u->playerData;
    const std::uint32_t missile = *qor::things::spellId("SPELL_MAGIC_MISSILE");
    const std::uint32_t fireball = *qor::things::spellId("SPELL_FIREBALL");
    const std::uint32_t heal = *qor::things::spellId("SPELL_LESSER_HEAL");
    const std::uint32_t charm = *qor::things::spellId("SPELL_CHARM");

    // Abilities: a warrior's not held are taken back, a caster's never.
    for (std::uint8_t a = 1; a <= 5; ++a)
        EXPECT_EQ(taken(A::AbilityDisabled, a), GetParam() == 0 && p.spellLevels[a] == 0 ? 1u : 0u) << "ability " << +a;
    // Spells: a caster's each shown in the lobby's book and not held; never
    // one held.
    std::size_t spellsTaken = 0;
    for (std::uint32_t s = 1; s <= 136; ++s) {
        const auto* record = things.spell(s);
        const bool listed = record && s != 34 && (record->flags & 0x7000000) != 0 && (record->flags & 0x17000) == 0;
        if (p.spellLevels[s] != 0 || GetParam() == 0) {
            EXPECT_EQ(taken(A::SpellRevoked, s), 0u) << "spell " << s;
        } else if (listed) {
            EXPECT_GE(taken(A::SpellRevoked, s), 1u) << "spell " << s;
        }
        spellsTaken += taken(A::SpellRevoked, s) > 0;
    }
    // The guide: a conjurer's creatures not held, as the lobby's book shows
    // them.
    for (std::uint8_t c = 1; c <= 40; ++c)
        EXPECT_EQ(taken(A::GuideRevoked, c), GetParam() == 2 && c != 5 && c <= 36 && !p.guideEntries[c] ? 1u : 0u)
            << "creature " << +c;
    EXPECT_LT(awards.size(), qor::client::World::kMaxAwards) << "none is lost before the bars read it";

    const auto level = [&](std::uint32_t s) {
        const auto it = client->world.spellLevels.find(static_cast<std::uint8_t>(s));
        return it == client->world.spellLevels.end() ? 0 : +it->second;
    };
    switch (GetParam()) {
        case 0:
            EXPECT_EQ(spellsTaken, 0u);
            break;
        case 1:
            EXPECT_GT(spellsTaken, 1u);
            EXPECT_EQ(p.spellLevels[missile], 1) << "the mode's first spell";
            EXPECT_EQ(p.spellLevels[fireball], 0) << "not the quest start's";
            EXPECT_EQ(level(missile), 1);
            EXPECT_EQ(level(fireball), 0);
            EXPECT_GE(taken(A::SpellRevoked, fireball), 1u);
            break;
        default:
            EXPECT_EQ(p.spellLevels[heal], 1);
            EXPECT_EQ(p.spellLevels[charm], 0);
            EXPECT_EQ(level(heal), 1);
            EXPECT_EQ(level(charm), 0) << "the quest start's, taken back though the lobby's book lacks it";
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(Classes, DelveBarsLoopback, ::testing::Values(0, 1, 2), [](const auto& info) {
    return std::string(info.param == 0 ? "Warrior" : info.param == 1 ? "Wizard" : "Conjurer");
});

// A delver's first coming into play, for each class and two runs: he is
// told of the spells his book keeps and of no other (no nameless one), he
// stands at full health on a player start, and the level's creatures were
// placed well off the start chamber, as the level builder keeps them.
class DelveArrivalLoopback : public DelveLoopback,
                             public ::testing::WithParamInterface<std::tuple<int, std::uint32_t>> {
protected:
    DelveArrivalLoopback() {
        playerClass = static_cast<std::uint8_t>(std::get<0>(GetParam()));
        seed = std::get<1>(GetParam());
    }
};

TEST_P(DelveArrivalLoopback, TheFirstComingIntoPlayTellsWhatIsKeptAndStandsClearOfTheCreatures) {
    ASSERT_TRUE(enterTheFirstLevel());
    const ServerObject* u = unit();
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->health, u->maxHealth) << "hurt before he could see the level";
    World& w = host->world();
    const std::uint32_t later = w.frame + 45;
    ASSERT_TRUE(pumpUntil([&] { return w.frame >= later; }, 20));

    // What the front end tells as "You learned ...": the gains announced.
    using A = qor::client::AwardEvent;
    std::vector<std::uint32_t> told;
    for (const auto& a : awards)
        if (a.kind <= A::AbilityAwarded && a.flagB) {
            EXPECT_EQ(a.kind, A::SpellAwarded) << "announced " << +a.kind << " " << +a.id;
            told.push_back(a.id);
            const auto it = client->world.spellLevels.find(a.id);
            EXPECT_TRUE(it != client->world.spellLevels.end() && it->second > 0)
                << "told of spell " << +a.id << " not in the book";
            const auto* record = things.spell(a.id);
            EXPECT_TRUE(record && !record->name.empty()) << "a spell with no name: " << +a.id;
        }
    const std::vector<std::uint32_t> expected =
        playerClass == 0   ? std::vector<std::uint32_t>{}
        : playerClass == 1 ? std::vector<std::uint32_t>{*qor::things::spellId("SPELL_MAGIC_MISSILE")}
                           : std::vector<std::uint32_t>{*qor::things::spellId("SPELL_LESSER_HEAL")};
    EXPECT_EQ(told, expected);
    // Told after the bar's revokes, so that the bar has room for it: told
    // before, it found the bar loaded from the character still full.
    std::size_t lastRevoke = 0, firstTold = awards.size();
    for (std::size_t i = 0; i < awards.size(); ++i) {
        if (awards[i].kind >= A::SpellRevoked)
            lastRevoke = i;
        else if (awards[i].flagB && firstTold == awards.size())
            firstTold = i;
    }
    if (!expected.empty()) {
        ASSERT_LT(firstTold, awards.size());
        EXPECT_GT(firstTold, lastRevoke) << "the first spell came before the bar was cleared";
    }

    // The level as it was written, before anything in it moved.
    GameHost written(things, folder / "DEL_1" / "DEL_1.map", baseOptions());
    std::vector<const ServerObject*> starts, creatures;
    for (const auto& [id, o] : written.world().objects) {
        if (o.typeAtom && o.typeAtom->name == "PlayerStart")
            starts.push_back(&o);
        else if (o.monsterData && !o.shopData && o.holderId == 0)
            creatures.push_back(&o);
    }
    ASSERT_GE(starts.size(), 2u);
    ASSERT_FALSE(creatures.empty());
    bool onAStart = false;
    for (const ServerObject* s : starts)
        onAStart = onAStart || std::max(std::fabs(s->x - u->x), std::fabs(s->y - u->y)) < 23;
    EXPECT_TRUE(onAStart) << "came in at " << u->x << "," << u->y;
    // The first two starts lie two cells either way of the chamber's centre.
    const float cx = (starts[0]->x + starts[1]->x) / 2, cy = (starts[0]->y + starts[1]->y) / 2;
    const auto cells = [](float dx, float dy) { return std::max(std::fabs(dx), std::fabs(dy)) / 23; };
    for (const ServerObject* c : creatures) {
        EXPECT_GE(cells(c->x - cx, c->y - cy), 8.0f) << c->typeAtom->name << " at " << c->x << "," << c->y;
        for (const ServerObject* s : starts)
            EXPECT_GE(cells(c->x - s->x, c->y - s->y), 4.0f) << c->typeAtom->name << " beside a start";
    }
}

INSTANTIATE_TEST_SUITE_P(ClassesAndRuns, DelveArrivalLoopback,
                         ::testing::Combine(::testing::Values(0, 1, 2), ::testing::Values(1u, 7u)),
                         [](const auto& info) {
                             const int c = std::get<0>(info.param);
                             return std::string(c == 0   ? "Warrior"
                                                : c == 1 ? "Wizard"
                                                         : "Conjurer") +
                                    "Run" + std::to_string(std::get<1>(info.param));
                         });

} // namespace
} // namespace qor::server
