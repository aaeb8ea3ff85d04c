// The co-op campaign's screen: one frame of a follower that takes 256
// queued scene commands and 64 notices (report only).
#include "qorsdl/src/mode_screens/coop_screen.h"
#include "qorsdl/src/mode_screens/mode_screen_link.h"

#include "client/headless_client.h"
#include "modes/coop/client/coop_client.h"
#include "server/world/host_client.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

struct CoopBenchLink : qorsdl::ModeScreenLink {
    qor::server::HostClient cinematics;
    qor::client::HeadlessClient* client = nullptr;
    std::size_t messages = 0;
    std::int64_t frameNumber() const override { return 1; }
    qor::client::HeadlessClient* networkClient() override { return client; }
    qor::server::HostClient* cinematicsLink() override { return &cinematics; }
    void systemMessage(std::string_view) override { ++messages; }
};

void BM_CoopScreenFrameWithQueues(benchmark::State& state) {
    qor::client::HeadlessClient client{qor::client::PlayerProfile{}, nullptr, {}, {}};
    qor::coop::CoopClient coopClient{client};
    CoopBenchLink link;
    link.client = &client;
    qorsdl::CoopUi screen{link};
    screen.bind(&coopClient);
    coopClient.stateKnown = true;
    coopClient.isHost = false;
    std::vector<qor::coop::CinematicEvent> events(256);
    for (std::size_t i = 0; i < events.size(); ++i) {
        events[i].event = static_cast<std::uint8_t>(1 + i % 9);
        events[i].arg = 1;
        events[i].text = "War01Speech";
    }
    std::vector<qor::coop::Notice> notices(64, qor::coop::Notice{1, "A party member fell on the stair"});
    for (auto _ : state) {
        coopClient.sceneEvents = events;
        coopClient.notices = notices;
        screen.update(link);
        screen.drawScreen(link, nullptr, qorsdl::HudFrame{});
    }
    state.counters["messages"] = static_cast<double>(link.messages);
}
BENCHMARK(BM_CoopScreenFrameWithQueues)->Unit(benchmark::kMicrosecond);

} // namespace
