// Squads of bots against a real game host on the in-memory network, on a
// simulated clock: seats by the player limit, a join the host refuses, and
// a whole match of eight bots that replays exactly from its seeds.

#include "bot/bot_squad.h"
#include "bot/item_kinds.h"
#include "bot/tests/host_pump.h"

#include "server/world/player_data.h"
#include "server/world/world.h"

#include "qor/tables/game_data.h"
#include "testdata/bot_arena.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <map>
#include <set>

namespace qor::bot::test {
namespace {

constexpr std::uint32_t kStepMs = 5;
constexpr std::uint32_t kFrameMs = 33;

std::vector<std::string> linesWith(const std::vector<std::string>& lines, std::string_view part) {
    std::vector<std::string> out;
    for (const std::string& l : lines) {
        if (l.find(part) != std::string::npos)
            out.push_back(l);
    }
    return out;
}

// One host, its map and the squads that play on it.
struct Arena {
    qor::things::ThingDb things = qor::testdata::botArenaThings();
    qor::things::GameData gameData{qor::testdata::botArenaGameData};
    qor::testdata::TempFolder folder{"qor-bot-match"};
    ItemKinds kinds;
    MemoryNetwork net;
    std::unique_ptr<qor::server::GameHost> host;
    std::unique_ptr<MemoryHost> pump;
    std::vector<std::unique_ptr<BotSquad>> squads;
    std::vector<std::pair<std::uint32_t, std::string>> lines; // (time, line)
    std::uint32_t now = 1000, lastFrame = 0;
    std::uint32_t frames = 0;
    std::function<void()> afterFrame;
    bool silent = false; // the host hears nothing and says nothing

    explicit Arena(std::uint32_t maxPlayers, std::string password = {}, std::uint32_t hostSeed = 7,
                   std::uint32_t gameFlags = 0x100,
                   const std::function<void(qor::testdata::MapBuilder&, std::uint32_t&)>& addObjects = {}) {
        qor::testdata::installTestKeyTable();
        qor::testdata::MapBuilder map = qor::testdata::openArena(48);
        std::uint32_t extent = 1;
        for (int i = 0; i < 8; ++i) {
            const float a = static_cast<float>(i) * 0.785f;
            map.addObject("PlayerStart", extent++, 560 + 220 * std::cos(a), 560 + 220 * std::sin(a)).version = 60;
        }
        for (int i = 0; i < 6; ++i)
            map.addObject("RedPotion", extent++, 400 + 60 * static_cast<float>(i), 700).version = 60;
        if (addObjects)
            addObjects(map, extent);
        const auto mapPath = qor::testdata::writeArena(map, things, folder.path(), "arena");
        makeItemKinds(kinds, things, nullptr, &gameData);
        qor::server::GameHost::Options options;
        options.gameName = "Bots";
        options.maxPlayers = maxPlayers;
        options.password = std::move(password);
        options.gameFlags = gameFlags;
        options.seed = hostSeed;
        options.keys = qor::StockKeys(qor::testdata::testKeyTable());
        options.gameData = &gameData;
        // The casters' spells, as the host's spells by class will give them.
        options.onPlayerJoined = [](qor::server::GameHost&, std::uint8_t, qor::server::ServerObject& unit) {
            if (unit.playerData)
                for (std::size_t id : {27, 50, 29, 52, 41})
                    unit.playerData->spellLevels[id] = 3;
        };
        host = std::make_unique<qor::server::GameHost>(things, mapPath, options);
        pump = std::make_unique<MemoryHost>(*host, net, 18590);
    }

    BotSquad& addSquad(std::vector<std::uint8_t> classes, std::uint32_t seed, std::optional<int> limit = {}) {
        SquadOptions o;
        o.serverAddress = kLoopback;
        o.serverPort = 18590;
        o.seed = seed;
        o.playerLimit = limit;
        o.watchWhenAlone = false;
        o.mapsFolder = folder.path();
        o.downloadFolder = folder / ("downloads" + std::to_string(squads.size()));
        SquadSeams seams;
        seams.network = &net;
        seams.packsDigest = [] { return std::uint64_t{0}; };
        squads.push_back(std::make_unique<BotSquad>(std::move(o), things, kinds, std::move(seams)));
        squads.back()->setClasses(std::move(classes), now);
        return *squads.back();
    }

