// The bench calls of a hosted mode: with --begin-run the local host asks
// the mode to begin its run once a player is in, logs "<id>: in play" on
// the first frame the mode says so, or "<id>: not in play after <wait> ms",
// and at the end logs the mode's status line before it stops the mode.

#include "qorsdl/src/host/tests/local_host_fixture.h"

#include "modes/registry/registry.h"
#include "modes/server/server_mode.h"

#include <atomic>
#include <mutex>

namespace qorsdl::test {
namespace {

struct BenchState {
    std::atomic<int> begun{0};
    std::atomic<bool> stopped{false};
    std::atomic<bool> statusAfterStop{false};
};

BenchState& state(bool playing) {
    static BenchState quick, never;
    return playing ? quick : never;
}

class BenchMode : public qor::modes::ServerMode {
public:
    explicit BenchMode(bool playing) : playing_(playing) {}
    std::filesystem::path configure(qor::server::GameHost::Options&) override { return {}; }
    void start(qor::server::GameHost&) override {}
    void tick(qor::server::GameHost&, std::uint32_t) override {}
    void stop(qor::server::GameHost&) override { state(playing_).stopped = true; }
    void beginRun(qor::server::GameHost&) override { ++state(playing_).begun; }
    bool inPlay() const override { return playing_ && state(playing_).begun > 0; }
    int waitMs() const override { return playing_ ? 3000 : 50; }
    std::optional<std::string> statusLine(const qor::server::GameHost&) const override {
        if (state(playing_).stopped)
            state(playing_).statusAfterStop = true;
        return std::string("the run's status");
    }

private:
    bool playing_;
};

void registerBenchModes() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (const bool playing : {true, false}) {
            qor::modes::ModeEntry e;
            e.id = playing ? "benchquick" : "benchnever";
            e.order = 6;
            e.makeServer = [playing](const qor::modes::ServerContext&) -> std::unique_ptr<qor::modes::ServerMode> {
                return std::make_unique<BenchMode>(playing);
            };
            qor::modes::registry().add(std::move(e));
        }
    });
}

TEST_F(LocalHostTest, BeginRunOnceAPlayerIsInThenInPlayOrNot) {
    registerBenchModes();
    writeMap();
    for (const bool playing : {true, false}) {
        const std::string id = playing ? "benchquick" : "benchnever";
        HostSettings s = settings();
        s.mode = id;
        s.beginRun = true;
        {
            auto host = make(s);
            pumpFor(*host, std::chrono::milliseconds(30));
            EXPECT_EQ(state(playing).begun, 0) << "nobody in yet";
            auto p = player(*host);
            ASSERT_TRUE(join(*host, *p));
            const std::string told = playing ? id + ": in play" : id + ": not in play after 50 ms";
            EXPECT_TRUE(playUntil(*host, {p.get()}, [&] { return logCount(told) > 0; })) << told;
            pumpFor(*host, std::chrono::milliseconds(30));
            EXPECT_EQ(state(playing).begun, 1) << "asked once";
            EXPECT_EQ(logCount(told), 1u);
            LocalHost::finish(host);
        }
        LocalHost::shutdown(0); // the host lingers for its player till then
        EXPECT_EQ(logCount(id + ": the run's status"), 1u);
        EXPECT_FALSE(state(playing).statusAfterStop) << "the status is asked before the stop";
        EXPECT_TRUE(state(playing).stopped);
    }
}

// The players the start asked for (its bots, each a few seconds after the
// last) are waited for past the mode's own wait: the run closes the way in
// behind it, and one begun with the first of them in would leave the rest
// outside.
TEST_F(LocalHostTest, BeginRunWaitsForThePlayersTheStartAskedFor) {
    registerBenchModes();
    writeMap();
    HostSettings s = settings();
    s.mode = "benchnever"; // its own wait is 50 ms
    s.beginRun = true;
    s.beginRunPlayers = 2;
    const int before = state(false).begun;
    {
        auto host = make(s);
        auto first = player(*host, "First");
        ASSERT_TRUE(join(*host, *first));
        playUntil(
            *host, {first.get()}, [] { return false; }, std::chrono::milliseconds(400));
        EXPECT_EQ(state(false).begun, before) << "one of two in: the run waits";
        auto second = player(*host, "Second");
        ASSERT_TRUE(join(*host, *second));
        EXPECT_TRUE(playUntil(*host, {first.get(), second.get()}, [&] { return state(false).begun > before; }))
            << "both in: it begins";
        EXPECT_EQ(state(false).begun, before + 1);
        LocalHost::finish(host);
    }
    LocalHost::shutdown(0);
}

} // namespace
} // namespace qorsdl::test
