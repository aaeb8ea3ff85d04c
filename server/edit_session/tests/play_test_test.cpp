// Play-test rounds: started by the host only, with the session's mode when
// no mode bits are given, publishing first when there is unpublished work,
// ended by the host or by the game's end of round.
#include "director_fixture.h"

namespace qor::server::testing {
namespace {

using mapedit::Edit;

class PlayTestTest : public OwnMapsTest {
protected:
    PlayTestTest() : OwnMapsTest("qor-play-test") {}

    void ask(std::uint8_t id, bool start, std::uint32_t modes, bool canDie = false) {
        say(id, SessionKind::PlayTest, mapedit::encodeSessionPlayTest({start, modes, canDie}));
        step();
    }
};

TEST_F(PlayTestTest, ARoundWithoutWorkToPublish) {
    const auto written = std::filesystem::last_write_time(director->mapPath());
    ask(2, true, 0x20); // an editor: ignored
    EXPECT_FALSE(director->playTest());
    ask(1, true, 0); // no mode bits: the session's mode
    ASSERT_TRUE(director->playTest());
    EXPECT_EQ(director->playTestMode(), director->gameMode());
    EXPECT_EQ(host.mapChanges,
              (std::vector<std::pair<std::string, std::uint32_t>>{{"Workshop", director->gameMode()}}));
    EXPECT_EQ(std::filesystem::last_write_time(director->mapPath()), written) << "nothing to publish";
    EXPECT_EQ(host.scoreless, std::vector<bool>{false});
    EXPECT_EQ(host.cantDieCalls.back(), true);
    EXPECT_TRUE(logged("Play-test started"));
    EXPECT_FALSE(takeKind(2, SessionKind::Hello).empty());

    // A second start does nothing.
    ask(1, true, 0x40, true);
    EXPECT_EQ(host.mapChanges.size(), 1u);

    // The game's end of round ends it.
    host.over = true;
    step();
    EXPECT_FALSE(director->playTest());
    EXPECT_FALSE(host.over);
    EXPECT_EQ(host.scoreless.back(), true);
    EXPECT_EQ(host.mapChanges.back(), (std::pair<std::string, std::uint32_t>{"Workshop", director->gameMode()}));
    EXPECT_TRUE(logged("Play-test ended: back to editing"));
}

TEST_F(PlayTestTest, UnpublishedWorkIsPublishedFirstWithTheRoundsMode) {
    const std::uint32_t id = director->working().objects.begin()->first;
    director->commit(host, Edit{"Move", {mapedit::MoveObjectsOp{{{id, 300, 300}}}}}, 2, 1);
    ask(1, true, 0x20 | 0x1, true);
    ASSERT_TRUE(director->playTest());
    EXPECT_EQ(director->playTestMode(), 0x20u);
    EXPECT_EQ(director->version(), 2u);
    EXPECT_EQ(host.mapChanges, (std::vector<std::pair<std::string, std::uint32_t>>{{"Workshop", 0x20}}));
    EXPECT_EQ(host.cantDieCalls.back(), false);
    ask(1, false, 0);
    EXPECT_FALSE(director->playTest());
    EXPECT_EQ(host.cantDieCalls.back(), director->config().playersCantDie);
}

} // namespace
} // namespace qor::server::testing
