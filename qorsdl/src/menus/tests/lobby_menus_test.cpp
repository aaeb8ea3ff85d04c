// The online login, the menus' lobby connection and the lobby chat, over a
// lobby server on the loopback address: what is sent, what is shown, what
// is kept of the password, and the bounds of the chat's lists.

#include "qorsdl/src/menus/tests/menus_fixture.h"

#include "qorsdl/src/browser/browser_screen.h"
#include "qorsdl/src/draw/font.h"
#include "qorsdl/src/draw/tests/software_target.h"
#include "qorsdl/src/gui/controls.h"

#include "qor/lobby/password_scramble.h"
#include "qor/lobby/tests/chat_server_process.h"
#include "qor/lobby/tests/fake_lobby_server.h"
#include "qor/strings/text_conversion.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace qorsdl {
namespace {

using qor::lobby::LobbyEvent;
using qor::lobby::testing::FakeLobbyServer;
using qor::lobby::testing::within;
using test::MenusFixture;
using State = Menus::State;
using Kind = LobbyEvent::Kind;

std::string scrambled(std::string_view password) {
    return qor::lobby::scramblePassword(reinterpret_cast<const std::uint8_t*>(password.data()), password.size());
}

struct LobbyFixture : MenusFixture {
    LobbyFixture() {
        menus->lobbySettings = server.settings();
        menus->openMainMenu(clock);
        settle();
        click(112);
        settle();
        click(411);
        settle();
    }
    // One menu frame with the server's round.
    void frame(std::uint64_t step = 33) {
        server.pump();
        clock += step;
        menus->update(clock);
    }
    template <class Done>
    bool frameUntil(Done&& done) {
        return within([&] {
            frame();
            return done();
        });
    }
    void type(std::uint32_t id, std::u16string text) { menus->screen->find(id)->entryText = std::move(text); }
    std::string dialogMessage() const {
        const gui::Window* m = menus->dialogWindow ? menus->dialogWindow->find(4004) : nullptr;
        return m ? m->text : "<no dialog>";
    }
    std::vector<std::string> chatLines() const {
        std::vector<std::string> lines;
        if (menus->screen && menus->screen->id == 1900)
            for (const gui::ListRow& r : menus->screen->find(1907)->rows)
                lines.push_back(r.text);
        return lines;
    }
    bool hasLine(const std::string& text) const {
        const auto lines = chatLines();
        return std::find(lines.begin(), lines.end(), text) != lines.end();
    }
    std::vector<std::string>& sent() { return server.peer(0).lines; }
    bool sentLine(const std::string& line) {
        return !server.peers().empty() && std::find(sent().begin(), sent().end(), line) != sent().end();
    }
    // Logs in as Ann and waits for the chat screen to stand.
    void logIn() {
        type(1701, u"  Ann  ");
        type(1702, u"secret");
        click(1706);
        ASSERT_TRUE(
            frameUntil([&] { return !menus->stateStack.empty() && menus->stateStack.back() == State::LobbyChat; }));
        settle();
        ASSERT_TRUE(frameUntil([&] { return sentLine("LIST -1 37"); }));
    }
    // The channel list answer, then the join of the picked channel echoed.
    void listChannels(const std::string& rows) {
        server.send(0, rows + ":lobby.test 323 Ann :End of /LIST\r\n");
        ASSERT_TRUE(frameUntil([&] { return !menus->roster.rooms().empty(); }));
    }

