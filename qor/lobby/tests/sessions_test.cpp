#include "qor/lobby/game_info.h"
#include "qor/lobby/game_list_session.h"
#include "qor/lobby/game_topic.h"
#include "qor/lobby/listing_session.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace qor::lobby {
namespace {

std::string topicLine(const std::string& name) {
    GameInfo game;
    game.name = name;
    std::array<std::uint8_t, kGameRecordSize> record;
    encodeGameRecord(record, game, 0);
    return ":srv 326 me #Ann's_game 1 32 37 3 1 2130706433 :" + encodeGameTopic(record.data(), record.size());
}

void feed(GameListSession& session, std::string_view bytes) {
    session.receive(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

TEST(GameListSession, Exchange) {
    GameListSession session("QoRListcd", "");
    auto out = session.takeOutgoing();
    ASSERT_EQ(out.size(), 5u);
    EXPECT_EQ(out[3], "apgar QoRListcd 0");                         // no password: the nick stands in
    feed(session, topicLine("early") + "\r\n:srv 323 me :End\r\n"); // a game before 376 counts; 323 does not
    EXPECT_EQ(session.state(), GameListSession::State::LoggingIn);
    feed(session, "PING :x\r\n:srv 376 me :End\r\n:srv 372 me :- Invalid Password\r\n");
    EXPECT_EQ(session.state(), GameListSession::State::Listing);
    EXPECT_EQ(session.takeOutgoing(), (std::vector<std::string>{"PONG :x", "LIST -1 37"}));
    feed(session, topicLine("second") + "\r\n:srv 326 me #x 1 2 3 4 5 junk\r\n:srv 323 me :End\r\n");
    EXPECT_EQ(session.state(), GameListSession::State::Done);
    EXPECT_EQ(session.takeOutgoing(), std::vector<std::string>{"QUIT"});
    const auto games = session.takeGames();
    ASSERT_EQ(games.size(), 2u);
    EXPECT_EQ(games[0].name, "early");
    EXPECT_EQ(games[1].name, "second");
    feed(session, "ERROR :late\r\n");
    EXPECT_EQ(session.state(), GameListSession::State::Done);
}

TEST(GameListSession, Failures) {
    struct Case {
        std::string bytes;
        std::string error;
    };
    const Case cases[] = {
        {"ERROR :Closing link\r\n", "ERROR :Closing link"},
        {":srv 372 me :- Invalid Password\r\n", "Invalid Password"},
        {":srv 433 * me :Nickname is already in use\r\n", ":srv 433 * me :Nickname is already in use"},
        // A refused list is told in words.
        {":srv 376 me :End\r\n:srv 402 me 37 :No such server\r\n",
         "the lobby server refused the game list: No such server"},
        {":srv 376 me :End\r\n:srv 481 me -1 37\r\n", "the lobby server refused the game list"},
        {"ERROR :a\x1b[31m red\r\n", "ERROR :a[31m red"},
        {std::string(9000, 'z'), "the server sent a line longer than 8192 bytes"},
    };
    for (const Case& c : cases) {
        GameListSession session("Ann", "WaIMMsbf");
        feed(session, c.bytes);
        EXPECT_EQ(session.state(), GameListSession::State::Error) << c.bytes;
        EXPECT_EQ(session.errorText(), c.error);
    }
    GameListSession bad("Ann\r\nQUIT", "x");
    EXPECT_EQ(bad.state(), GameListSession::State::Error);
    EXPECT_TRUE(bad.takeOutgoing().empty());
}

TEST(GameListSession, GameRowsAreBounded) {
    GameListSession session("Ann", "WaIMMsbf");
    feed(session, ":srv 376 me :End\r\n");
    const std::string line = topicLine("g") + "\r\n";
    for (int i = 0; i < 300; ++i)
        feed(session, line);
    EXPECT_EQ(session.games().size(), 256u);
}

void feed(ListingSession& session, std::string_view bytes) {
    session.receive(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

TEST(ListingSession, ListsAndPostsTheTopic) {
    ListingSession session("Ann", "WaIMMsbf", 13893824);
    EXPECT_EQ(session.channel(), "#Ann's_game");
    EXPECT_EQ(session.takeOutgoing().size(), 5u);
    const std::uint8_t record[kGameRecordSize] = {0x10, 0xFF};
    session.setTopic(record, sizeof record); // kept until the channel exists
    EXPECT_TRUE(session.takeOutgoing().empty());
    feed(session, ":srv 372 Ann :- just a notice\r\n:srv 376 Ann :End\r\nPING\r\n");
    EXPECT_EQ(session.state(), ListingSession::State::Joining);
    EXPECT_EQ(session.takeOutgoing(),
              (std::vector<std::string>{"JOINGAME #Ann's_game 1 32 37 3 1 1 13893824 ", "PONG "}));
    feed(session, ":Bob!u@h JOINGAME #Bob's_game\r\n");
    EXPECT_EQ(session.state(), ListingSession::State::Joining);
    feed(session, ":aNN!u@h JOINGAME #Ann's_game\r\n");
    EXPECT_EQ(session.state(), ListingSession::State::Listed);
    const auto out = session.takeOutgoing();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], "TOPIC #Ann's_game :" + encodeGameTopic(record, sizeof record));
    session.setTopic(record, sizeof record);
    EXPECT_TRUE(session.takeOutgoing().empty());       // unchanged: not posted again
    feed(session, ":srv 401 Ann x :No such nick\r\n"); // listed: an error numeric changes nothing
    EXPECT_EQ(session.state(), ListingSession::State::Listed);
    session.leave();
    EXPECT_EQ(session.takeOutgoing(), (std::vector<std::string>{"PART #Ann's_game", "QUIT"}));
    EXPECT_EQ(session.status(), "left");
}

TEST(ListingSession, Endings) {
    struct Case {
        std::string bytes;
        std::string status;
    };
    const Case cases[] = {
        {"ERROR :Closing link\r\n", "ERROR :Closing link"},
        {":srv 372 Ann :- Invalid Password\r\n", ":srv 372 Ann :- Invalid Password"},
        {":srv 376 Ann :End\r\n:srv 401 Ann x :No such nick\r\n", ":srv 401 Ann x :No such nick"},
        {std::string(9000, 'z'), "the server sent a line longer than 8192 bytes"},
    };
    for (const Case& c : cases) {
        ListingSession session("Ann", "WaIMMsbf", 1);
        feed(session, c.bytes);
        EXPECT_EQ(session.state(), ListingSession::State::Finished) << c.bytes;
        EXPECT_EQ(session.status(), c.status);
        EXPECT_FALSE(session.unsupported());
    }
    // JOINGAME unknown to the server: nothing can list the game there.
    struct Unknown {
        const char* reply;
        bool unsupported;
    };
    for (const Unknown& u : {Unknown{":srv 421 Ann JOINGAME :Unknown command\r\n", true},
                             Unknown{":srv 421 Ann FOO :Unknown command\r\n", false}}) {
        ListingSession session("Ann", "WaIMMsbf", 1);
        feed(session, ":srv 376 Ann :End\r\n");
        feed(session, u.reply);
        EXPECT_EQ(session.state(), ListingSession::State::Finished) << u.reply;
        EXPECT_EQ(session.unsupported(), u.unsupported) << u.reply;
        if (u.unsupported) {
            EXPECT_EQ(session.status(), ListingSession::kUnsupportedText);
        }
    }
    // A server line split across reads, CR LF pair split too, is read once.
    ListingSession split("Ann", "WaIMMsbf", 1);
    feed(split, ":srv 37");
    feed(split, "6 Ann :End\r");
    feed(split, "\n");
    EXPECT_EQ(split.state(), ListingSession::State::Joining);
}

TEST(ListingSession, JoinGameLineFitsItsBuffer) {
    // "JOINGAME #", the nick, "'s_game 1 32 37 3 1 1 13893824 " is 41 characters besides the nick.
    const std::string fits(118, 'n');
    const std::string tooLong(119, 'n');
    ASSERT_TRUE(joinGameLine("#" + fits + "'s_game", 13893824));
    EXPECT_EQ(joinGameLine("#" + fits + "'s_game", 13893824)->size(), 159u);
    EXPECT_FALSE(joinGameLine("#" + tooLong + "'s_game", 13893824));
    ListingSession session(tooLong, "WaIMMsbf", 13893824);
    EXPECT_EQ(session.state(), ListingSession::State::Finished);
    EXPECT_EQ(session.status(), "the lobby nick is too long for a game channel");
    EXPECT_TRUE(session.takeOutgoing().empty());
}

} // namespace
} // namespace qor::lobby
