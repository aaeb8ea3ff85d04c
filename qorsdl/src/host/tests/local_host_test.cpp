// The host thread, the closures both ways, commands, errors and the end of
// a game, against a real local host on the loopback address.

#include "qorsdl/src/host/tests/local_host_fixture.h"

#include <atomic>

namespace qorsdl::test {
namespace {

using namespace std::chrono_literals;

TEST_F(LocalHostTest, StepsOnlyAfterTheFirstPump) {
    auto host = make();
    std::atomic<bool> ran{false};
    host->post([&](qor::server::GameHost&) { ran = true; });
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(ran);
    EXPECT_TRUE(pumpUntil(*host, [&] { return ran.load(); }));
}

} // namespace
} // namespace qorsdl::test