    FakeLobbyServer server;
};

// The login screen's help names where a registered name gets its game
// password only when the service's settings give both addresses.
TEST(LobbyLogin, TheHelpNamesTheServicesAddressesWhenBothAreSet) {
    const std::string plain =
        "Log in with your ZIRV account. A new name becomes your account with the password "
        "you type. Skip Login plays without one.";
    struct Case {
        const char* site;
        const char* page;
        std::string help;
    };
    for (const Case& c : {Case{"", "", plain}, Case{"lobby.example", "", plain}, Case{"", "lobby.example/pw", plain},
                          Case{"lobby.example", "lobby.example/pw",
                               "Log in with your ZIRV account. A new name becomes your account with the password "
                               "you type; for a name registered at lobby.example, use the game password from "
                               "lobby.example/pw. Skip Login plays without one."}}) {
        qor::lobby::LobbySettings lobby;
        lobby.webSite = c.site;
        lobby.passwordPage = c.page;
        EXPECT_EQ(loginHelpText(lobby), c.help) << c.site << " " << c.page;
    }
    LobbyFixture f;
    ASSERT_EQ(f.menus->screen->id, 1700u);
    EXPECT_TRUE(f.menus->screen->onDraw); // the strip is drawn with the screen
}

TEST(LobbyLogin, RefusedBeforeConnecting) {
    struct Case {
        std::u16string name, password;
        const char* key;
    };
    const Case cases[] = {
        {u"", u"pw", "Zubreg.c:ErrNoNick"},
        {u"   ", u"pw", "Zubreg.c:ErrNoNick"},
        {u"1Ann", u"pw", "Zubreg.c:ErrNickFirstLetter"},
        {u" _Ann", u"pw", "Zubreg.c:ErrNickFirstLetter"},
        {u"Ann", u"", "Zubreg.c:ErrPasswordLength"},
    };
    for (const Case& c : cases) {
        LobbyFixture f;
        ASSERT_EQ(f.menus->screen->id, 1700u);
        f.type(1701, c.name);
        f.type(1702, c.password);
        f.click(1706);
        EXPECT_EQ(f.dialogMessage(), f.menus->text(c.key)) << c.key;
        EXPECT_FALSE(f.menus->lobby) << c.key;
        for (int i = 0; i < 10; ++i)
            f.frame();
        EXPECT_TRUE(f.server.peers().empty()) << c.key;
        EXPECT_EQ(qor::strings::toUtf8(f.menus->screen->find(1701)->entryText), qor::strings::toUtf8(c.name));
    }
}

TEST(LobbyLogin, AnEmptyStoreListsBlankRowsWithTheFirstSelected) {
    LobbyFixture f;
    const gui::Window* list = f.menus->screen->find(1708);
    ASSERT_EQ(list->rows.size(), 128u);
    EXPECT_TRUE(std::all_of(list->rows.begin(), list->rows.end(), [](const gui::ListRow& r) { return r.text == " "; }));
    EXPECT_EQ(list->selectedRow, 0);
    EXPECT_EQ(f.menus->storedLogins.size(), Menus::kStoredLogins);
}

TEST(LobbyLogin, SignsInTrimmedAndKeepsOnlyTheScrambledPassword) {
    LobbyFixture f;
    f.logIn();
    const std::vector<std::string>& lines = f.sent();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "NICK Ann"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "apgar " + scrambled("secret") + " 0"), lines.end());
    EXPECT_TRUE(f.logged("ZIRV: logged in as Ann"));
    ASSERT_TRUE(f.menus->savedLogin);
    EXPECT_EQ(f.menus->savedLogin->account, "Ann");
    EXPECT_EQ(f.menus->savedLogin->scrambledPassword, scrambled("secret"));
    EXPECT_TRUE(f.menus->viaLobby);
    EXPECT_FALSE(f.menus->finderLobbyOff);
    // The ticked store has nowhere to go: said once, nothing kept.
    for (const std::string& line : f.logs) {
        EXPECT_EQ(line.find("secret"), std::string::npos) << line;
        EXPECT_EQ(line.find(scrambled("secret")), std::string::npos) << line;
    }
    EXPECT_EQ(f.stack(), (std::vector<int>{100, 400, 1700, 1900}));

    // Logging off with the back button drops the scrambled password.
    f.menus->closeDialog();
    f.click(1906);
    ASSERT_TRUE(f.frameUntil([&] { return f.sentLine("QUIT"); }));
    EXPECT_FALSE(f.menus->savedLogin);
    EXPECT_TRUE(f.menus->loginPassword.empty());
    ASSERT_TRUE(f.frameUntil([&] { return !f.menus->lobby; }));
    f.settle();
    EXPECT_EQ(f.stack(), (std::vector<int>{100, 400, 1700}));
}

// A login with the keep box ticked is offered to the login store, which keeps
// none: the refusal is logged and the list stays as it was.
TEST(LobbyLogin, AKeptLoginTheStoreRefusesIsLoggedAndLeavesTheListAsItWas) {
    LobbyFixture f;
    f.menus->screen->find(1703)->state |= gui::kPressed;
    f.logIn();
    EXPECT_TRUE(f.logged("ZIRV: couldn't save the login"));
    ASSERT_EQ(f.menus->storedLogins.size(), Menus::kStoredLogins);
    EXPECT_TRUE(
        std::all_of(f.menus->storedLogins.begin(), f.menus->storedLogins.end(),
                    [](const Menus::StoredLogin& l) { return l.account.empty() && l.scrambledPassword.empty(); }));
    for (const std::string& line : f.logs)
        EXPECT_EQ(line.find(scrambled("secret")), std::string::npos) << line;
}

