#include "fake_lobby_server.h"

#include "qor/lobby/chat_text.h"
#include "qor/lobby/lobby_client.h"
#include "qor/lobby/password_scramble.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace qor::lobby {
namespace {

using testing::FakeLobbyServer;
using testing::within;
using State = LobbyClient::State;

constexpr const char* kScrambled = "WaIMMsbf";

// Pumps client and server at the clock value `now` until `done`.
template <class Done>
bool pumpUntil(LobbyClient& client, FakeLobbyServer& server, std::uint32_t now, Done&& done) {
    return within([&] {
        client.connect(now);
        server.pump();
        return done();
    });
}

TEST(LobbyClient, LogsInJoinsChatsAndLists) {
    FakeLobbyServer server;
    LobbyClient client("Ann", kScrambled, 100, server.settings());
    ASSERT_TRUE(pumpUntil(client, server, 200, [&] { return client.state() != State::Connecting; }));
    ASSERT_EQ(client.state(), State::Ready) << client.error();
    ASSERT_EQ(server.peers().size(), 1u);
    EXPECT_EQ(server.peer(0).lines,
              (std::vector<std::string>{"CVERS 11015 9472", "PASS bralmoqiduv", "NICK Ann", "apgar WaIMMsbf 0",
                                        "USER UserName HostName lobby.test :RealName"}));
    auto events = client.protocol().takeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].text, "lobby.test message of the day\r\nwelcome\r\n");

    // A PING that comes with other lines is answered by the same connect.
    server.send(0, "PING :LAG1\r\n:Zed!u@h PRIVMSG Ann :hi\r\n");
    ASSERT_TRUE(within([&] {
        client.connect(300);
        return !client.protocol().takeEvents().empty();
    }));
    EXPECT_TRUE(within([&] {
        server.pump();
        return server.peer(0).lines.back() == "PONG :LAG1";
    }));

    ASSERT_TRUE(client.protocol().join("Lob_37_0"));
    ASSERT_TRUE(pumpUntil(client, server, 400, [&] { return client.protocol().channel() == "Lob_37_0"; }));
    EXPECT_EQ(server.peer(0).lines.back(), "JOIN #Lob_37_0 fenwuda4");

    // The menus' text goes through the chat codec: one PRIVMSG, no second command.
    EXPECT_FALSE(client.protocol().say("hi\r\nQUIT"));
    ASSERT_TRUE(client.protocol().say(encodeChatText(u"hi\r\nQUIT")));
    server.answer = false; // the room list comes from the test
    ASSERT_TRUE(client.protocol().list(-99999));
    ASSERT_TRUE(pumpUntil(client, server, 500, [&] { return server.peer(0).lines.back() == "LIST -1 37"; }));
    const auto& lines = server.peer(0).lines;
    EXPECT_EQ(lines[lines.size() - 2], "PRIVMSG #Lob_37_0 :hi  QUIT");
    server.send(0, ":srv 327 Ann #Lob_37_0 3 10 0 :room one\r\n:srv 323 Ann :End\r\n");
    std::vector<LobbyEvent> listed;
    ASSERT_TRUE(pumpUntil(client, server, 600, [&] {
        for (auto& e : client.protocol().takeEvents())
            if (e.kind == LobbyEvent::Kind::ListDone)
                listed.push_back(std::move(e));
        return !listed.empty();
    }));
    ASSERT_EQ(listed[0].channels.size(), 1u);
    EXPECT_EQ(listed[0].channels[0].name, "Lob_37_0");

    // quit sends QUIT; the server hangs up and the client closes.
    server.answer = true;
    client.quit(700);
    EXPECT_TRUE(client.quitting());
    EXPECT_TRUE(pumpUntil(client, server, 800, [&] { return client.state() == State::Closed; }));
    EXPECT_EQ(server.peer(0).lines.back(), "QUIT");
    EXPECT_EQ(client.protocol().state(), LobbyProtocol::State::LoggedIn);
}

TEST(LobbyClient, SilentServerTimesOutAtTwentySeconds) {
    FakeLobbyServer server;
    server.greet = false;
    // The clock wraps between construction and the time-out.
    const std::uint32_t start = 0xFFFFF000u;
    LobbyClient client("Ann", kScrambled, start, server.settings());
    ASSERT_TRUE(pumpUntil(client, server, start + 1000, [&] { return server.peer(0).lines.size() == 5; }));
    client.connect(start + 20000);
    EXPECT_EQ(client.state(), State::Connecting);
    client.connect(start + 20001);
    EXPECT_EQ(client.state(), State::Failed);
    EXPECT_EQ(client.error(), "timed out");
    EXPECT_FALSE(client.refused());
}

