#include "qor/lobby/lobby_protocol.h"
#include "qor/lobby/chat_text.h"
#include "qor/lobby/game_info.h"
#include "qor/lobby/game_topic.h"
#include "qor/lobby/lobby_limits.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace qor::lobby {
namespace {

using Kind = LobbyEvent::Kind;

LobbyProtocol loggedIn(std::string nick = "Me") {
    LobbyProtocol p(std::move(nick), "abcdefgh");
    p.onLine(":srv 376 Me :End of /MOTD command.");
    p.takeEvents();
    p.takeOutgoing();
    return p;
}

// Logged in, in channel "Lob_37_0" with users Me (op), Bob and Cy.
LobbyProtocol inChannel() {
    LobbyProtocol p = loggedIn();
    EXPECT_TRUE(p.join("Lob_37_0"));
    p.onLine(":Me!u@h JOIN :#Lob_37_0");
    p.onLine(":srv 353 Me = #Lob_37_0 :@Me Bob +Cy");
    p.onLine(":srv 366 Me #Lob_37_0 :End of /NAMES list.");
    p.takeEvents();
    p.takeOutgoing();
    return p;
}

TEST(LobbyProtocol, LoginAndFraming) {
    LobbyProtocol p("Me", "abcdefgh");
    EXPECT_EQ(p.outgoing().size(), 5u);
    EXPECT_EQ(p.outgoing()[3], "apgar abcdefgh 0");
    // A reply split over two reads is read once, when its LF arrives; a lone CR ends nothing.
    p.receive(":srv 375 Me :- Hello\r:srv 372 Me :- line one\r");
    p.receive("\n:srv 372 Me :- two\r\n:srv 372 Me no mark\r\n:srv 37");
    EXPECT_EQ(p.state(), LobbyProtocol::State::LoggingIn);
    p.receive("6 Me :End\r\nPING :abc\r\nPING\n");
    ASSERT_EQ(p.state(), LobbyProtocol::State::LoggedIn);
    const auto events = p.takeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, Kind::LoggedIn);
    // The CR inside the first line is a control character: it is not shown.
    EXPECT_EQ(events[0].text, "Hello:srv 372 Me :- line one\r\ntwo\r\n");
    const auto out = p.takeOutgoing();
    EXPECT_EQ(out[5], "PONG :abc");
    EXPECT_EQ(out[6], "PONG ");
}

TEST(LobbyProtocol, LoginFailures) {
    struct Case {
        std::vector<std::string> lines;
        std::string error;
        bool refused;
    };
    const Case cases[] = {
        {{"ERROR :Closing link"}, "ERROR :Closing link", true},
        {{":srv 376 Me :End", "ERROR :Closing link"}, "ERROR :Closing link", false},
        {{":srv 433 * Me :Nickname is already in use"}, ":srv 433 * Me :Nickname is already in use", true},
        {{":srv 372 Me :- Invalid Password for Me"}, "Invalid Password for Me", true},
        {{":srv 372 Me Invalid Password"}, ":srv 372 Me Invalid Password", true},
        {{":srv 376 Me :End", ":srv 433 * Me :in use", "ERROR :x"}, "ERROR :x", false}, // 433 later is ignored
    };
    for (const Case& c : cases) {
        LobbyProtocol p("Me", "abcdefgh");
        for (const auto& line : c.lines)
            p.onLine(line);
        EXPECT_EQ(p.state(), LobbyProtocol::State::Failed) << c.lines[0];
        EXPECT_EQ(p.error(), c.error);
        EXPECT_EQ(p.refused(), c.refused) << c.lines[0];
        p.onLine("PING :x"); // Failed is final
        EXPECT_EQ(p.takeOutgoing().size(), 5u);
    }
    // Commands of other lengths, and other numerics, are ignored during the login.
    LobbyProtocol p("Me", "abcdefgh");
    p.onLine(":srv 4000 Me :x");
    p.onLine(":srv 372 Me :- Invalid"); // too short to be the notice
    p.onLine(":srv 001 Me :Welcome");
    EXPECT_EQ(p.state(), LobbyProtocol::State::LoggingIn);
}