TEST(LobbyLogin, AStoredLoginIsSentAsStoredAndAnEditedOneScrambled) {
    struct Case {
        std::u16string name, password;
        std::string sent;
    };
    const Case cases[] = {
        {u"Ann", u"WaIMMsbf", "WaIMMsbf"}, // as the stored login filled the boxes
        {u"Ann", u"other", scrambled("other")},
        {u"Bob", u"WaIMMsbf", scrambled("WaIMMsbf")},
    };
    for (const Case& c : cases) {
        LobbyFixture f;
        f.menus->storedLogins[2] = {"Ann", "WaIMMsbf"};
        f.menus->selectLogin(2);
        EXPECT_EQ(qor::strings::toUtf8(f.menus->screen->find(1701)->entryText), "Ann");
        EXPECT_TRUE(f.menus->screen->find(1703)->state & gui::kPressed);
        f.type(1701, c.name);
        f.type(1702, c.password);
        f.click(1706);
        ASSERT_TRUE(f.frameUntil([&] { return f.sentLine("apgar " + c.sent + " 0"); })) << c.sent;
    }
}

TEST(LobbyLogin, FailuresNameTheirCause) {
    struct Case {
        const char* what;
        std::string reply; // empty: the server stays silent until the time-out
        const char* key;
        std::string shown;
    };
    const Case cases[] = {
        {"name in use", ":lobby.test 433 * Ann :Nickname is already in use\r\n", "Zub.c:NickInUse", ""},
        {"time-out", "", "Zub.c:Connectionerror", ""},
        {"refusal with a sentence", ":lobby.test 465 * Ann :You are banned\r\n", nullptr, "You are banned"},
    };
    for (const Case& c : cases) {
        LobbyFixture f;
        f.server.greet = false;
        f.type(1701, u"Ann");
        f.type(1702, u"secret");
        f.click(1706);
        ASSERT_TRUE(f.frameUntil([&] { return f.sentLine("USER UserName HostName lobby.test :RealName"); })) << c.what;
        if (c.reply.empty())
            f.frame(qor::lobby::LobbyClient::kLoginTimeoutMs + 1);
        else
            f.server.send(0, c.reply);
        ASSERT_TRUE(f.frameUntil([&] { return !f.menus->loginPending; })) << c.what;
        EXPECT_FALSE(f.menus->lobby) << c.what;
        EXPECT_EQ(f.dialogMessage(), c.key ? f.menus->text(c.key) : c.shown) << c.what;
        EXPECT_TRUE(f.logged("ZIRV login as Ann failed: ")) << c.what;
        EXPECT_FALSE(f.menus->savedLogin) << c.what;
        EXPECT_EQ(f.menus->screen->id, 1700u) << c.what;
        EXPECT_EQ(qor::strings::toUtf8(f.menus->screen->find(1702)->entryText), "secret") << c.what;
    }
}

TEST(LobbyLogin, CancellingTheConnectingBoxDropsTheConnection) {
    for (const bool escape : {false, true}) {
        LobbyFixture f;
        f.type(1701, u"Ann");
        f.type(1702, u"secret");
        f.click(1706);
        ASSERT_TRUE(f.menus->lobby);
        if (escape)
            f.key(SDLK_ESCAPE);
        else
            f.click(4002);
        for (int i = 0; i < 20; ++i)
            f.frame();
        EXPECT_FALSE(f.menus->lobby) << escape;
        EXPECT_FALSE(f.menus->loginPending) << escape;
        EXPECT_FALSE(f.menus->savedLogin) << escape;
        EXPECT_EQ(f.stack(), (std::vector<int>{100, 400, 1700})) << escape;
    }
}

TEST(LobbyLogin, SkipLoginEmptiesTheAccount) {
    LobbyFixture f;
    f.menus->savedLogin = Menus::StoredLogin{"Ann", "scrambled"};
    f.menus->lobbyAccount = "Ann";
    f.click(1705);
    f.settle();
    EXPECT_TRUE(f.menus->loginSkipped);
    EXPECT_FALSE(f.menus->savedLogin);
    EXPECT_TRUE(f.menus->lobbyAccount.empty());
    EXPECT_FALSE(f.menus->viaLobby);
    EXPECT_EQ(f.stack(), (std::vector<int>{100, 400, 1700, 10000}));
    EXPECT_TRUE(f.server.peers().empty());
}

