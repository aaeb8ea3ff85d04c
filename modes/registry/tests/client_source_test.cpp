// The protocol client's mode parts come from the mode registry: those that
// want it at once when the client is made, the others when first asked for
// by id; a mode without a client factory has none.

#include "client/headless_client.h"

#include "modes/registry/registry.h"

#include <gtest/gtest.h>

#include <mutex>

namespace qor::client {
namespace {

struct CountedMode : qor::modes::ClientMode {
    explicit CountedMode(int& made) { ++made; }
};

int eagerMade = 0;
int lazyMade = 0;

void registerClientModes() {
    static std::once_flag once;
    std::call_once(once, [] {
        qor::modes::ModeEntry eager;
        eager.id = "eagerclient";
        eager.makeClient = [](HeadlessClient&) { return std::make_unique<CountedMode>(eagerMade); };
        qor::modes::registry().add(std::move(eager));
        qor::modes::ModeEntry lazy;
        lazy.id = "lazyclient";
        lazy.clientAtStart = false;
        lazy.makeClient = [](HeadlessClient&) { return std::make_unique<CountedMode>(lazyMade); };
        qor::modes::registry().add(std::move(lazy));
        qor::modes::ModeEntry none;
        none.id = "noclient";
        qor::modes::registry().add(std::move(none));
    });
}

TEST(ModeClients, MadeAtStartOrOnFirstUseByIdFromTheRegistry) {
    registerClientModes();
    eagerMade = lazyMade = 0;
    HeadlessClient client(PlayerProfile{}, nullptr, {}, {});
    EXPECT_EQ(eagerMade, 1);
    EXPECT_EQ(lazyMade, 0);
    ASSERT_EQ(client.modeClients.size(), 1u);
    EXPECT_EQ(client.modeClients[0].first, "eagerclient");
    qor::modes::ClientMode* lazy = client.modeClient("LazyClient");
    ASSERT_NE(lazy, nullptr);
    EXPECT_EQ(client.modeClient("lazyclient"), lazy);
    EXPECT_EQ(lazyMade, 1);
    EXPECT_EQ(client.modeClient("eagerclient"), client.modeClients[0].second.get());
    EXPECT_EQ(eagerMade, 1);
    EXPECT_EQ(client.modeClient("noclient"), nullptr);
    EXPECT_EQ(client.modeClient("nosuch"), nullptr);
}

} // namespace
} // namespace qor::client