TEST(LobbyProtocol, ChannelReplies) {
    LobbyProtocol p = inChannel();
    ASSERT_EQ(p.users().size(), 3u);
    EXPECT_EQ(p.users()[0], (LobbyUser{"Me", kUserOperator | kUserSelf}));
    EXPECT_EQ(p.users()[2], (LobbyUser{"Cy", kUserVoice}));

    // A JOIN from a listed nick in another case leaves one entry, at the end.
    p.onLine(":BOB!x@y JOIN :#lob_37_0");
    ASSERT_EQ(p.users().size(), 3u);
    EXPECT_EQ(p.users()[2].name, "BOB");
    // A JOIN or names of another channel change nothing.
    p.onLine(":Dee!x@y JOIN :#Lob_37_1");
    p.onLine(":srv 353 Me = #Lob_37_1 :Eve Fay");
    p.onLine(":srv 366 Me #Lob_37_1 :End");
    EXPECT_EQ(p.users().size(), 3u);

    p.onLine(
        ":Cy!x@y PRIVMSG #Lob_37_0 :\x01"
        "ACTION waves\x01");
    p.onLine(":Zed!x@y PRIVMSG #Lob_37_0 :not listed");
    p.onLine(":Zed!x@y PRIVMSG Me :hello");
    p.onLine(
        ":Cy!x@y PRIVMSG Me :\x01"
        "ACTION");
    p.onLine(":Cy!x@y TOPIC #Lob_37_0 :new topic");
    p.onLine(":Cy!x@y PART #Lob_37_0");
    p.onLine(":Op!x@y KICK #Lob_37_0 BOB :bye");
    const auto events = p.takeEvents();
    ASSERT_EQ(events.size(), 7u);
    EXPECT_EQ(events[0].kind, Kind::Joined);
    EXPECT_EQ(events[1].kind, Kind::ChannelAction);
    EXPECT_EQ(events[1].text, " waves");
    EXPECT_EQ(events[1].flags, kUserVoice);
    EXPECT_EQ(events[2].kind, Kind::PrivateMessage);
    EXPECT_EQ(events[2].nick, "Zed");
    EXPECT_EQ(events[2].flags, 0);
    EXPECT_EQ(events[3].kind, Kind::PrivateAction);
    EXPECT_EQ(events[3].text, "");
    EXPECT_EQ(events[4].kind, Kind::Topic);
    EXPECT_EQ(events[4].text, "new topic");
    EXPECT_EQ(events[5].kind, Kind::Left);
    EXPECT_EQ(events[5].nick, "Cy");
    EXPECT_EQ(events[6].kind, Kind::Kicked);
    EXPECT_EQ(events[6].nick, "BOB");
    EXPECT_EQ(events[6].from, "Op");
    ASSERT_EQ(p.users().size(), 1u);

    // Names build up until 366 publishes exactly them.
    p.onLine(":srv 353 Me = #Lob_37_0 :Me Gus");
    EXPECT_EQ(p.users().size(), 1u);
    p.onLine(":srv 366 Me #Lob_37_0 :End");
    EXPECT_EQ(p.users().size(), 2u);

    // Being kicked leaves the channel: chat refuses until the next join.
    p.onLine(":Op!x@y KICK #Lob_37_0 me :out");
    EXPECT_TRUE(p.channel().empty());
    EXPECT_FALSE(p.say("hi"));
    EXPECT_TRUE(p.join("Lob_37_2"));
}