TEST(LobbyChat, PicksAChannelChatsAndShowsWhatHappens) {
    LobbyFixture f;
    f.server.answer = false;
    f.logIn();
    // 30, 20 and 10 users: the first with at most 24 is joined.
    f.listChannels(
        ":lobby.test 327 Ann #Lob_37_0 30 5 0 :a\r\n:lobby.test 327 Ann #Lob_37_1 20 4 0 :b\r\n"
        ":lobby.test 327 Ann #Lob_37_2 10 3 0 :c\r\n");
    ASSERT_TRUE(f.frameUntil([&] { return f.sentLine("JOIN #Lob_37_1 fenwuda4"); }));
    f.server.send(0, ":Ann!u@h JOIN :#Lob_37_1\r\n:Zed!u@h JOIN :#Lob_37_1\r\n");
    ASSERT_TRUE(f.frameUntil([&] { return f.menus->roster.users().size() == 2; }));
    const std::string channel = f.menus->channelName(f.menus->roster.selected());
    EXPECT_EQ(f.menus->roster.rooms()[static_cast<std::size_t>(f.menus->roster.selected())].name, "Lob_37_1");
    EXPECT_EQ(f.menus->roster.rooms()[static_cast<std::size_t>(f.menus->roster.selected())].users, 22);
    EXPECT_FALSE(f.menus->dialogWindow);

    // A line to the channel, then one to a marked user alone.
    f.type(1910, u"hello");
    f.menus->screen->find(1910)->notify(gui::kReturnPressed);
    EXPECT_TRUE(f.menus->screen->find(1910)->entryText.empty());
    EXPECT_TRUE(f.hasLine("<Ann> hello"));
    gui::Window* users = f.menus->screen->find(1909);
    const auto zed =
        std::find_if(users->rows.begin(), users->rows.end(), [](const gui::ListRow& r) { return r.text == " Zed"; });
    ASSERT_NE(zed, users->rows.end());
    users->selectedRow = static_cast<int>(zed - users->rows.begin());
    users->notify(gui::kClick);
    f.type(1910, u"psst");
    f.menus->screen->find(1910)->notify(gui::kReturnPressed);
    f.type(1910, u"\rQUIT");
    f.menus->screen->find(1910)->notify(gui::kReturnPressed);
    ASSERT_TRUE(f.frameUntil([&] { return f.sentLine("PRIVMSG Zed :psst"); }));
    EXPECT_TRUE(f.sentLine("PRIVMSG #Lob_37_1 :hello"));
    EXPECT_FALSE(f.sentLine("PRIVMSG #Lob_37_1 :psst"));

    // Private lines, a kick and a refused join as the server sends them.
    f.server.send(0,
                  ":Zed!u@h PRIVMSG Ann :back at you\r\n:Op!u@h KICK #Lob_37_1 Zed :bye\r\n"
                  ":lobby.test 475 Ann #Lob_37_9 :Cannot join channel (+k)\r\n");
    ASSERT_TRUE(f.frameUntil([&] { return f.menus->roster.users().size() == 1; }));
    ASSERT_TRUE(f.frameUntil([&] { return f.hasLine(f.menus->text("zubstate.c:badpassword")); }));
    {
        const std::string a[] = {"Zed", "back at you"};
        EXPECT_TRUE(f.hasLine(f.menus->formatText("ZubChat.c:Privatemessage", a, 2)));
        const std::string k[] = {"Op", "Zed"};
        EXPECT_TRUE(f.hasLine(f.menus->formatText("ZubChat.c:Kicked", k, 2)));
    }
    EXPECT_EQ(users->rows.size(), 1u);

    // A lost link returns to the login with its notice.
    f.server.close(0);
    ASSERT_TRUE(f.frameUntil([&] { return f.logged("ZUB: "); }));
    f.settle();
    EXPECT_EQ(f.stack(), (std::vector<int>{100, 400, 1700}));
    EXPECT_EQ(f.dialogMessage(), f.menus->text("Zublogin.c:Discon"));
}

// The chat list follows its newest line: drawn from its top row, the rows
// as the list draws them (each as high as the file's row height, taller
// than the small font's line) end inside the list with the newest, and one
// more row above would not fit.
TEST(LobbyChat, TheNewestLineIsInViewWhateverTheListsRowHeight) {
    LobbyFixture f;
    f.logIn();
    gui::Window* list = f.menus->screen->find(1907);
    ASSERT_NE(list, nullptr);
    // As a window file that names the small font has it: the file's row
    // height of 14 over the font's 10.
    list->largeFont = false;
    ASSERT_GT(gui::listRowHeight(*list), gui::kSmallLineHeight);
    for (int i = 0; i < 40; ++i)
        f.menus->addChatLine("line " + std::to_string(i), 6);
    const int title = list->text.empty() ? 0 : (list->largeFont ? gui::kLargeLineHeight : gui::kSmallLineHeight) + 1;
    const std::int64_t room = list->height - title + 1;
    const auto drawn = [&](const gui::ListRow& row) {
        return (row.height > 0 ? row.height : gui::listRowHeight(*list)) + 1;
    };
    ASSERT_GT(list->topRow, 0);
    std::int64_t used = 0;
    for (std::size_t i = static_cast<std::size_t>(list->topRow); i < list->rows.size(); ++i)
        used += drawn(list->rows[i]);
    EXPECT_LE(used, room);
    EXPECT_GT(used + drawn(list->rows[static_cast<std::size_t>(list->topRow) - 1]), room);
    EXPECT_EQ(list->rows.back().text, "line 39");
}

