// The object modes with eight scripted players and random touches, drops,
// throws, knocks, kills and turns as observer over 10,000 frames, several
// seeds: every flag, ball and crown is where its last status says, and the
// scores equal the events.

#include "server/host/tests/host_fixture.h"

#include "server/host/crowns.h"
#include "server/host/flags_ball.h"
#include "server/host/kills.h"
#include "server/host/observers.h"
#include "server/host/teams.h"

#include "server/items/inventory.h"

#include <random>

namespace qor::server::test {
namespace {

class RandomModes : public HostTest {
protected:
    RandomModes() {
        qor::testdata::ThingDbBuilder b;
        b.addTypeOfClass("NewPlayer", "PLAYER", {"EXTENT = CIRCLE 10", "SPEED = 6"});
        b.addType("PlayerStart", {"FLAGS = NO_COLLIDE"});
        b.addTypeOfClass("Flag", "FLAG", {"EXTENT = CIRCLE 8", "UPDATE = FlagUpdate", "COLLIDE = FlagCollide"});
        b.addType("GameBall", {"EXTENT = CIRCLE 8", "UPDATE = BallUpdate", "COLLIDE = BallCollide"});
        b.addType("GameBallStart", {"FLAGS = NO_COLLIDE"});
        b.addType("Crown", {"EXTENT = CIRCLE 6", "UPDATE = CrownUpdate", "COLLIDE = CrownCollide", "DROP = CrownDrop",
                            "PICKUP = CrownPickup"});
        b.addFloor("Plain");
        things = b.parsed();
        gameData = qor::things::GameData{std::string(kHostGameData) + kModeNumbers};
    }
    static constexpr const char* kModeNumbers = R"(
FlagballPossDuration = 300
FlagballResetVel = 1
KotRKingKillsKingPoints = 5
KotRKingKillsPawnPoints = 3
KotRPawnKillsKingPoints = 2
)";
    World& w() { return host->world(); }
    // Eight players joined and arrived, on teams 1 and 2 by turns, in `mode`.
    std::vector<ServerObject*> eightOnTwoTeams(std::uint32_t mode) {
        clients.clear();
        start();
        std::vector<ServerObject*> units;
        for (int i = 0; i < 8; ++i) {
            TestClient& c = join(u"P" + std::u16string(1, static_cast<char16_t>(u'0' + i)));
            arrive(c);
            units.push_back(w().objectById(hosted(c)->objectId));
        }
        Fight f = host->simulation().fight(w().frame);
        addTeam(w(), 1);
        addTeam(w(), 2);
        w().teamRules |= 0x4;
        for (std::size_t i = 0; i < units.size(); ++i)
            joinTeam(w(), static_cast<std::uint8_t>(1 + i % 2), *units[i], false, false, f.rng, f.frame);
        w().flags = (w().flags & ~world_flag::ModeMask) | mode;
        return units;
    }
    // Turns a random player into an observer or back, two observers at most,
    // so that both teams stay in play.
    static void toggleObserver(Fight& f, ServerObject& u, std::vector<ServerObject*>& observers) {
        auto it = std::find(observers.begin(), observers.end(), &u);
        if (it != observers.end()) {
            backIntoPlay(f, u);
            observers.erase(it);
        } else if (observers.size() < 2 && makeObserver(f, u, 0, false)) {
            observers.push_back(&u);
        }
    }
    static bool observing(const std::vector<ServerObject*>& observers, const ServerObject& u) {
        return std::find(observers.begin(), observers.end(), &u) != observers.end();
    }
    static std::int32_t playerScores(const std::vector<ServerObject*>& units) {
        std::int32_t n = 0;
        for (const ServerObject* u : units)
            n += static_cast<std::int32_t>(u->playerData->scores[0]);
        return n;
    }
    std::int32_t teamScores() { return findTeam(w(), 1)->score + findTeam(w(), 2)->score; }
};

TEST_F(RandomModes, CaptureTheFlagKeepsFlagsWhereTheirStatusSaysAndScoresEqualCaptures) {
    for (const std::uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        std::vector<ServerObject*> units = eightOnTwoTeams(world_flag::CaptureTheFlag);
        Fight f = host->simulation().fight(w().frame);
        std::array<ServerObject*, 2> flags{};
        for (std::uint8_t t = 1; t <= 2; ++t) {
            flags[t - 1] = w().spawnObject(things, "Flag", f.frame, 300.0f * t, 300);
            flags[t - 1]->team = t;
            flags[t - 1]->flagData->homeX = 300.0f * t;
            flags[t - 1]->flagData->homeY = 300;
        }
        std::mt19937 random(seed);
        std::int32_t captures = 0;
        for (std::uint32_t frame = 1; frame <= 10000; ++frame) {
            f.frame = w().frame + frame;
            ServerObject& u = *units[random() % units.size()];
            ServerObject& flag = *flags[random() % 2];
            switch (random() % 8) {
                case 0:
                case 1:
                case 2: {
                    // A carried flag is out of the world: nobody touches it.
                    if (flag.holderId != 0)
                        break;
                    const std::int32_t before = findTeam(w(), 1)->score + findTeam(w(), 2)->score;
                    flagCollide(f, flag, &u);
                    captures += findTeam(w(), 1)->score + findTeam(w(), 2)->score - before;
                    break;
                }
                case 3:
                    if (flag.holderId == u.id)
                        Items::of(f).drop(u, flag, u.x + 10, u.y);
                    break;
                default:
                    flagUpdate(f, flag);
            }
            for (ServerObject* fl : flags) {
                const FlagStatus& s = w().modeState.flags[fl->team];
                if (s.state == 1) {
                    ASSERT_NE(fl->holderId, 0u);
                    EXPECT_EQ(w().objectById(fl->holderId)->networkNumber(), s.holder);
                } else {
                    ASSERT_EQ(fl->holderId, 0u)
                        << "frame " << frame << " state " << int(s.state) << " team " << int(fl->team)
                        << " holder team " << int(w().objectById(fl->holderId)->team);
                }
                if (s.state == 0 && frame > 1) {
                    EXPECT_EQ(fl->x, fl->flagData->homeX);
                    EXPECT_EQ(fl->flagData->dropped, 0u);
                }
            }
        }
        EXPECT_EQ(findTeam(w(), 1)->score + findTeam(w(), 2)->score, captures);
        std::int32_t players = 0;
        for (ServerObject* u : units)
            players += static_cast<std::int32_t>(u->playerData->scores[0]);
        EXPECT_EQ(players, captures);
        EXPECT_GT(captures, 0);
        clients.clear();
        host.reset();
    }
}

TEST_F(RandomModes, FlagBallKeepsTheBallWhereItsStatusSaysAndScoresEqualGoals) {
    for (const std::uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        std::vector<ServerObject*> units = eightOnTwoTeams(world_flag::Flagball);
        Fight f = host->simulation().fight(w().frame);
        for (float x : {500.0f, 700.0f})
            ASSERT_NE(w().spawnObject(things, "GameBallStart", f.frame, x, 500), nullptr);
        ASSERT_TRUE(resetBall(f, nullptr));
        std::array<ServerObject*, 2> goals{};
        for (std::uint8_t t = 1; t <= 2; ++t) {
            goals[t - 1] = w().spawnObject(things, "Flag", f.frame, 300.0f * t, 900);
            goals[t - 1]->team = t;
        }
        // The ball in play: an idle one is replaced by a new one.
        auto theBall = [&]() -> ServerObject* {
            for (auto& [id, o] : w().objects)
                if (o.listedKindData && !o.deleted && !o.destroyed())
                    return &o;
            return nullptr;
        };
        std::mt19937 random(seed);
        std::vector<ServerObject*> observers;
        std::int32_t goalsScored = 0;
        const std::uint32_t base = f.frame;
        for (std::uint32_t frame = 1; frame <= 10000; ++frame) {
            f.frame = base + frame;
            ServerObject* ball = theBall();
            ASSERT_NE(ball, nullptr) << "frame " << frame;
            ServerObject& u = *units[random() % units.size()];
            ServerObject& other = *units[random() % units.size()];
            const bool inPlay = !observing(observers, u);
            const std::uint32_t event = random() % 10;
            switch (event) {
                case 0:
                case 1:
                    if (inPlay)
                        ballCollide(f, *ball, &u);
                    break;
                case 2:
                    throwBall(f, u);
                    break;
                case 3:
                    if (!observing(observers, other))
                        knockBallLoose(f, &other, u, static_cast<int>(random() % 60));
                    break;
                case 4: {
                    const std::int32_t before = teamScores();
                    flagCollide(f, *goals[random() % 2], random() % 2 ? ball : &u);
                    goalsScored += teamScores() - before;
                    break;
                }
                case 5:
                    toggleObserver(f, u, observers);
                    break;
                default:
                    ballUpdate(f, *ball);
            }
            ball = theBall();
            ASSERT_NE(ball, nullptr);
            const BallStatus& s = w().modeState.ball;
            if (s.state == 2 || s.state == 4) {
                const ServerObject* owner = w().objectById(ball->ownerId);
                ASSERT_NE(owner, nullptr) << "frame " << frame << " state " << int(s.state) << " event " << event;
                EXPECT_EQ(owner->networkNumber(), s.holder) << "frame " << frame;
                EXPECT_FALSE(observing(observers, *owner)) << "frame " << frame;
            } else {
                ASSERT_EQ(ball->ownerId, 0u) << "frame " << frame << " state " << int(s.state) << " event " << event;
                EXPECT_EQ(s.holder, 0u);
            }
            w().clientMessages.clear();
        }
        EXPECT_GT(goalsScored, 0);
        EXPECT_EQ(teamScores(), goalsScored);
        EXPECT_EQ(playerScores(units), goalsScored);
        clients.clear();
        host.reset();
    }
}

TEST_F(RandomModes, KingOfTheRealmKeepsEachCrownWhereItsStatusSaysAndScoresEqualTheKills) {
    for (const std::uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        std::vector<ServerObject*> units = eightOnTwoTeams(world_flag::KingOfTheRealm);
        std::array<ServerObject*, 2> crowns{};
        for (std::uint8_t t = 1; t <= 2; ++t) {
            crowns[t - 1] = w().spawnObject(things, "Crown", w().frame, 300.0f * t, 300);
            crowns[t - 1]->team = t;
            crowns[t - 1]->linkId = crowns[t - 1]->id; // as the map's own objects are numbered
            findTeam(w(), t)->crownId = crowns[t - 1]->id;
        }
        turn();
        Fight f = host->simulation().fight(w().frame);
        std::mt19937 random(seed);
        std::vector<ServerObject*> observers;
        // The last crown message of each team: taken (10) by whom, or dropped (11).
        std::array<std::uint8_t, 3> lastSub{11, 11, 11};
        std::array<std::uint32_t, 3> lastKing{};
        std::int32_t points = 0;
        const std::uint32_t base = f.frame;
        for (std::uint32_t frame = 1; frame <= 10000; ++frame) {
            f.frame = base + frame;
            ServerObject& u = *units[random() % units.size()];
            ServerObject& victim = *units[random() % units.size()];
            ServerObject& crown = *crowns[random() % 2];
            const bool inPlay = !observing(observers, u);
            switch (random() % 10) {
                case 0:
                case 1:
                    if (inPlay)
                        crownCollide(f, crown, &u);
                    break;
                case 2:
                    if (crown.holderId == u.id)
                        Items::of(f).drop(u, crown, u.x + 10, u.y);
                    break;
                case 3:
                    if (inPlay && &victim != &u && !observing(observers, victim)) {
                        const bool kingKills = isKing(w(), u), kingDies = isKing(w(), victim);
                        std::int32_t expected = 0;
                        if (u.team == victim.team)
                            expected = kingKills ? -1 : 0;
                        else if (kingKills)
                            expected = kingDies ? 5 : 3;
                        else if (kingDies)
                            expected = 2;
                        const std::int32_t before = teamScores();
                        scoreKill(f, victim, &u, nullptr);
                        EXPECT_EQ(teamScores() - before, expected) << "frame " << frame;
                        points += expected;
                    }
                    break;
                case 4:
                    toggleObserver(f, u, observers);
                    break;
                default:
                    crownUpdate(f, crown);
            }
            for (const OutgoingMessage& m : w().clientMessages) {
                if (m.bytes.size() != 10 || m.bytes[0] != 0xA9 || (m.bytes[1] != 10 && m.bytes[1] != 11))
                    continue;
                const std::uint8_t team = m.bytes[6];
                ASSERT_TRUE(team == 1 || team == 2) << "frame " << frame;
                lastSub[team] = m.bytes[1];
                lastKing[team] = m.bytes[2] | m.bytes[3] << 8;
            }
            w().clientMessages.clear();
            for (std::uint8_t t = 1; t <= 2; ++t) {
                const ServerObject& c = *crowns[t - 1];
                if (lastSub[t] == 10) {
                    const ServerObject* king = w().objectById(c.holderId);
                    ASSERT_NE(king, nullptr) << "frame " << frame << " team " << int(t);
                    EXPECT_EQ(king->networkNumber(), lastKing[t]) << "frame " << frame;
                    EXPECT_EQ(king->team, t);
                    EXPECT_TRUE(king->enchantments & (1u << enchant::CROWN));
                } else {
                    ASSERT_EQ(c.holderId, 0u) << "frame " << frame << " team " << int(t);
                }
            }
            for (const ServerObject* p : units)
                EXPECT_EQ(isKing(w(), *p), (p->enchantments & (1u << enchant::CROWN)) != 0) << "frame " << frame;
        }
        EXPECT_NE(points, 0);
        EXPECT_EQ(teamScores(), points);
        clients.clear();
        host.reset();
    }
}

} // namespace
} // namespace qor::server::test
