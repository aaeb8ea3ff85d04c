// The lobby's connections against a standard chat server on loopback: what
// such servers send is what the service sends for the chat, and their own
// forms (a refused list, an unknown JOINGAME, PART's trailing channel) must
// end as the player expects.
#include "chat_server_process.h"
#include "fake_lobby_server.h"

#include "qor/lobby/chat_text.h"
#include "qor/lobby/game_finder.h"
#include "qor/lobby/game_info.h"
#include "qor/lobby/host_listing.h"
#include "qor/lobby/lobby_client.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace qor::lobby {
namespace {

using testing::within;
using Kind = LobbyEvent::Kind;
using State = LobbyClient::State;

constexpr const char* kScrambled = "WaIMMsbf";

// Clients pumped together on one clock, their events collected per client.
struct Party {
    std::vector<LobbyClient*> clients;
    std::vector<std::vector<LobbyEvent>> events;
    std::uint32_t now = 100;

    explicit Party(std::vector<LobbyClient*> c) : clients(std::move(c)), events(clients.size()) {}

    void pump() {
        now += 10;
        for (std::size_t i = 0; i < clients.size(); ++i) {
            clients[i]->connect(now);
            for (LobbyEvent& e : clients[i]->protocol().takeEvents())
                events[i].push_back(std::move(e));
        }
    }
    // Pumps until client `i` has an event that `match` accepts; takes it.
    template <class Match>
    std::optional<LobbyEvent> await(std::size_t i, Match&& match) {
        std::optional<LobbyEvent> found;
        within([&] {
            pump();
            auto& list = events[i];
            const auto it = std::find_if(list.begin(), list.end(), match);
            if (it == list.end())
                return false;
            found = std::move(*it);
            list.erase(list.begin(), it + 1);
            return true;
        });
        return found;
    }
    std::optional<LobbyEvent> await(std::size_t i, Kind kind) {
        return await(i, [kind](const LobbyEvent& e) { return e.kind == kind; });
    }
    bool until(std::size_t i, State state) {
        return within([&] {
            pump();
            return clients[i]->state() == state;
        });
    }
};

TEST(RealChatServer, TwoClientsLogInChatAndLeave) {
    QOR_START_CHAT_SERVER(server);
    LobbyClient ann("Ann", kScrambled, 100, server.settings());
    LobbyClient bob("Bob", kScrambled, 100, server.settings());
    Party party({&ann, &bob});

    // Login, with the server's message of the day.
    for (std::size_t i : {0u, 1u}) {
        const auto in = party.await(i, Kind::LoggedIn);
        ASSERT_TRUE(in) << party.clients[i]->error();
        EXPECT_NE(in->text.find(testing::ChatServerProcess::kMotd), std::string::npos) << in->text;
    }
    EXPECT_EQ(ann.state(), State::Ready);

    // The key-protected lobby room; each sees the other in the names.
    ASSERT_TRUE(ann.protocol().join("Lob_37_0"));
    ASSERT_TRUE(party.await(0, Kind::Names));
    ASSERT_TRUE(bob.protocol().join("Lob_37_0"));
    const auto names = party.await(1, Kind::Names);
    ASSERT_TRUE(names);
    ASSERT_EQ(names->users.size(), 2u);
    const auto joined = party.await(0, [](const LobbyEvent& e) { return e.kind == Kind::Joined && e.nick == "Bob"; });
    ASSERT_TRUE(joined);
    EXPECT_EQ(ann.protocol().users().size(), 2u);

    // Chat, an action and packed text.
    ASSERT_TRUE(ann.protocol().say("hello room"));
    auto said = party.await(1, Kind::ChannelMessage);
    ASSERT_TRUE(said);
    EXPECT_EQ(said->nick, "Ann");
    EXPECT_EQ(said->text, "hello room");
    ASSERT_TRUE(ann.protocol().sayAction(" waves"));
    said = party.await(1, Kind::ChannelAction);
    ASSERT_TRUE(said);
    EXPECT_EQ(said->text, " waves");
    const std::u16string wide = u"\u0416\u0443\u043a \u2603";
    ASSERT_TRUE(bob.protocol().say(encodeChatText(wide)));
    said = party.await(0, Kind::ChannelMessage);
    ASSERT_TRUE(said);
    EXPECT_EQ(decodeChatText(said->text), wide);

    // A private message.
    ASSERT_TRUE(bob.protocol().whisper({"Ann"}, "psst"));
    said = party.await(0, Kind::PrivateMessage);
    ASSERT_TRUE(said);
    EXPECT_EQ(said->nick, "Bob");
    EXPECT_EQ(said->text, "psst");

    // Parting, then quitting: the other side sees both.
    ASSERT_TRUE(bob.protocol().part());
    auto left = party.await(0, Kind::Left);
    ASSERT_TRUE(left);
    EXPECT_EQ(left->nick, "Bob");
    EXPECT_EQ(ann.protocol().users().size(), 1u);
    ASSERT_TRUE(bob.protocol().join("Lob_37_0"));
    ASSERT_TRUE(party.await(0, [](const LobbyEvent& e) { return e.kind == Kind::Joined && e.nick == "Bob"; }));
    bob.quit(party.now);
    left = party.await(0, Kind::Left);
    ASSERT_TRUE(left);
    EXPECT_EQ(left->nick, "Bob");
    EXPECT_TRUE(party.until(1, State::Closed));

    // The server going down ends the other client with a text.
    server.stop();
    ASSERT_TRUE(party.until(0, State::Failed));
    EXPECT_FALSE(ann.error().empty());
    EXPECT_FALSE(ann.refused());
}

TEST(RealChatServer, RefusalsEndTheirRequests) {
    QOR_START_CHAT_SERVER(server);
    // A nick in use fails the second login, refused.
    LobbyClient first("Ann", kScrambled, 100, server.settings());
    LobbyClient second("ann", kScrambled, 100, server.settings());
    Party party({&first, &second});
    ASSERT_TRUE(party.await(0, Kind::LoggedIn)) << first.error();
    ASSERT_TRUE(party.until(1, State::Failed));
    EXPECT_TRUE(second.refused());
    EXPECT_NE(second.error().find(" 433 "), std::string::npos) << second.error();

    // A wrong server password.
    LobbySettings wrongPassword;
    wrongPassword.serverPassword = "wrongwrongx";
    LobbyClient outsider("Cy", kScrambled, 100, server.settings(wrongPassword));
    Party alone({&outsider});
    ASSERT_TRUE(alone.until(0, State::Failed));
    EXPECT_TRUE(outsider.refused()) << outsider.error();

    // A wrong room key: the join is refused with 475 and may be asked again.
    LobbySettings wrongKey;
    wrongKey.channelKey = "nottheky";
    LobbyClient guest("Dee", kScrambled, 100, server.settings(wrongKey));
    Party visitor({&guest});
    ASSERT_TRUE(visitor.await(0, Kind::LoggedIn)) << guest.error();
    ASSERT_TRUE(guest.protocol().join("Lob_37_0"));
    const auto refused = visitor.await(0, Kind::JoinRefused);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->text, "475");
    EXPECT_FALSE(guest.protocol().joining());
}