// A join waits for the lobby to go, whether it logs off or its link is
// lost, and then runs in that same frame; a lost link tells nothing then.
TEST(LobbyChat, AJoinWaitsForTheLogOffOrTheLostLink) {
    for (const bool lost : {false, true}) {
        LobbyFixture f;
        f.server.answer = false;
        f.logIn();
        f.menus->closeDialog();
        f.menus->joinAddress = "127.0.0.1:18590";
        qor::client::PlayerProfile p = Menus::defaultProfile();
        p.name = "Joiner";
        if (lost) {
            // The link goes while the join waits for it.
            f.menus->pendingJoin = p;
            f.server.close(0);
        } else {
            f.menus->joinWithProfile(p);
            ASSERT_TRUE(f.frameUntil([&] { return f.sentLine("QUIT"); }));
            EXPECT_TRUE(f.joins.empty());
            f.server.close(0);
        }
        ASSERT_TRUE(f.frameUntil([&] { return !f.menus->lobby; })) << lost;
        EXPECT_FALSE(f.menus->pendingJoin) << lost;
        ASSERT_EQ(f.joins.size(), 1u) << lost;
        EXPECT_EQ(f.joins[0].first, "127.0.0.1:18590");
        EXPECT_EQ(f.joins[0].second.name, "Joiner");
        f.settle();
        EXPECT_NE(f.dialogMessage(), f.menus->text("Zublogin.c:Discon")) << lost;
    }
}

// The chat screen as it stands after a login, fed events straight.
struct ChatScreen : MenusFixture {
    ChatScreen() {
        menus->savedLogin = Menus::StoredLogin{"Ann", "x"};
        menus->stateStack = {State::MainMenu, State::Multiplayer, State::Login};
        menus->enter(State::LobbyChat);
        menus->closeDialog();
    }
    void list(const std::vector<int>& users) {
        LobbyEvent e;
        e.kind = Kind::ListDone;
        for (std::size_t i = 0; i < users.size(); ++i)
            e.channels.push_back({"Lob_37_" + std::to_string(i), 0, users[i], 0, 0, ""});
        menus->onLobbyEvent(e);
    }
    std::string lastLine() const {
        const auto& rows = menus->screen->find(1907)->rows;
        return rows.empty() ? "" : rows.back().text;
    }
};

TEST(LobbyChat, TheChannelPickAndItsSeed) {
    struct Case {
        std::vector<int> users;
        int picked;
    };
    // With every channel above 24 users the seed decides: 4660 once stepped,
    // its high half modulo the count.
    const std::uint32_t seed = 4660u * 1103515245u + 12345u;
    const Case cases[] = {
        {{30, 20, 10}, 1},
        {{24, 5}, 0},
        {{30, 40, 50}, static_cast<int>((seed >> 16) % 3)},
        {{}, -1},
    };
    for (const Case& c : cases) {
        ChatScreen f;
        f.list(c.users);
        EXPECT_EQ(f.menus->channelSeed, seed);
        EXPECT_EQ(f.menus->roster.selected(), c.picked);
        EXPECT_EQ(f.menus->screen->find(1908)->rows.size(), c.users.size());
        // A later list keeps the channel it is in and joins nothing.
        f.list(c.users);
        EXPECT_EQ(f.menus->roster.selected(), c.picked);
    }
}

TEST(LobbyChat, ChannelNamesAndErrorReplies) {
    ChatScreen f;
    LobbyEvent e;
    e.kind = Kind::ListDone;
    for (const char* name : {"Lob_37_0", "Lob_37_106", "Other", "Lob_38_1"})
        e.channels.push_back({name, 0, 30, 0, 0, ""});
    f.menus->onLobbyEvent(e);
    ASSERT_EQ(f.menus->roster.rooms().size(), 2u); // only the lobby's rooms
    EXPECT_EQ(f.menus->channelName(0), f.menus->text("ZubChat.c:Qor_Lobby_1"));
    const qor::lobby::LobbyRoom& second = f.menus->roster.rooms()[1];
    EXPECT_EQ(f.menus->channelName(1),
              f.menus->text("ZubChat.c:Qor_Lobby_" + std::to_string(second.room)) + " " + std::to_string(second.group));
    EXPECT_EQ(f.menus->channelName(2), "");

    const std::pair<const char*, const char*> codes[] = {
        {"471", "zubstate.c:channelfull"},   {"403", "zubstate.c:channeldoesnotexist"},
        {"475", "zubstate.c:badpassword"},   {"474", "zubstate.c:bannedfromchannel"},
        {"4750", "zubstate.c:unknownerror"}, {"999", "zubstate.c:unknownerror"}};
    for (const auto& [code, key] : codes) {
        LobbyEvent refused;
        refused.kind = Kind::JoinRefused;
        refused.text = code;
        f.menus->onLobbyEvent(refused);
        EXPECT_EQ(f.lastLine(), f.menus->text(key)) << code;
    }
    // Nothing but a server text reaches a chat that is not on top.
    f.menus->stateStack.push_back(State::GameList);
    LobbyEvent topic;
    topic.kind = Kind::Topic;
    topic.text = "late";
    f.menus->onLobbyEvent(topic);
    EXPECT_NE(f.lastLine(), "late");
    LobbyEvent motd;
    motd.kind = Kind::LoggedIn;
    motd.text = "hello\r\nworld";
    f.menus->onLobbyEvent(motd);
    EXPECT_EQ(f.menus->serverText, "hello\r\nworld");
}