TEST(LobbyProtocol, ListsAndRefusals) {
    LobbyProtocol p = loggedIn();
    EXPECT_TRUE(p.list(-99999));
    EXPECT_TRUE(p.list(37));
    EXPECT_EQ(p.takeOutgoing(), (std::vector<std::string>{"LIST -1 37", "LIST 37 37"}));

    GameInfo game;
    game.name = "g";
    std::array<std::uint8_t, kGameRecordSize> record;
    encodeGameRecord(record, game, 0);
    const std::string topic = encodeGameTopic(record.data(), record.size());
    // Type 37: games are kept, channel rows dropped.
    p.onLine(":srv 327 Me #Lob_37_0 3 10 0 :room");
    p.onLine(":srv 326 Me #A's_game 1 32 37 3 1 16909060 :" + topic);
    p.onLine(":srv 323 Me :End");
    p.onLine(":srv 323 Me :End"); // no list under way: nothing
    auto events = p.takeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, Kind::ListDone);
    EXPECT_TRUE(events[0].channels.empty());
    ASSERT_EQ(events[0].games.size(), 1u);
    EXPECT_EQ(events[0].games[0].endpoint.address, 0x01020304u);

    EXPECT_TRUE(p.list(-99999));
    p.onLine(":srv 321 Me Channel :Users Name");
    p.onLine(":srv 327 Me #Lob_37_0 3 -10 7:x :the topic");
    p.onLine(":srv 327 Me Lob_37_1 3 10 0 :no hash");
    p.onLine(":srv 327 Me # 3 10 0 :too short");
    p.onLine(":srv 327 Me &Lob_37_2 x 99999999999 0");
    p.onLine(":srv 323 Me :End");
    events = p.takeEvents();
    ASSERT_EQ(events.size(), 1u);
    ASSERT_EQ(events[0].channels.size(), 2u);
    EXPECT_EQ(events[0].channels[0].name, "Lob_37_0");
    EXPECT_EQ(events[0].channels[0].users, 3);
    EXPECT_EQ(events[0].channels[0].weight, -10);
    EXPECT_EQ(events[0].channels[0].extra, 7);
    EXPECT_EQ(events[0].channels[0].topic, "the topic");
    EXPECT_EQ(events[0].channels[1].users, 0);
    EXPECT_EQ(events[0].channels[1].weight, 0);

    EXPECT_TRUE(p.list(5));
    p.onLine(":srv 327 Me #Lob_37_0 3 10 0 :room");
    p.onLine(":srv 323 Me :End");
    EXPECT_TRUE(p.takeEvents()[0].channels.empty());

    // A refused join frees join at once; after our own JOIN only leaving does.
    EXPECT_TRUE(p.join("#Lob_37_0"));
    EXPECT_FALSE(p.join("Lob_37_1"));
    p.onLine(":srv 475 Me #Lob_37_0 :Cannot join channel (+k)");
    events = p.takeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, Kind::JoinRefused);
    EXPECT_EQ(events[0].text, "475");
    EXPECT_TRUE(p.join("Lob_37_1"));
    p.onLine(":me!u@h JOIN #Lob_37_1");
    EXPECT_EQ(p.channel(), "Lob_37_1");
    EXPECT_FALSE(p.join("Lob_37_2"));
    EXPECT_TRUE(p.part());
    EXPECT_TRUE(p.channel().empty());
    EXPECT_TRUE(p.users().empty());
    EXPECT_TRUE(p.join("Lob_37_2"));
}

// The forms of the standard chat servers, beside the lobby service's own.
TEST(LobbyProtocol, RepliesInTheFormsOfStandardServers) {
    // The message of the day written ":text" as well as ":- text".
    LobbyProtocol login("Me", "abcdefgh");
    login.onLine(":srv 375 Me :- srv Message of the day - ");
    login.onLine(":srv 372 Me :welcome");
    login.onLine(":srv 372 Me :- dashed");
    login.onLine(":srv 372 Me no colon at all");
    login.onLine(":srv 376 Me :End");
    auto events = login.takeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].text, "srv Message of the day - \r\nwelcome\r\ndashed\r\n");

    // PART, KICK and TOPIC with the channel as a trailing parameter.
    struct Case {
        const char* line;
        Kind kind;
        const char* nick;
    };
    const Case cases[] = {
        {":Bob!u@h PART :#Lob_37_0", Kind::Left, "Bob"},    {":Bob!u@h PART #Lob_37_0 :bye", Kind::Left, "Bob"},
        {":Me!u@h KICK :#Lob_37_0 Cy", Kind::Kicked, "Cy"}, {":Me!u@h TOPIC :#Lob_37_0", Kind::Topic, ""},
        {":Me!u@h PART :#Lob_37_0", Kind::Left, "Me"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        LobbyProtocol p = inChannel();
        p.onLine(c.line);
        events = p.takeEvents();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].kind, c.kind);
        EXPECT_EQ(events[0].nick, c.nick);
        if (c.kind == Kind::Left && std::string(c.nick) != "Me") {
            EXPECT_EQ(p.findUser(c.nick), nullptr);
        }
        if (std::string(c.nick) == "Me") {
            EXPECT_TRUE(p.channel().empty());
        }
    }

    // A game's topic keeps its control bytes on the event, for decoding.
    LobbyProtocol p = inChannel();
    GameInfo game;
    game.name = "g";
    std::array<std::uint8_t, kGameRecordSize> record;
    encodeGameRecord(record, game, 0);
    const std::string topic = encodeGameTopic(record.data(), record.size());
    ASSERT_NE(topic.find_first_of("\x01\x03"), std::string::npos);
    p.onLine(":Bob!u@h TOPIC #Lob_37_0 :" + topic);
    events = p.takeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].text, topic);
    EXPECT_TRUE(decodeGameTopic(events[0].text).has_value());
}