// What a standard server says to the lobby's own commands.
TEST(RealChatServer, ItsOwnRepliesEndListsAndListings) {
    QOR_START_CHAT_SERVER(server);
    // The room list: LIST -1 37 is refused (402) and ends with the server's words.
    LobbyClient ann("Ann", kScrambled, 100, server.settings());
    Party party({&ann});
    ASSERT_TRUE(party.await(0, Kind::LoggedIn)) << ann.error();
    for (std::int32_t type : {-99999, 37}) {
        ASSERT_TRUE(ann.protocol().list(type));
        const auto done = party.await(0, Kind::ListDone);
        ASSERT_TRUE(done) << type;
        EXPECT_EQ(done->text, "No such server");
        EXPECT_FALSE(ann.protocol().listing());
    }

    // The game finder's list login reports the refusal in words.
    GameFinder::Options options;
    options.useLan = false;
    options.useLobby = true;
    options.lobby = server.settings();
    options.login = "Finder";
    options.password = kScrambled;
    GameFinder finder(std::move(options));
    finder.refresh(0, nullptr);
    std::vector<std::string> messages;
    std::uint32_t t = 0;
    ASSERT_TRUE(within([&] {
        finder.poll(t += 10);
        for (std::string& m : finder.takeMessages())
            messages.push_back(std::move(m));
        return !finder.busy();
    }));
    EXPECT_NE(
        std::find(messages.begin(), messages.end(), "ZIRV: the lobby server refused the game list: No such server"),
        messages.end())
        << ::testing::PrintToString(messages);

    // The host listing: JOINGAME is unknown; it says so and asks no more.
    HostListing listing("Host", kScrambled, 0, 13893824, server.settings());
    GameInfo game;
    game.name = "Host's game";
    std::array<std::uint8_t, kGameRecordSize> record;
    encodeGameRecord(record, game, 0);
    listing.update(record.data(), record.size());
    std::int32_t now = 0;
    ASSERT_TRUE(within([&] {
        listing.poll(now += 10);
        return !listing.status().empty();
    }));
    EXPECT_EQ(listing.status(), ListingSession::kUnsupportedText);
    for (std::int32_t later : {40000, 100000})
        listing.poll(later);
    EXPECT_EQ(listing.session()->state(), ListingSession::State::Finished);
    EXPECT_EQ(listing.status(), ListingSession::kUnsupportedText);
}

// Twenty clients in the room at once, each line reaching every other.
TEST(RealChatServer, TwentyClientsAtOnce) {
    QOR_START_CHAT_SERVER(server);
    constexpr std::size_t kClients = 20;
    std::vector<std::unique_ptr<LobbyClient>> owned;
    std::vector<LobbyClient*> clients;
    for (std::size_t i = 0; i < kClients; ++i) {
        owned.push_back(std::make_unique<LobbyClient>("P" + std::to_string(i), kScrambled, 100, server.settings()));
        clients.push_back(owned.back().get());
    }
    Party party(clients);
    for (std::size_t i = 0; i < kClients; ++i) {
        ASSERT_TRUE(party.await(i, Kind::LoggedIn)) << clients[i]->error();
        ASSERT_TRUE(clients[i]->protocol().join("Lob_37_0"));
    }
    ASSERT_TRUE(within([&] {
        party.pump();
        return std::all_of(clients.begin(), clients.end(),
                           [&](LobbyClient* c) { return c->protocol().users().size() == kClients; });
    }));
    for (std::size_t i = 0; i < kClients; ++i)
        party.events[i].clear();
    for (std::size_t i = 0; i < kClients; ++i)
        ASSERT_TRUE(clients[i]->protocol().say("line from " + std::to_string(i)));
    std::size_t heard = 0;
    within([&] {
        party.pump();
        heard = 0;
        for (const auto& list : party.events)
            heard += static_cast<std::size_t>(std::count_if(
                list.begin(), list.end(), [](const LobbyEvent& e) { return e.kind == Kind::ChannelMessage; }));
        return heard == kClients * (kClients - 1);
    });
    EXPECT_EQ(heard, kClients * (kClients - 1));
}

} // namespace
} // namespace qor::lobby
