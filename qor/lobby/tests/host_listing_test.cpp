#include "fake_lobby_server.h"

#include "qor/lobby/game_info.h"
#include "qor/lobby/game_list_session.h"
#include "qor/lobby/game_topic.h"
#include "qor/lobby/host_listing.h"
#include "qor/lobby/lobby_connection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace qor::lobby {
namespace {

using testing::FakeLobbyServer;
using testing::within;

constexpr std::uint32_t kJoinValue = 13893824;

GameInfo hostedGame() {
    GameInfo game;
    game.name = "Ann's game";
    game.map = "estate";
    game.endpoint.port = 18590;
    game.players = 3;
    game.maxPlayers = 8;
    game.gameFlags = 0x20;
    return game;
}

std::array<std::uint8_t, kGameRecordSize> recordOf(const GameInfo& game) {
    std::array<std::uint8_t, kGameRecordSize> record;
    encodeGameRecord(record, game, 0);
    return record;
}

template <class Done>
bool pollUntil(HostListing& listing, FakeLobbyServer& server, std::int32_t now, Done&& done) {
    return within([&] {
        listing.poll(now);
        server.pump();
        return done();
    });
}

std::size_t countLines(const FakeLobbyServer::Peer& peer, std::string_view start) {
    return static_cast<std::size_t>(std::count_if(peer.lines.begin(), peer.lines.end(),
                                                  [&](const std::string& l) { return l.starts_with(start); }));
}

TEST(HostListing, ListsPostsOnChangeAndLeaves) {
    FakeLobbyServer server;
    HostListing listing("Ann", "WaIMMsbf", 0, kJoinValue, server.settings());
    auto record = recordOf(hostedGame());
    listing.update(record.data(), record.size()); // before the channel exists: kept
    ASSERT_TRUE(
        pollUntil(listing, server, 10, [&] { return listing.listed() && server.topics().count("#Ann's_game") == 1; }));
    const auto& lines = server.peer(0).lines;
    ASSERT_GE(lines.size(), 7u);
    EXPECT_EQ(lines[5], "JOINGAME #Ann's_game 1 32 37 3 1 1 13893824 ");
    EXPECT_EQ(lines[6], "TOPIC #Ann's_game :" + encodeGameTopic(record.data(), record.size()));

    // The same record again is not posted; a changed one is, once.
    for (int i = 0; i < 3; ++i) {
        listing.update(record.data(), record.size());
        listing.poll(20);
    }
    GameInfo changed = hostedGame();
    changed.players = 4;
    record = recordOf(changed);
    listing.update(record.data(), record.size());
    ASSERT_TRUE(pollUntil(listing, server, 30, [&] { return countLines(server.peer(0), "TOPIC ") == 2; }));
    listing.poll(40);
    server.pump();
    EXPECT_EQ(countLines(server.peer(0), "TOPIC "), 2u);

    listing.close();
    listing.close();
    listing.poll(50);
    EXPECT_FALSE(listing.listed());
    ASSERT_TRUE(within([&] {
        server.pump();
        return server.peer(0).lines.back() == "QUIT";
    }));
    EXPECT_EQ(server.peer(0).lines[server.peer(0).lines.size() - 2], "PART #Ann's_game");
    EXPECT_EQ(server.peers().size(), 1u);
}

TEST(HostListing, ReconnectsThirtySecondsAfterADrop) {
    FakeLobbyServer server;
    HostListing listing("Ann", "WaIMMsbf", 1000, kJoinValue, server.settings());
    const auto record = recordOf(hostedGame());
    listing.update(record.data(), record.size());
    ASSERT_TRUE(pollUntil(listing, server, 1000, [&] { return countLines(server.peer(0), "TOPIC ") == 1; }));
    server.close(0);
    // Noticed, but not retried before the attempt is 30 s old.
    ASSERT_TRUE(within([&] {
        listing.poll(30999);
        return !listing.listed();
    }));
    server.pump();
    EXPECT_EQ(server.peers().size(), 1u);
    EXPECT_EQ(listing.status(), ""); // a bare drop gives no reason
    // At 30 s a new connection logs in and posts the same topic once more.
    ASSERT_TRUE(pollUntil(listing, server, 31000,
                          [&] { return server.peers().size() == 2 && countLines(server.peer(1), "TOPIC ") == 1; }));
    EXPECT_TRUE(listing.listed());
}

TEST(HostListing, SilentServerTimesOutAndRetries) {
    FakeLobbyServer server;
    server.greet = false;
    // The clock wraps while the attempt waits.
    const std::int32_t start = 0x7FFFF000;
    HostListing listing("Ann", "WaIMMsbf", start, kJoinValue, server.settings());
    ASSERT_TRUE(pollUntil(listing, server, start + 10, [&] { return server.peer(0).lines.size() == 5; }));
    const auto at = [&](std::int64_t offset) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(start) + static_cast<std::uint32_t>(offset));
    };
    listing.poll(at(29999));
    EXPECT_EQ(listing.status(), "");
    listing.poll(at(30000));
    EXPECT_EQ(listing.status(), "timed out");
    ASSERT_TRUE(within([&] {
        listing.poll(at(30001));
        server.pump();
        return server.peers().size() == 2;
    }));
    // The retry greets and lists.
    server.greet = true;
    server.send(1, ":srv 376 Ann :End\r\n");
    ASSERT_TRUE(pollUntil(listing, server, at(30002), [&] { return listing.listed(); }));
}

