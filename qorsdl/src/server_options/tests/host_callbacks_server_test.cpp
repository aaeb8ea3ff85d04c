// The server page over a real local host: what the window changes shows in
// the game host's state, and kicks reach joined players but never the local one.

#include "qorsdl/src/server_options/host_callbacks.h"
#include "qorsdl/src/server_options/tests/server_options_fixture.h"

#include "qorsdl/src/host/tests/local_host_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qorsdl::test {
namespace {

using qor::server::GameHost;

class ServerCallbacksTest : public LocalHostTest {
protected:
    // The window over the host, with the fixture's window files.
    void openOver(LocalHost& host) {
        ServerOptions::Callbacks cb = makeServerOptionsCallbacks(host);
        if (!cb.hostSettings)
            cb.hostSettings = [&host] { return host.withGame([](GameHost& g) { return g.serverSettings(); }); };
        gui::Resources resources;
        resources.strings = &window.strings;
        window.options = std::make_unique<ServerOptions>(resources, window.folder.path(), std::move(cb));
        window.options->open();
        ASSERT_TRUE(window.options->isOpen());
    }
    template <class Read>
    auto read(LocalHost& host, Read r) {
        return host.withGame([&](GameHost& g) { return r(g); });
    }
    std::vector<std::string> bans(LocalHost& host) {
        return read(host, [](GameHost& g) {
            std::vector<std::string> names;
            for (const auto& b : g.banListView())
                names.push_back(b.name);
            return names;
        });
    }

    ServerOptionsFixture window;
};

TEST_F(ServerCallbacksTest, ChangesMadeInTheWindowShowInTheHost) {
    auto host = make();
    ASSERT_TRUE(pumpUntil(*host, [&] { return host->started(); }));
    openOver(*host);
    ServerOptionsFixture& f = window;

    f.options->showTab(1);
    const auto before = read(*host, [](GameHost& g) { return g.hostSwitches(); });
    f.click(12201);
    f.click(10302);
    f.frame();
    const auto after = read(*host, [](GameHost& g) { return g.hostSwitches(); });
    EXPECT_EQ(after.updateRate, before.updateRate + 30);
    EXPECT_EQ(after.sendMotd, before.sendMotd ? 0 : 1);
    EXPECT_EQ(f.at(12201).text, std::to_string(after.updateRate) + " Hz");

    f.options->showTab(2);
    f.type(10133, u"50");
    EXPECT_EQ(read(*host, [](GameHost& g) { return g.accessSettings().playerLimit; }), 32);
    EXPECT_EQ(f.at(10133).entryText, u"32");
    f.click(10103);
    f.type(10104, u"hunter2");
    const auto access = read(*host, [](GameHost& g) { return g.accessSettings(); });
    EXPECT_EQ(access.passwordRequired, 1);
    EXPECT_EQ(access.password, "hunter2");
    for (const std::string& line : logLines())
        EXPECT_EQ(line.find("hunter2"), std::string::npos) << line;

    f.type(10111, u"Mallory");
    f.click(10112);
    EXPECT_EQ(bans(*host), (std::vector<std::string>{"Mallory"}));
    EXPECT_EQ(f.rows(10105), (std::vector<std::string>{"*Mallory"}));
    f.clickRow(10105, 0);
    f.click(10113);
    EXPECT_TRUE(bans(*host).empty());
    EXPECT_TRUE(f.rows(10105).empty());

    f.clickRow(10123, 1);
    EXPECT_EQ(read(*host, [](GameHost& g) { return g.accessSettings().refusedClasses; }), 0b010);
    EXPECT_FALSE(host->takeError());
}

TEST_F(ServerCallbacksTest, KicksReachJoinedPlayersButNeverTheLocalOne) {
    auto host = make();
    auto me = player(*host, "Me");
    me->local = host.get();
    host->setLocalClient(0x7F000001, me->gameSocket.localPort(), true);
    ASSERT_TRUE(join(*host, *me));
    auto guest = player(*host, "Guest");
    ASSERT_TRUE(join(*host, *guest));

    openOver(*host);
    ServerOptionsFixture& f = window;
    const std::uint16_t local = f.options->callbacks.localPlayerId();
    const std::uint32_t mine = read(*host, [](GameHost& g) {
        for (const auto& [peer, c] : g.clients)
            if (c.name == "Me")
                return c.objectId;
        return std::uint32_t{0};
    });
    EXPECT_NE(local, 0);
    EXPECT_EQ(local, mine);

    f.options->showTab(2);
    auto players = f.rows(10200);
    std::sort(players.begin(), players.end());
    ASSERT_EQ(players, (std::vector<std::string>{"Guest", "Me"}));
    const auto rows = f.rows(10200);
    const int meRow = rows[0] == "Me" ? 0 : 1;
    f.clickRow(10200, meRow);
    EXPECT_FALSE(f.at(10192).enabled());
    f.clickRow(10200, 1 - meRow);
    EXPECT_TRUE(f.at(10192).enabled());
    f.click(10192);
    f.frame();
    EXPECT_TRUE(playUntil(*host, {me.get(), guest.get()},
                          [&] { return read(*host, [](GameHost& g) { return g.clients.size(); }) == 1; }));
    EXPECT_EQ(read(*host, [](GameHost& g) { return g.clients.begin()->second.name; }), "Me");
    EXPECT_EQ(bans(*host), (std::vector<std::string>{"Guest"}));
    f.frame(600);
    EXPECT_EQ(f.rows(10200), (std::vector<std::string>{"Me"}));
    EXPECT_EQ(f.rows(10105), (std::vector<std::string>{"*Guest"}));
    EXPECT_FALSE(host->takeError());
}

TEST_F(ServerCallbacksTest, WithoutALocalPlayerJoiningATeamDoesNothing) {
    auto host = make();
    auto guest = player(*host, "Guest");
    ASSERT_TRUE(join(*host, *guest));
    ServerOptions::Callbacks cb;
    fillServerCallbacks(cb, *host);
    EXPECT_EQ(cb.localPlayerId(), 0);
    const auto before = read(*host, [](GameHost& g) { return g.teamsView().players; });
    cb.joinTeam(1);
    const auto after = read(*host, [](GameHost& g) { return g.teamsView().players; });
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after[0].team, before[0].team);
    EXPECT_EQ(cb.teamState().players.at(0).name, "Guest");
}

} // namespace
} // namespace qorsdl::test
