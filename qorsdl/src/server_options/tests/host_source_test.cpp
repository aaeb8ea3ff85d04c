// The callbacks over a host looked up at every call: neutral answers while
// nothing is hosted, and the posted rename that the host's next pass makes.

#include "qorsdl/src/server_options/host_callbacks.h"

#include "qorsdl/src/host/tests/local_host_fixture.h"

#include "server/world/world.h"

#include <gtest/gtest.h>

namespace qorsdl::test {
namespace {

using qor::server::GameHost;

TEST(HostSource, WithoutAHostTheAnswersAreNeutral) {
    const qor::things::ThingDb things;
    const ServerOptions::Callbacks cb = makeServerOptionsCallbacks([] { return nullptr; }, &things);
    EXPECT_EQ(cb.things, &things);
    const auto switches = cb.hostSwitches();
    EXPECT_EQ(switches.mapCycle, 1);
    EXPECT_EQ(switches.updateRate, 30);
    EXPECT_EQ(switches.mapVotes, 1);
    EXPECT_EQ(switches.sendMotd, 0);
    EXPECT_EQ(cb.accessSettings().playerLimit, 16);
    EXPECT_TRUE(cb.accessSettings().password.empty());
    EXPECT_TRUE(cb.hostSettings().gameName.empty());
    EXPECT_TRUE(cb.hostSettings().mapName.empty());
    EXPECT_TRUE(cb.mapList().empty());
    EXPECT_EQ(cb.modeLimits(0x10), (std::pair<std::uint32_t, std::uint32_t>{0, 0}));
    EXPECT_EQ(cb.defaultLimits(0x10), (std::pair<std::uint32_t, std::uint32_t>{0, 0}));
    const auto rules = cb.mapRules("Estate", 0x10, std::nullopt);
    for (std::uint32_t word : rules.spells)
        EXPECT_EQ(word, 0xFFFFFFFFu);
    EXPECT_EQ(rules.weapons, 0xFFFFFFFFu);
    EXPECT_EQ(rules.armor, 0xFFFFFFFFu);
    EXPECT_FALSE(cb.onlineRules());
    EXPECT_TRUE(cb.rulesFiles("Estate").empty());
    EXPECT_FALSE(cb.saveRulesFile("Estate", "x", rules, 0x10));
    EXPECT_TRUE(cb.banList().empty());
    EXPECT_EQ(cb.localPlayerId(), 0);
    EXPECT_EQ(cb.chatMapName(), "So_Druid");
    // Setters and posts do nothing, and throw nothing.
    cb.setHostSwitches(switches);
    cb.setAccessSettings(cb.accessSettings());
    cb.startGame(ServerOptions::ServerSettings{});
    cb.setGameName("name");
    cb.kickPlayers({"a"}, true);
    cb.joinTeam(1);
    cb.windowClosed();
    cb.deleteRulesFile("Estate", "x");
}

class HostSourceTest : public LocalHostTest {};

TEST_F(HostSourceTest, ARenameIsPostedAndSeenOnTheHostsNextPass) {
    auto host = make();
    ASSERT_TRUE(pumpUntil(*host, [&] { return host->started(); }));
    LocalHost* current = host.get();
    const ServerOptions::Callbacks cb = makeServerOptionsCallbacks([&current] { return current; }, nullptr);
    cb.setGameName("Renamed");
    ASSERT_TRUE(pumpUntil(*host, [&] { return cb.hostSettings().gameName == "Renamed"; }));
    // The host gone, the same record answers neutrally.
    current = nullptr;
    EXPECT_EQ(cb.accessSettings().playerLimit, 16);
}

// The hosting player's open window, as its callbacks report it each frame,
// reaches a joined player's settings block: a spell unticked there shows
// in his client at the host's next frames.
TEST_F(HostSourceTest, TheOpenWindowsStateReachesAJoinedPlayersBlock) {
    auto host = make();
    ASSERT_TRUE(pumpUntil(*host, [&] { return host->started(); }));
    host->withGame([](GameHost& g) {
        g.world().flags |= qor::server::world_flag::Arena;
        return 0;
    });
    auto p = player(*host);
    ASSERT_TRUE(join(*host, *p));
    LocalHost* current = host.get();
    const ServerOptions::Callbacks cb = makeServerOptionsCallbacks([&current] { return current; }, nullptr);
    ServerOptions::SettingsWindow window;
    window.gameName = "Open";
    window.modeWord = 0x2101;
    window.spells.fill(0xFFFFFFFFu);
    window.weapons = window.armor = 0xFFFFFFFFu;
    cb.windowOpened(window);
    const auto& block = p->client.world.guiSettings[1];
    ASSERT_TRUE(playUntil(*host, {p.get()}, [&] { return block[24] == 0xFF; }));
    window.spells[0] &= ~(1u << 5);
    cb.windowChanged(window);
    EXPECT_TRUE(playUntil(*host, {p.get()}, [&] { return block[24] == 0xDF; })) << static_cast<int>(block[24]);
    cb.windowClosed();
}

} // namespace
} // namespace qorsdl::test
