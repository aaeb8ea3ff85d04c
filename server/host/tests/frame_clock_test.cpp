// The host's fixed-step clock: how many world steps a frame runs for the
// time that passed, the cap on a backlog, and a tick that wraps.

#include "server/host/tests/host_fixture.h"

namespace qor::server::test {
namespace {

class FrameClockTest : public HostTest {
protected:
    std::uint64_t frames() { return host->world().stepCount; }
};

TEST_F(FrameClockTest, StepsDueForTheTimeThatPassed) {
    struct Case {
        std::uint32_t speed;
        std::vector<std::uint32_t> ticks;
        std::uint64_t steps, fullFrames;
    };
    const Case cases[] = {
        {1, {0}, 0, 0},                  // the first frame runs nothing
        {1, {123456}, 0, 0},             // whatever its tick
        {1, {0, 1000}, 30, 30},          // one second at 30 a second
        {2, {0, 1000}, 60, 30},          // twice the steps, the same frames
        {1, {0, 5000}, 150, 64},         // 64 run, the rest of the backlog dropped
        {1, {0, 5000, 5033}, 150, 64},   // 150 due: none more
        {1, {0, 5000, 5034}, 151, 65},   // 151 due: one more
        {1, {4294967290u, 10}, 0, 0},    // a wrap of 16 ms: no whole step yet
        {1, {4294967000u, 300}, 17, 17}, // 596 ms across the wrap
        {1, {4294967000u, 300, 1300}, 47, 47},
    };
    for (const Case& c : cases) {
        GameHost::Options o = baseOptions();
        o.stepMultiplier = c.speed;
        start(o);
        const std::uint64_t before = frames();
        for (std::uint32_t t : c.ticks)
            host->frame(t);
        EXPECT_EQ(host->stepsDone, c.steps) << "speed " << c.speed << ", last tick " << c.ticks.back();
        EXPECT_EQ(frames() - before, c.fullFrames) << "speed " << c.speed << ", last tick " << c.ticks.back();
    }
}

TEST_F(FrameClockTest, TheClockGoesOnPastTheTickWrap) {
    start();
    // A whole run of 32-bit ticks: the clock never stops at the wrap.
    std::uint32_t t = 4294960000u;
    host->frame(t);
    for (int i = 0; i < 600; ++i) {
        t += 34;
        host->frame(t);
    }
    EXPECT_EQ(host->elapsedMs, 600u * 34u);
    EXPECT_EQ(host->stepsDone, 600u * 34u * 30u / 1000u);
}

// An idle host sleeps until its next world frames fall due: at that tick
// exactly that many frames run, one millisecond sooner one fewer, and the
// steps between frames run with them.
TEST_F(FrameClockTest, TheWaitForWorldFramesEndsWhenTheyFallDue) {
    for (std::uint32_t speed : {1u, 2u, 3u}) {
        for (std::uint32_t count : {1u, 2u}) {
            GameHost::Options o = baseOptions();
            o.stepMultiplier = speed;
            start(o);
            std::uint32_t t = 1000;
            host->frame(t);
            for (int turn = 0; turn < 12; ++turn) {
                // Start between two of the steps now and then.
                t += turn % 3 == 0 ? 5 : 0;
                host->frame(t);
                const std::uint32_t wait = host->msUntilWorldFrames(t, count);
                ASSERT_GT(wait, 0u);
                const std::uint64_t before = frames();
                const std::uint64_t stepsBefore = host->stepsDone;
                if (wait > 1) {
                    host->frame(t + wait - 1);
                    EXPECT_EQ(frames() - before, count - 1) << "speed " << speed << ", turn " << turn;
                }
                host->frame(t + wait);
                EXPECT_EQ(frames() - before, count) << "speed " << speed << ", turn " << turn;
                // The world's frame is the step just run: no step waits past it.
                EXPECT_EQ(host->simulation().stepDivider.phase, speed > 1 ? 1 : 0);
                EXPECT_LE(host->stepsDone - stepsBefore, std::uint64_t{count} * speed);
                t += wait;
            }
        }
    }
}

TEST_F(FrameClockTest, WithoutGameDataNothingIsBuilt) {
    GameHost::Options o = baseOptions();
    o.gameData = nullptr;
    try {
        start(o);
        FAIL() << "no error";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "GameHost: no gamedata.bin loaded");
    }
}

TEST_F(FrameClockTest, PlayerLimitIsHeldToThirtyTwo) {
    GameHost::Options o = baseOptions();
    o.maxPlayers = 200;
    start(o);
    EXPECT_EQ(host->options.maxPlayers, 32u);
    o = baseOptions();
    o.maxPlayers = 0;
    start(o);
    EXPECT_EQ(host->options.maxPlayers, 1u);
}

TEST_F(FrameClockTest, SettingsRecordsKeepTheCatalogueLayouts) {
    GameHost::Options o = baseOptions();
    o.gameName = "A game name longer than fifteen";
    o.switches = 0x1F;
    start(o);
    const qor::net::GameSettings s = host->gameSettingsRecord(77, std::nullopt);
    EXPECT_EQ(s.frame, 77u);
    EXPECT_EQ(s.version, 66458u);
    EXPECT_EQ(s.value13, 0x1Fu);
    EXPECT_EQ(s.playerLimit, 8);
    EXPECT_EQ(qor::net::encodedSize(s), 20u);
    const qor::net::GameSettings2 s2 = host->gameSettings2Record();
    EXPECT_EQ(qor::net::textOf(s2.gameName), "A game name lon");
    EXPECT_EQ(s2.value45, 0u);
    // The block's map name is the stem's first 8 characters.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(host->settingsBlock.data())), "arena");
}

} // namespace
} // namespace qor::server::test