TEST(LobbyChat, AUserWhoLeavesOrIsKickedLeavesTheListsAndTellsOfIt) {
    // Ann alone in the first channel, or with Zed; one of them goes. When Ann
    // goes, the channel she was the last in goes from the list, and the
    // line that she left still names it.
    struct Case {
        Kind kind;
        bool self;
        const char* key;
    };
    const Case cases[] = {
        {Kind::Left, false, nullptr},
        {Kind::Kicked, false, "ZubChat.c:Kicked"},
        {Kind::Left, true, "ZubChat.c:Left"},
        {Kind::Kicked, true, "ZubChat.c:YouWereKicked"},
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.kind == Kind::Left ? "left" : "kicked") + (c.self ? " self" : "");
        ChatScreen f;
        f.list({0, 7});
        ASSERT_EQ(f.menus->roster.selected(), 0) << what;
        const std::string channel = f.menus->channelName(0);
        LobbyEvent joined;
        joined.kind = Kind::Joined;
        joined.channel = "Lob_37_0";
        joined.nick = "Ann";
        joined.flags = qor::lobby::kUserSelf;
        f.menus->onLobbyEvent(joined);
        if (!c.self) {
            joined.nick = "Zed";
            joined.flags = 0;
            f.menus->onLobbyEvent(joined);
        }
        const std::string before = f.lastLine();
        LobbyEvent gone;
        gone.kind = c.kind;
        gone.channel = "Lob_37_0";
        gone.nick = c.self ? "Ann" : "Zed";
        gone.flags = c.self ? qor::lobby::kUserSelf : 0;
        gone.from = "Op";
        f.menus->onLobbyEvent(gone);

        const std::string key = c.key ? c.key : "";
        std::vector<std::string> args;
        if (key == "ZubChat.c:Left")
            args = {channel};
        else if (key == "ZubChat.c:YouWereKicked")
            args = {"Op"};
        else
            args = {"Op", "Zed"};
        const std::string shown = c.key ? f.menus->formatText(c.key, args.data(), args.size()) : before;
        ASSERT_FALSE(shown.empty()) << what;
        EXPECT_EQ(f.lastLine(), shown) << what;
        const std::vector<gui::ListRow>& channels = f.menus->screen->find(1908)->rows;
        const std::vector<gui::ListRow>& users = f.menus->screen->find(1909)->rows;
        const std::string title = f.menus->screen->find(1916)->text;
        if (c.self) {
            // The channel emptied: only the other one is listed, none is chosen.
            EXPECT_EQ(f.menus->roster.selected(), -1) << what;
            ASSERT_EQ(channels.size(), 1u) << what;
            EXPECT_EQ(channels[0].text, f.menus->channelName(0) + "\t7") << what;
            EXPECT_TRUE(users.empty()) << what;
            EXPECT_TRUE(f.menus->roster.users().empty()) << what;
            const std::string me[] = {f.menus->me()};
            EXPECT_EQ(title, f.menus->formatText("ZubChat.c:NoChannel", me, 1)) << what;
        } else {
            EXPECT_EQ(f.menus->roster.selected(), 0) << what;
            ASSERT_EQ(channels.size(), 2u) << what;
            EXPECT_EQ(channels[0].text, channel + "\t1") << what;
            ASSERT_EQ(users.size(), 1u) << what;
            EXPECT_EQ(f.menus->roster.users()[0].name, "Ann") << what;
            const std::string shownTitle[] = {f.menus->me(), channel};
            EXPECT_EQ(title, f.menus->formatText("ZubChat.c:messageTitle", shownTitle, 2)) << what;
        }
    }
}

