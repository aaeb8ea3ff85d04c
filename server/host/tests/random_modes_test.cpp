// Capture the flag with eight scripted players and random touches, drops and
// deaths over 10,000 frames, several seeds: every flag is where its last
// status says, and the team scores equal the captures.

#include "server/host/tests/host_fixture.h"

#include "server/host/flags_ball.h"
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
        b.addFloor("Plain");
        things = b.parsed();
    }
    World& w() { return host->world(); }
};

TEST_F(RandomModes, CaptureTheFlagKeepsFlagsWhereTheirStatusSaysAndScoresEqualCaptures) {
    for (const std::uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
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
        w().flags = (w().flags & ~world_flag::ModeMask) | world_flag::CaptureTheFlag;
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

} // namespace
} // namespace qor::server::test