TEST(HostListing, ServerRefusalBecomesTheStatus) {
    FakeLobbyServer server;
    server.greet = false;
    HostListing listing("Ann", "WaIMMsbf", 0, kJoinValue, server.settings());
    ASSERT_TRUE(pollUntil(listing, server, 10, [&] { return server.peer(0).lines.size() == 5; }));
    server.send(0, ":srv 372 Ann :- Invalid Password\r\n");
    ASSERT_TRUE(pollUntil(listing, server, 20, [&] { return !listing.status().empty(); }));
    EXPECT_EQ(listing.status(), ":srv 372 Ann :- Invalid Password");
    listing.poll(30019);
    server.pump();
    EXPECT_EQ(server.peers().size(), 1u); // 30 s after the session ended, not after it began
    ASSERT_TRUE(pollUntil(listing, server, 30020, [&] { return server.peers().size() == 2; }));
}

// A server without game lists answers JOINGAME as an unknown command: the
// listing says so once and never asks again while the game is hosted.
TEST(HostListing, AServerWithoutGameListsIsNotAskedAgain) {
    FakeLobbyServer server;
    server.answer = false;
    HostListing listing("Ann", "WaIMMsbf", 0, kJoinValue, server.settings());
    ASSERT_TRUE(pollUntil(listing, server, 10, [&] { return countLines(server.peers().at(0), "JOINGAME") == 1; }));
    server.send(0, ":srv 421 Ann JOINGAME :Unknown command\r\n");
    ASSERT_TRUE(pollUntil(listing, server, 20, [&] { return !listing.status().empty(); }));
    EXPECT_EQ(listing.status(), ListingSession::kUnsupportedText);
    EXPECT_FALSE(listing.listed());
    for (std::int32_t t : {30020, 60040, 120000, 600000}) {
        listing.poll(t);
        server.pump();
    }
    EXPECT_EQ(server.peers().size(), 1u);
    EXPECT_EQ(listing.status(), ListingSession::kUnsupportedText);
}

TEST(HostListing, LoginsThatCannotBeSentOpenNothing) {
    struct Case {
        std::string nick;
        std::string password;
        std::string status;
    };
    const Case cases[] = {
        {std::string(119, 'n'), "WaIMMsbf", "the lobby nick is too long for a game channel"},
        {"Ann\r\nQUIT", "WaIMMsbf", ""},
        {"Ann", "Wa IMMsbf", ""},
    };
    for (const Case& c : cases) {
        FakeLobbyServer server;
        HostListing listing(c.nick, c.password, 0, kJoinValue, server.settings());
        listing.poll(40000);
        server.pump();
        EXPECT_TRUE(server.peers().empty());
        EXPECT_FALSE(listing.status().empty());
        if (!c.status.empty()) {
            EXPECT_EQ(listing.status(), c.status);
        }
        EXPECT_EQ(listing.status().find(c.password), std::string::npos);
    }
    HostListing unset("Ann", "WaIMMsbf", 0, kJoinValue);
    EXPECT_EQ(unset.status(), "no lobby server is set");
}

TEST(HostListing, TheGameListReadsTheGameBack) {
    FakeLobbyServer server;
    HostListing listing("Ann", "WaIMMsbf", 0, kJoinValue, server.settings());
    const GameInfo game = hostedGame();
    const auto record = recordOf(game);
    listing.update(record.data(), record.size());
    ASSERT_TRUE(pollUntil(listing, server, 10, [&] { return server.topics().count("#Ann's_game") == 1; }));

    // The finder's side: its own connection and an anonymous login.
    const ListLogin login = listLogin("", "player-secret", 461);
    GameListSession session(login.nick, login.password);
    LobbyConnection connection = LobbyConnection::open(server.settings());
    std::string sendBuffer;
    ASSERT_TRUE(within([&] {
        server.pump();
        listing.poll(20);
        if (connection.state() != LobbyConnection::State::Connected)
            return false;
        for (const std::string& line : session.takeOutgoing())
            sendBuffer += line + "\r\n";
        sendBuffer.erase(0,
                         connection.send(reinterpret_cast<const std::uint8_t*>(sendBuffer.data()), sendBuffer.size()));
        std::uint8_t chunk[4096];
        while (const std::size_t got = connection.receive(chunk, sizeof chunk))
            session.receive(chunk, got);
        return session.state() == GameListSession::State::Done || session.state() == GameListSession::State::Error;
    }));
    ASSERT_EQ(session.state(), GameListSession::State::Done) << session.errorText();
    EXPECT_EQ(server.peer(1).lines[3], "apgar QoRListcd 0");
    ASSERT_EQ(session.games().size(), 1u);
    GameInfo expected = *decodeGameRecord(record.data(), record.size());
    expected.endpoint.address = testing::kLoopback;
    expected.channel = "#Ann's_game";
    expected.hostLogin = "Ann";
    EXPECT_EQ(session.games()[0], expected);
    EXPECT_EQ(session.games()[0].name, game.name);
    EXPECT_EQ(session.games()[0].players, 3u);
}

} // namespace
} // namespace qor::lobby