TEST(LobbyChat, RandomEventsKeepTheListsBounded) {
    MenusFixture f;
    f.menus->savedLogin = Menus::StoredLogin{"Ann", "x"};
    f.menus->stateStack = {State::MainMenu, State::Multiplayer, State::Login};
    f.menus->enter(State::LobbyChat);
    f.menus->closeDialog();
    std::mt19937 random(7);
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    for (int i = 0; i < 6000; ++i) {
        LobbyEvent e;
        e.kind = static_cast<Kind>(pick(12));
        e.nick = "u" + std::to_string(pick(3000));
        e.flags = pick(8) == 0 ? 0x8000 : pick(8);
        e.text = std::string(static_cast<std::size_t>(pick(300)), static_cast<char>('a' + pick(26)));
        e.channel = "Lob_37_" + std::to_string(pick(200));
        if (e.kind == Kind::ListDone)
            for (int c = pick(300); c > 0; --c)
                e.channels.push_back({"Lob_37_" + std::to_string(pick(400)), 0, pick(40), pick(9), 0, ""});
        if (e.kind == Kind::Names)
            for (int u = pick(3000); u > 0; --u)
                e.users.push_back({"n" + std::to_string(u), pick(2)});
        f.menus->onLobbyEvent(e);
        f.menus->closeDialog();
        gui::Window* screen = f.menus->screen;
        ASSERT_LE(screen->find(1907)->rows.size(), Menus::kMaxChatLines);
        ASSERT_LE(f.menus->roster.users().size(), Menus::kMaxChannelUsers);
        ASSERT_LE(f.menus->roster.rooms().size(), Menus::kMaxChannels);
        ASSERT_EQ(screen->find(1909)->rows.size(), f.menus->roster.users().size()) << i;
        ASSERT_EQ(screen->find(1908)->rows.size(), f.menus->roster.rooms().size()) << i;
        ASSERT_LE(screen->find(1907)->topRow, static_cast<int>(screen->find(1907)->rows.size()));
    }
}

// Against a standard chat server, which refuses the service's lists with
// "No such server": the chat still goes into the game's first room, lines
// reach the others there, and the refused game list leaves the player a way
// back into the room.
TEST(LobbyChat, AStandardServersRefusedListsStillLeadIntoTheFirstRoom) {
    QOR_START_CHAT_SERVER(server);
    MenusFixture f;
    f.menus->lobbySettings = server.settings();
    f.menus->openMainMenu(f.clock);
    f.settle();
    f.click(112);
    f.settle();
    f.click(411);
    f.settle();
    const auto frameUntil = [&](auto&& done) {
        return within([&] {
            f.clock += 33;
            f.menus->update(f.clock);
            return done();
        });
    };
    const auto inRoom = [&] {
        return f.menus->lobby && f.menus->lobby->protocol().channel() == "Lob_37_0" && f.menus->roster.selected() >= 0;
    };
    const auto hasLine = [&](const std::string& text) {
        if (!f.menus->screen || f.menus->screen->id != 1900)
            return false;
        const auto& rows = f.menus->screen->find(1907)->rows;
        return std::any_of(rows.begin(), rows.end(), [&](const gui::ListRow& r) { return r.text == text; });
    };
    f.menus->screen->find(1701)->entryText = u"Ann";
    f.menus->screen->find(1702)->entryText = u"secret";
    f.click(1706);
    ASSERT_TRUE(frameUntil([&] { return inRoom() && !f.menus->dialogWindow; })) << ::testing::PrintToString(f.logs);
    // The server's reply is not chat: the player is told in plain words, once.
    const std::string noLists =
        "This lobby server lists no games: you can chat here, but games hosted on it are not listed.";
    EXPECT_FALSE(hasLine("No such server"));
    EXPECT_TRUE(hasLine(noLists));
    EXPECT_EQ(f.menus->screen->find(1916)->text,
              f.menus->formatText(
                  "ZubChat.c:messageTitle",
                  std::array<std::string, 2>{"Ann", f.menus->channelName(f.menus->roster.selected())}.data(), 2));

    // Another player in the room: each hears the other.
    qor::lobby::LobbyClient bob("Bob", scrambled("bobpass"), 100, server.settings());
    std::vector<LobbyEvent> heard;
    std::uint32_t bobClock = 100;
    const auto pumpBob = [&] {
        bob.connect(bobClock += 10);
        for (LobbyEvent& e : bob.protocol().takeEvents())
            heard.push_back(std::move(e));
    };
    ASSERT_TRUE(within([&] {
        pumpBob();
        return bob.state() == qor::lobby::LobbyClient::State::Ready;
    })) << bob.error();
    ASSERT_TRUE(bob.protocol().join("Lob_37_0"));
    ASSERT_TRUE(frameUntil([&] {
        pumpBob();
        return f.menus->roster.users().size() == 2;
    }));
    f.menus->screen->find(1910)->entryText = u"hello room";
    f.menus->screen->find(1910)->notify(gui::kReturnPressed);
    EXPECT_TRUE(hasLine("<Ann> hello room"));
    ASSERT_TRUE(frameUntil([&] {
        pumpBob();
        return std::any_of(heard.begin(), heard.end(), [](const LobbyEvent& e) {
            return e.kind == Kind::ChannelMessage && e.nick == "Ann" && e.text == "hello room";
        });
    }));
    ASSERT_TRUE(bob.protocol().say("hi Ann"));
    ASSERT_TRUE(frameUntil([&] {
        pumpBob();
        return hasLine("<Bob> hi Ann");
    }));

    // The games: the server refuses that list too; the player was told
    // already, so no box says it again, and back in the chat the player is
    // in the room again, the refusal not told again.
    f.click(1905);
    ASSERT_TRUE(frameUntil([&] {
        return !f.menus->stateStack.empty() && f.menus->stateStack.back() == State::GameList && f.menus->lobby &&
               !f.menus->lobby->protocol().listing() && !f.menus->dialogWindow;
    }));
    f.menus->back();
    ASSERT_TRUE(frameUntil([&] { return inRoom() && !f.menus->dialogWindow; }));
    EXPECT_FALSE(hasLine("No such server"));
    EXPECT_FALSE(hasLine(noLists)) << "told once";
    f.menus->screen->find(1910)->entryText = u"back again";
    f.menus->screen->find(1910)->notify(gui::kReturnPressed);
    ASSERT_TRUE(frameUntil([&] {
        pumpBob();
        return std::any_of(heard.begin(), heard.end(), [](const LobbyEvent& e) {
            return e.kind == Kind::ChannelMessage && e.text == "back again";
        });
    }));
}