// A list the server refuses ends with its words; other error replies leave it.
TEST(LobbyProtocol, ARefusedListEndsWithTheServersText) {
    struct Case {
        std::int32_t type;
        const char* reply;
        const char* text; // "" when the list goes on
    };
    const Case cases[] = {
        {-99999, ":srv 402 Me 37 :No such server", "No such server"},
        {37, ":srv 402 Me 37 :No such server", "No such server"},
        {5, ":srv 416 Me LIST :Output too large", "Output too large"},
        {-99999, ":srv 481 Me -1 37", ":srv 481 Me -1 37"},
        {-99999, ":srv 401 Me Bob :No such nick", ""},
        {-99999, ":srv 437 Me Lob_37_9 :unavailable", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        LobbyProtocol p = loggedIn();
        ASSERT_TRUE(p.list(c.type));
        p.onLine(c.reply);
        const auto events = p.takeEvents();
        if (!*c.text) {
            EXPECT_TRUE(events.empty());
            EXPECT_TRUE(p.listing());
            continue;
        }
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].kind, Kind::ListDone);
        EXPECT_EQ(events[0].text, c.text);
        EXPECT_FALSE(p.listing());
        // The next list can be asked for at once.
        EXPECT_TRUE(p.list(c.type));
        EXPECT_TRUE(p.listing());
    }
    // A list that ends normally carries no text; ending a finished list does nothing.
    LobbyProtocol p = loggedIn();
    const std::uint32_t serial = p.listSerial();
    ASSERT_TRUE(p.list(-99999));
    EXPECT_EQ(p.listSerial(), serial + 1);
    p.onLine(":srv 323 Me :End");
    p.endList("late");
    const auto events = p.takeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(events[0].text.empty());
}

TEST(LobbyProtocol, CommandsQueueTheirLines) {
    LobbyProtocol before("Me", "abcdefgh");
    EXPECT_FALSE(before.list(37)); // not logged in
    EXPECT_FALSE(before.whisper({"Bob"}, "hi"));

    LobbyProtocol p = inChannel();
    EXPECT_TRUE(p.names());
    EXPECT_TRUE(p.say("hello"));
    EXPECT_TRUE(p.sayAction(" waves"));
    EXPECT_TRUE(p.whisper({"Bob", "Cy"}, "psst"));
    EXPECT_TRUE(p.whisperAction({"Bob"}, "nods"));
    EXPECT_FALSE(p.whisper({}, "nobody"));
    EXPECT_EQ(p.takeOutgoing(), (std::vector<std::string>{
                                    "NAMES #Lob_37_0",
                                    "PRIVMSG #Lob_37_0 :hello",
                                    "PRIVMSG #Lob_37_0 :\x01"
                                    "ACTION waves\x01",
                                    "PRIVMSG Bob,Cy :psst",
                                    "PRIVMSG Bob :\x01"
                                    "ACTIONnods\x01",
                                }));
    EXPECT_TRUE(p.part());
    EXPECT_EQ(p.takeOutgoing(), std::vector<std::string>{"PART #Lob_37_0"});
    EXPECT_TRUE(p.join("Lob_37_5"));
    EXPECT_EQ(p.takeOutgoing(), std::vector<std::string>{"JOIN #Lob_37_5 fenwuda4"});
}

TEST(LobbyProtocol, CommandsRefuseWhatWouldBreakTheLine) {
    LobbyProtocol p = inChannel();
    const std::string longText(510, 'x');
    EXPECT_FALSE(p.say("hi\r\nQUIT"));
    EXPECT_FALSE(p.say(std::string("a\0b", 3)));
    EXPECT_FALSE(p.say("line\nJOIN #x"));
    EXPECT_FALSE(p.sayAction("x\r"));
    EXPECT_FALSE(p.say(longText));
    EXPECT_FALSE(p.whisper({"Bob Cy"}, "hi"));
    EXPECT_FALSE(p.whisper({"Bob,Cy"}, "hi"));
    EXPECT_FALSE(p.whisper({"Bob", ""}, "hi"));
    EXPECT_FALSE(p.whisper({"Bob\r\nQUIT"}, "hi"));
    EXPECT_FALSE(p.whisperAction({"Bob"}, "x\ny"));
    EXPECT_TRUE(p.outgoing().empty());
    EXPECT_TRUE(p.part());
    p.takeOutgoing();
    EXPECT_FALSE(p.join("Lob 37"));
    EXPECT_FALSE(p.join("Lob\r\nQUIT"));
    EXPECT_FALSE(p.joining());
    EXPECT_TRUE(p.outgoing().empty());
    // What the menus send: the text through the chat codec, which cannot hold a line end.
    EXPECT_TRUE(p.join("Lob_37_0"));
    p.onLine(":Me!u@h JOIN :#Lob_37_0");
    p.takeOutgoing();
    EXPECT_TRUE(p.say(encodeChatText(u"hi\r\nQUIT")));
    EXPECT_EQ(p.takeOutgoing(), std::vector<std::string>{"PRIVMSG #Lob_37_0 :hi  QUIT"});
    // A PING echo loses its line breaks.
    p.onLine(std::string("PING :a\rb\0c", 11));
    EXPECT_EQ(p.takeOutgoing(), std::vector<std::string>{"PONG :abc"});
}