// A list the server never finishes ends 15 s after it was asked, with a text.
TEST(LobbyClient, AListWithoutAnAnswerEndsAfterFifteenSeconds) {
    FakeLobbyServer server;
    LobbyClient client("Ann", kScrambled, 100, server.settings());
    ASSERT_TRUE(pumpUntil(client, server, 200, [&] { return client.state() != State::Connecting; }));
    ASSERT_EQ(client.state(), State::Ready) << client.error();
    client.protocol().takeEvents();
    server.answer = false;
    ASSERT_TRUE(client.protocol().list(-99999));
    ASSERT_TRUE(pumpUntil(client, server, 1000, [&] { return server.peer(0).lines.back() == "LIST -1 37"; }));
    client.connect(16000);
    EXPECT_TRUE(client.protocol().listing());
    client.connect(16001);
    EXPECT_FALSE(client.protocol().listing());
    const auto events = client.protocol().takeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, LobbyEvent::Kind::ListDone);
    EXPECT_EQ(events[0].text, LobbyClient::kListTimeoutText);
    EXPECT_EQ(client.state(), State::Ready);
}

TEST(LobbyClient, ClosesAndRefusalsGiveTheirTexts) {
    struct Case {
        std::string reply;
        bool greetFirst;
        std::string error;
        bool refused;
    };
    const Case cases[] = {
        {"", false, "the connection closed early", false},
        {"", true, "the connection closed", false},
        // The end of the greeting and the close in one pump: Ready first, then the close.
        {":srv 376 Ann :End\r\n", false, "the connection closed", false},
        {":srv 433 * Ann :Nickname is already in use\r\n", false, ":srv 433 * Ann :Nickname is already in use", true},
        {":srv 372 Ann :- Invalid Password\r\n", false, "Invalid Password", true},
        {"ERROR :Closing link\r\n", true, "ERROR :Closing link", false},
        {std::string(10000, 'x'), true, "the server sent a line longer than 8192 bytes", false},
    };
    for (const Case& c : cases) {
        FakeLobbyServer server;
        server.greet = c.greetFirst;
        LobbyClient client("Ann", kScrambled, 0, server.settings());
        ASSERT_TRUE(pumpUntil(client, server, 10, [&] {
            return server.peers().size() == 1 && server.peer(0).lines.size() == 5 &&
                   (!c.greetFirst || client.state() == State::Ready);
        }));
        server.send(0, c.reply);
        if (c.error.find("closed") != std::string::npos)
            server.close(0);
        ASSERT_TRUE(pumpUntil(client, server, 20, [&] { return client.state() == State::Failed; })) << c.error;
        EXPECT_EQ(client.error(), c.error);
        EXPECT_EQ(client.refused(), c.refused) << c.error;
    }
}

TEST(LobbyClient, QuitEndsWithinThreeSeconds) {
    FakeLobbyServer server;
    server.answer = false; // it never hangs up
    LobbyClient client("Ann", kScrambled, 0, server.settings());
    ASSERT_TRUE(pumpUntil(client, server, 0, [&] { return client.state() == State::Ready; }));
    client.quit(0); // a clock of 0 is stored as 1: the quit is under way
    EXPECT_TRUE(client.quitting());
    ASSERT_TRUE(within([&] {
        server.pump();
        return server.peer(0).lines.back() == "QUIT";
    }));
    server.send(0, ":srv 372 Ann :- ignored while quitting\r\n");
    client.connect(3001);
    EXPECT_EQ(client.state(), State::Ready);
    client.connect(3002);
    EXPECT_EQ(client.state(), State::Closed);
    client.quit(3003); // nothing more happens
    EXPECT_EQ(client.state(), State::Closed);
}

TEST(LobbyClient, NoServerAndLoginsThatCannotBeSent) {
    LobbyClient unset("Ann", kScrambled, 0);
    EXPECT_EQ(unset.state(), State::Failed);
    EXPECT_EQ(unset.error(), "no lobby server is set");

    FakeLobbyServer server;
    LobbyClient bad("Ann\r\nQUIT", kScrambled, 0, server.settings());
    EXPECT_EQ(bad.state(), State::Failed);
    EXPECT_NE(bad.error().find("nick"), std::string::npos);
    bad.connect(10);
    server.pump();
    EXPECT_TRUE(server.peers().empty()); // nothing was opened, nothing sent
}