// On a standard chat server, with another player in the room before the
// login: the room's row counts both; the game list says why it is empty and
// its Join, with no game to pick, asks for an address.
TEST(LobbyChat, OnAStandardServerTheRoomCountsWhoIsInAndTheGameListTellsWhyItIsEmpty) {
    QOR_START_CHAT_SERVER(server);
    test::SoftwareTarget target(640, 480);
    qor::testdata::TempFolder fonts;
    std::unique_ptr<Font> font = Font::load(target.renderer, fonts.path());
    qor::lobby::GameFinder::Options options;
    options.useLobby = false;
    options.useLan = false;
    BrowserScreen browser(*font, options);
    MenusFixture f;
    f.menus->browser = &browser;
    f.menus->lobbySettings = server.settings();
    const auto frameUntil = [&](auto&& done) {
        return within([&] {
            f.clock += 33;
            f.menus->update(f.clock);
            return done();
        });
    };
    qor::lobby::LobbyClient bob("Bob", scrambled("bobpass"), 100, server.settings());
    std::uint32_t bobClock = 100;
    const auto pumpBob = [&] { bob.connect(bobClock += 10); };
    ASSERT_TRUE(within([&] {
        pumpBob();
        return bob.state() == qor::lobby::LobbyClient::State::Ready;
    })) << bob.error();
    ASSERT_TRUE(bob.protocol().join("Lob_37_0"));
    ASSERT_TRUE(within([&] {
        pumpBob();
        return bob.protocol().channel() == "Lob_37_0";
    }));

    f.menus->openMainMenu(f.clock);
    f.settle();
    f.click(112);
    f.settle();
    f.click(411);
    f.settle();
    f.menus->screen->find(1701)->entryText = u"Ann";
    f.menus->screen->find(1702)->entryText = u"secret";
    f.click(1706);
    const auto roomRow = [&]() -> std::string {
        if (!f.menus->screen || f.menus->screen->id != 1900 || f.menus->screen->find(1908)->rows.empty())
            return "<none>";
        return f.menus->screen->find(1908)->rows[0].text;
    };
    ASSERT_TRUE(frameUntil([&] {
        pumpBob();
        return f.menus->roster.users().size() == 2 && !f.menus->dialogWindow;
    })) << ::testing::PrintToString(f.logs);
    EXPECT_EQ(roomRow(), f.menus->channelName(0) + "\t2");
    // Bob leaves: one in the room.
    ASSERT_TRUE(bob.protocol().part());
    ASSERT_TRUE(frameUntil([&] {
        pumpBob();
        return f.menus->roster.users().size() == 1;
    }));
    EXPECT_EQ(roomRow(), f.menus->channelName(0) + "\t1");

    f.click(1905);
    ASSERT_TRUE(frameUntil([&] {
        return !f.menus->stateStack.empty() && f.menus->stateStack.back() == State::GameList && f.menus->lobby &&
               !f.menus->lobby->protocol().listing() && !f.menus->dialogWindow && !f.menus->leaving;
    }));
    EXPECT_TRUE(browser.rows.empty());
    EXPECT_EQ(browser.emptyNote, "This lobby server lists no games.\nClick Join to type the address of a game.");
    f.click(10001);
    ASSERT_NE(f.menus->dialogWindow, nullptr);
    EXPECT_EQ(f.menus->dialogWindow->find(4005)->text, "Join by address");
}

} // namespace
} // namespace qorsdl