TEST(LobbyProtocol, LoginThatCannotBeSentFailsAtOnce) {
    struct Case {
        std::string nick;
        std::string password;
    };
    const Case cases[] = {{"Me\r\nQUIT", "abcdefgh"}, {"Me Too", "abcdefgh"},       {"", "abcdefgh"}, {"Me", "ab cd"},
                          {"Me", "ab\ncd"},           {"Me", std::string("a\0", 2)}};
    for (const Case& c : cases) {
        LobbyProtocol p(c.nick, c.password);
        EXPECT_EQ(p.state(), LobbyProtocol::State::Failed) << c.nick;
        EXPECT_TRUE(p.outgoing().empty());
        EXPECT_EQ(p.error().find(c.password), std::string::npos);
    }
}

TEST(LobbyProtocol, ServerFloodsStayInsideTheBounds) {
    // An endless line.
    {
        LobbyProtocol p = loggedIn();
        const std::string chunk(4096, 'x');
        for (int i = 0; i < 3 && p.state() != LobbyProtocol::State::Failed; ++i)
            p.receive(chunk);
        EXPECT_EQ(p.state(), LobbyProtocol::State::Failed);
        EXPECT_EQ(p.error(), "the server sent a line longer than 8192 bytes");
        EXPECT_EQ(p.bufferedBytes(), 0u);
    }
    // A line of exactly the bound is read.
    {
        LobbyProtocol p = loggedIn();
        p.receive("PING :" + std::string(kMaxServerLine - 6, 'y') + "\r\n");
        EXPECT_EQ(p.state(), LobbyProtocol::State::LoggedIn);
    }
    // A million names.
    {
        LobbyProtocol p = inChannel();
        std::string line = ":srv 353 Me = #Lob_37_0 :";
        for (int i = 0; i < 1000; ++i)
            line += "n" + std::to_string(i) + " ";
        for (int i = 0; i < 1000; ++i)
            p.onLine(line);
        EXPECT_EQ(p.pendingUserCount(), kMaxUsers);
        p.onLine(":srv 366 Me #Lob_37_0 :End");
        EXPECT_EQ(p.users().size(), kMaxUsers);
        for (int i = 0; i < 10000; ++i)
            p.onLine(":j" + std::to_string(i) + "!u@h JOIN #Lob_37_0");
        EXPECT_LE(p.users().size(), kMaxUsers);
        EXPECT_LE(p.waitingEvents(), kMaxEvents);
        // Repeated full lists: only the newest waits.
        p.takeEvents();
        for (int i = 0; i < 50; ++i) {
            p.onLine(line);
            p.onLine(":srv 366 Me #Lob_37_0 :End");
        }
        const auto events = p.takeEvents();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].users.size(), 1000u);
    }
    // An endless message of the day.
    {
        LobbyProtocol p("Me", "abcdefgh");
        const std::string line = ":srv 372 Me :- " + std::string(1000, 'm') + "\r\n";
        for (int i = 0; i < 200; ++i)
            p.receive(line);
        EXPECT_LE(p.motdSize(), kMaxMotd);
        EXPECT_GT(p.motdSize(), kMaxMotd - 1100);
    }
    // Chat past the bound is dropped; the answers to our own requests are not.
    {
        LobbyProtocol p = inChannel();
        for (std::size_t i = 0; i < kMaxEvents + 10; ++i)
            p.onLine(":Bob!u@h PRIVMSG #Lob_37_0 :spam");
        EXPECT_EQ(p.waitingEvents(), kMaxEvents);
        EXPECT_TRUE(p.list(37));
        p.onLine(":srv 323 Me :End");
        const auto events = p.takeEvents();
        ASSERT_EQ(events.size(), kMaxEvents + 1);
        EXPECT_EQ(events.back().kind, Kind::ListDone);
    }
}

} // namespace
} // namespace qor::lobby