TEST(LobbyClient, NamesResolveOnAWorker) {
    FakeLobbyServer server;
    // A look-up that takes its time: the client stays Connecting meanwhile.
    auto release = std::make_shared<std::atomic<bool>>(false);
    LobbySettings settings;
    settings.hostName = "lobby.test";
    const net::Endpoint target = server.endpoint();
    settings.resolve = [release, target](std::string_view, std::uint16_t port) -> std::optional<net::Endpoint> {
        EXPECT_EQ(port, kLobbyPort);
        while (!release->load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return target;
    };
    LobbyClient client("Ann", kScrambled, 0, settings);
    client.connect(10);
    EXPECT_EQ(client.state(), State::Connecting);
    release->store(true);
    ASSERT_TRUE(pumpUntil(client, server, 20, [&] { return client.state() != State::Connecting; }));
    EXPECT_EQ(client.state(), State::Ready);

    // A look-up that never ends: the time-out still holds, and dropping the
    // client does not wait for the worker.
    auto never = std::make_shared<std::atomic<bool>>(false);
    settings.resolve = [never](std::string_view, std::uint16_t) -> std::optional<net::Endpoint> {
        while (!never->load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return std::nullopt;
    };
    {
        LobbyClient stuck("Ann", kScrambled, 0, settings);
        stuck.connect(20001);
        EXPECT_EQ(stuck.error(), "timed out");
    }
    never->store(true);

    settings.resolve = [](std::string_view, std::uint16_t) -> std::optional<net::Endpoint> { return std::nullopt; };
    LobbyClient unknown("Ann", kScrambled, 0, settings);
    ASSERT_TRUE(within([&] {
        unknown.connect(10);
        return unknown.state() == State::Failed;
    }));
    EXPECT_EQ(unknown.error(), "can't resolve lobby.test");

    // A numeric address needs no look-up.
    settings.hostName = "127.0.0.1";
    settings.resolve = [](std::string_view, std::uint16_t) -> std::optional<net::Endpoint> {
        ADD_FAILURE() << "looked up a numeric address";
        return std::nullopt;
    };
    LobbyClient numeric("Ann", kScrambled, 0, settings);
    numeric.connect(10);
    EXPECT_NE(numeric.error(), "can't resolve 127.0.0.1");
}

TEST(LobbyClient, ServerThatDoesNotReadFailsTheClient) {
    FakeLobbyServer server;
    LobbyClient client("Ann", kScrambled, 0, server.settings());
    ASSERT_TRUE(pumpUntil(client, server, 0, [&] { return client.state() == State::Ready; }));
    ASSERT_TRUE(client.protocol().join("Lob_37_0"));
    ASSERT_TRUE(pumpUntil(client, server, 0, [&] { return !client.protocol().channel().empty(); }));
    server.reading = false;
    const std::string text(400, 't');
    for (int i = 0; i < 100000 && client.state() == State::Ready; ++i) {
        client.protocol().say(text);
        client.connect(0);
        EXPECT_LE(client.sendBufferSize(), 64u * 1024u + 512u);
    }
    EXPECT_EQ(client.state(), State::Failed);
    EXPECT_EQ(client.error(), "the server is not reading");
}

TEST(LobbyClient, OneConnectReadsAtMostSixtyFourKilobytes) {
    FakeLobbyServer server;
    LobbyClient client("Ann", kScrambled, 0, server.settings());
    ASSERT_TRUE(pumpUntil(client, server, 0, [&] { return client.state() == State::Ready; }));
    std::string pings;
    for (int i = 0; i < 20000; ++i)
        pings += "PING :x\r\n";
    server.send(0, pings);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::size_t before = server.peer(0).lines.size();
    client.connect(0);
    std::size_t answered = 0;
    within([&] {
        server.pump();
        answered = server.peer(0).lines.size() - before;
        return answered >= 65536 / 9;
    });
    EXPECT_GT(answered, 0u);
    EXPECT_LE(answered, 65536 / 9 + 1);
    EXPECT_EQ(client.state(), State::Ready);
}

TEST(LobbyClient, NoPasswordInAnyText) {
    const std::string typed = "hunter22";
    const std::string scrambled = scramblePassword(reinterpret_cast<const std::uint8_t*>(typed.data()), typed.size());
    FakeLobbyServer server;
    std::vector<std::string> texts;
    const auto collect = [&](LobbyClient& client) {
        texts.push_back(client.error());
        for (const auto& e : client.protocol().takeEvents()) {
            texts.insert(texts.end(), {e.channel, e.nick, e.from, e.text});
            for (const auto& c : e.channels)
                texts.insert(texts.end(), {c.name, c.topic});
            for (const auto& u : e.users)
                texts.push_back(u.name);
        }
    };
    LobbyClient client("Ann", scrambled, 0, server.settings());
    ASSERT_TRUE(pumpUntil(client, server, 0, [&] {
        collect(client);
        return client.state() == State::Ready;
    }));
    client.protocol().join("Lob_37_0");
    client.protocol().list(-99999);
    ASSERT_TRUE(pumpUntil(client, server, 0, [&] {
        collect(client);
        return !client.protocol().channel().empty();
    }));
    server.send(0,
                ":srv 353 Ann = #Lob_37_0 :@Ann Bob\r\n:srv 366 Ann #Lob_37_0 :End\r\n:srv 327 Ann #Lob_37_0 2 1 "
                "0 :room\r\n:srv 323 Ann :End\r\n:Bob!u@h PRIVMSG #Lob_37_0 :hello\r\nERROR :Closing link\r\n");
    ASSERT_TRUE(pumpUntil(client, server, 0, [&] {
        collect(client);
        return client.state() == State::Failed;
    }));
    collect(client);
    EXPECT_GT(texts.size(), 10u);
    for (const std::string& text : texts) {
        EXPECT_EQ(text.find(scrambled), std::string::npos) << text;
        EXPECT_EQ(text.find(typed), std::string::npos) << text;
        EXPECT_EQ(text.find("bralmoqiduv"), std::string::npos) << text;
    }
}

} // namespace
} // namespace qor::lobby