    void runFor(std::uint32_t ms) {
        for (const std::uint32_t end = now + ms; now < end; now += kStepMs) {
            for (auto& s : squads) {
                s->runBot(now);
                for (std::string& l : s->takeLines())
                    lines.emplace_back(now, std::move(l));
            }
            const bool frameDue = now - lastFrame >= kFrameMs;
            if (frameDue) {
                lastFrame = now;
                ++frames;
            }
            if (silent)
                net.takeAll(18590);
            else
                pump->pump(now, frameDue);
            if (frameDue && afterFrame)
                afterFrame();
        }
    }
    std::vector<std::string> allLines() const {
        std::vector<std::string> out;
        for (const auto& [t, l] : lines)
            out.push_back(l);
        return out;
    }
};

int activeInGame(const BotSquad& s) {
    int n = 0;
    for (const auto& m : s.members())
        n += !m->leaving && m->joined && m->bot->client.state == qor::client::ClientState::InGame;
    return n;
}

TEST(BotMatch, SeatsKeepTwoPlacesFreeUnderTheLimit) {
    Arena arena(32);
    BotSquad& squad = arena.addSquad({0, 0, 0, 0, 0, 0}, 11, 8);
    arena.runFor(40000);
    ASSERT_EQ(activeInGame(squad), 6) << "8 - 2 with nobody else in";
    // Three others come in together.
    BotSquad& others = arena.addSquad({2, 2, 2}, 12);
    for (int i = 0; i < 3; ++i)
        others.addBots(2, arena.now);
    arena.runFor(40000);
    EXPECT_EQ(activeInGame(*arena.squads[1]), 3);
    EXPECT_EQ(activeInGame(squad), 3) << "8 - 2 - 3";
    std::vector<std::uint32_t> leaves;
    for (const auto& [t, l] : arena.lines) {
        if (l.find("] leaving") != std::string::npos) {
            EXPECT_NE(l.find("] leaving to keep 2 places free (3 others in)"), std::string::npos) << l;
            leaves.push_back(t);
        }
    }
    ASSERT_EQ(leaves.size(), 3u);
    for (std::size_t i = 1; i < leaves.size(); ++i)
        EXPECT_GE(leaves[i] - leaves[i - 1], 3000u);
}

TEST(BotMatch, AJoinTheHostRefusesHoldsNewMembersBack) {
    Arena arena(8, "secret");
    arena.addSquad({1, 1}, 5);
    arena.runFor(20000);
    EXPECT_EQ(linesWith(arena.allLines(), "] disconnected: the server wants a password").size(), 1u);
    EXPECT_EQ(linesWith(arena.allLines(), "] couldn't join: trying again in 30 s").size(), 1u);
    arena.runFor(35000);
    EXPECT_EQ(linesWith(arena.allLines(), "] couldn't join: trying again in 5 min").size(), 1u);
    EXPECT_EQ(activeInGame(*arena.squads[0]), 0);
}

TEST(BotMatch, ASilentServerHoldsMembersBackUntilOneGetsIn) {
    Arena arena(8);
    arena.silent = true;
    arena.addSquad({0, 0}, 6);
    arena.runFor(55000);
    EXPECT_EQ(linesWith(arena.allLines(), "] couldn't join: trying again in 30 s").size(), 1u);
    EXPECT_EQ(linesWith(arena.allLines(), "] couldn't join: trying again in 5 min").size(), 1u);
    // The server answers again: after the hold a member gets in, and the
    // count of failures in a row starts again.
    arena.silent = false;
    arena.runFor(310000);
    ASSERT_EQ(activeInGame(*arena.squads[0]), 2);
    arena.silent = true;
    arena.squads[0]->setClasses({0, 0, 0}, arena.now);
    arena.runFor(20000);
    EXPECT_EQ(linesWith(arena.allLines(), "] couldn't join: trying again in 30 s").size(), 2u)
        << "the next failure is the first in a row";
}

struct MatchCounts {
    int kills = 0, casts = 0, pickups = 0;
    int blows = 0;    // frames in which a player lost health
    int missiles = 0; // missiles seen flying
    bool everyBotActed = false;
    int bots = 0;
    bool operator==(const MatchCounts&) const = default;
};

// Eight bots, 5400 host frames from the first join: what the host saw.
MatchCounts playMatch(std::uint32_t seed, std::vector<std::string>* errors = nullptr) {
    Arena arena(16);
    BotSquad& squad = arena.addSquad({0, 0, 0, 1, 1, 1, 2, 2}, seed);
    struct Seen {
        bool dead = false, moved = false, struck = false, cast = false;
        std::uint8_t action = 0;
        std::uint16_t health = 0;
        int hurt = 0;
        std::size_t items = 0;
        float x = 0, y = 0;
        bool placed = false;
    };
    std::map<std::uint8_t, Seen> seen;
    std::set<std::uint32_t> flying;
    MatchCounts counts;
    arena.afterFrame = [&] {
        // Spells that make missiles: each one seen flying counts once.
        for (const auto& [id, o] : arena.host->world().objects)
            if (o.hasClass(qor::server::object_class::MISSILE) && std::hypot(o.vx, o.vy) > 1 &&
                flying.insert(id).second)
                ++counts.missiles;
        for (const auto& [peer, client] : arena.host->clients) {
            const qor::server::ServerObject* unit = arena.host->playerObject(peer);
            if (!unit)
                continue;
            Seen& s = seen[peer];
            const bool dead = unit->hasFlag(qor::server::object_flag::DEAD);
            counts.kills += dead && !s.dead;
            s.dead = dead;
            if (!s.placed) {
                s.placed = true;
                s.x = unit->x;
                s.y = unit->y;
            }
            s.moved |= std::hypot(unit->x - s.x, unit->y - s.y) > 50;
            // The host's own action of the player: an attack (action 1) or
            // strike, or a cast it took up (action 2).
            const std::uint8_t action = unit->playerData ? unit->playerData->action : 0;
            s.struck |= isMeleeStrike(action) || action == 1;
            if (unit->health < s.health) {
                ++s.hurt;
                ++counts.blows;
            }
            s.health = unit->health;
            if (action == 2 && s.action != 2 && !dead) {
                ++counts.casts;
                s.cast = true;
            }
            s.action = action;
            counts.pickups += unit->inventory.size() > s.items;
            s.items = unit->inventory.size();
        }
    };
    // The first member joins at once; the host's frames count from there.
    arena.runFor(30000);
    arena.frames = 0;
    while (arena.frames < 5400)
        arena.runFor(kFrameMs);
    counts.bots = static_cast<int>(seen.size());
    if (std::getenv("QOR_MATCH_DEBUG")) {
        for (const auto& [peer, s] : seen)
            std::cout << "peer " << int(peer) << " moved " << s.moved << " struck " << s.struck << " cast " << s.cast
                      << " hurt " << s.hurt << "\n";
        for (const BotStatus& st : squad.statuses())
            std::cout << st.name << " " << st.state << " goal " << st.goal << " target " << st.target << " at "
                      << st.position[0] << "," << st.position[1] << " spells " << st.spells << "\n";
        for (const auto& [t, l] : arena.lines)
            std::cout << t << " " << l << "\n";
    }
    counts.everyBotActed = seen.size() == 8;
    for (const auto& [peer, s] : seen)
        counts.everyBotActed = counts.everyBotActed && s.moved && (s.struck || s.cast);
    if (errors) {
        for (const std::string& l : linesWith(arena.allLines(), "error"))
            errors->push_back(l);
        for (const auto& m : squad.members())
            if (m->bot->client.state != qor::client::ClientState::InGame)
                errors->push_back(m->name + " not in the game");
    }
    return counts;
}

TEST(BotMatch, EightBotsPlayThreeMinutesAndReplayFromTheirSeeds) {
    constexpr std::uint32_t kSeed = 2026;
    std::vector<std::string> errors;
    const MatchCounts first = playMatch(kSeed, &errors);
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(first.bots, 8);
    EXPECT_TRUE(first.everyBotActed);
    EXPECT_GT(first.blows, 0) << "players are hurt";
    EXPECT_GT(first.kills, 0) << "fights end";
    EXPECT_GT(first.missiles, 0) << "casters' spells fly";
    std::cout << "bot match: 8 bots, 5400 frames, seed " << kSeed << ": kills " << first.kills << ", casts "
              << first.casts << ", pickups " << first.pickups
              << (first.everyBotActed ? ", every bot acted" : ", not every bot acted") << "\n";
    EXPECT_EQ(playMatch(kSeed), first) << "the same seeds give the same counts";
}

// Three against three in capture the flag on the host: the hosting player
// turns team play and dealing on, the host makes the flags' two teams and
// deals the six bots three and three, and each team keeps one guard; an
// enemy flag is taken within three minutes.
TEST(BotMatch, ThreeAgainstThreeCaptureTheFlag) {
    const auto flags = [](qor::testdata::MapBuilder& map, std::uint32_t& extent) {
        qor::map::MapInfo info;
        info.gameTypes = 0x8; // a capture-the-flag map
        map.info = info;
        // Walls all round: a unit that walked off the map's edge would leave the world.
        for (std::uint8_t i = 0; i < 48; ++i) {
            map.addWall(i, 0, qor::map::wallCross);
            map.addWall(i, 47, qor::map::wallCross);
            map.addWall(0, i, qor::map::wallCross);
            map.addWall(47, i, qor::map::wallCross);
        }
        for (std::uint8_t team : {1, 2}) {
            auto& flag = map.addObject("Flag", extent++, team == 1 ? 250.0f : 870.0f, 560);
            flag.version = 60;
            flag.details = qor::map::ObjectDetails{};
            flag.details->team = team;
        }
    };
    Arena arena(16, {}, 7, 0x20, flags);
    BotSquad& squad = arena.addSquad({0, 0, 1, 1, 2, 2}, 2027);
    // The host frame (counted from the dealing of the teams) at which a
    // player first held the other team's flag; 0 while none has.
    std::uint32_t grabbedAt = 0;
    arena.afterFrame = [&] {
        for (const auto& [id, o] : arena.host->world().objects) {
            if (!o.hasClass(qor::server::object_class::FLAG) || o.holderId == 0)
                continue;
            const qor::server::ServerObject* holder = arena.host->world().objectById(o.holderId);
            if (grabbedAt == 0 && holder && holder->playerData && holder->team != 0 && holder->team != o.team)
                grabbedAt = std::max(arena.frames, 1u);
        }
    };
    arena.runFor(30000);
    for (int i = 0; i < 60 && arena.host->clients.size() < 6; ++i)
        arena.runFor(1000);
    ASSERT_EQ(arena.host->clients.size(), 6u);
    ASSERT_TRUE(arena.host->world().flags & qor::server::world_flag::CaptureTheFlag);
    ASSERT_EQ(grabbedAt, 0u) << "no flag is taken before there are teams";
    arena.host->setTeamPlay(true);
    arena.host->setAutoAssign(true);
    arena.frames = 0;
    arena.runFor(10000);

    std::map<std::uint32_t, int> members;
    for (const auto& [peer, client] : arena.host->clients)
        if (const auto* unit = arena.host->playerObject(peer))
            ++members[unit->team];
    EXPECT_EQ(members, (std::map<std::uint32_t, int>{{1, 3}, {2, 3}}));
    std::map<std::uint32_t, int> guards;
    std::string orders;
    for (const BotStatus& st : squad.statuses()) {
        guards[st.team] += st.order == "guard";
        orders += st.name + ": team " + std::to_string(st.team) + ", " + st.order + "\n";
    }
    EXPECT_EQ(guards, (std::map<std::uint32_t, int>{{1, 1}, {2, 1}})) << orders;

    while (arena.frames < 5400 && grabbedAt == 0)
        arena.runFor(kFrameMs);
    std::cout << "capture the flag: 3 against 3, one guard a team, "
              << (grabbedAt ? "an enemy flag taken after " + std::to_string(grabbedAt) + " frames"
                            : std::string("no enemy flag taken in 5400 frames"))
              << "\n";
    EXPECT_NE(grabbedAt, 0u) << "an enemy flag is taken within 5400 frames of the teams being dealt";
}

} // namespace
} // namespace qor::bot::test
