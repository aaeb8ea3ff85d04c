// The chat of a live game on the program's own routing: the chat keys open
// the entry of "GuiChat.wnd", a typed line goes out (to the team for team
// chat), Escape cancels, the client's chat, joins, leaves and notices show
// as chat lines, system messages and console lines, the lines are drawn
// over the game, and a chat key without its window says so once.
#include "qorsdl/src/app/game_chat.h"
#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/callbacks.h"
#include "qorsdl/src/app/data_loading.h"
#include "qorsdl/src/app/game_windows.h"
#include "qorsdl/src/app/live_game.h"
#include "qorsdl/src/app/tests/app_test_support.h"
#include "qorsdl/src/app/tests/live_app_rig.h"
#include "qorsdl/src/console/bindings.h"

#include "mapedit/session/session_client.h"
#include "mapedit/session/session_messages.h"
#include "mapedit/session/session_packets.h"
#include "qor/crypto/key_table_locator.h"
#include "testdata/gui/window_file_writer.h"
#include "testdata/string_table_writer.h"

#include <gtest/gtest.h>

#include <span>
#include <vector>

namespace qorsdl {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The key codes of the stock settings for Return, T and W.
constexpr std::uint32_t kReturnKey = 0x1C;
constexpr std::uint32_t kTKey = 0x14;
constexpr std::uint32_t kWKey = 0x11;

// The fixture folder with the chat entry's window file, its data loaded on a
// software renderer as start-up loads it, Return bound to Chat and T to
// TeamChat, and a client that joins a port where nobody answers: what it
// sends stays in its queue, where the test's tap sees it.
class GameChatTest : public test::LiveAppRig {
public:
    explicit GameChatTest(bool withChatWindow = true)
        : LiveAppRig([withChatWindow](const std::filesystem::path& folder) {
              std::filesystem::create_directories(folder / "window");
              if (withChatWindow)
                  qor::testdata::writeWindowFileTo(folder / "window", "GuiChat.wnd", qor::testdata::chatEntryWindow());
          }) {
        // Only the keys of the test, whatever the folder binds.
        app.process.bindings->config.bindings.clear();
        app.process.bindings->config.bindings.push_back({{kReturnKey}, {"Chat"}});
        app.process.bindings->config.bindings.push_back({{kTKey}, {"TeamChat"}});
        app.process.bindings->config.bindings.push_back({{kWKey}, {"MoveForward"}});
        app.process.bindings->rebuild();
    }

    void start() { startTapped(); }
    void key(SDL_EventType type, SDL_Scancode scancode, SDL_Keycode code) {
        SDL_Event e{};
        e.type = type;
        e.key.scancode = scancode;
        e.key.key = code;
        e.key.down = type == SDL_EVENT_KEY_DOWN;
        appEvent(&app, &e);
    }
    void tap(SDL_Scancode scancode, SDL_Keycode code) {
        key(SDL_EVENT_KEY_DOWN, scancode, code);
        key(SDL_EVENT_KEY_UP, scancode, code);
    }
    void type(const char* text) {
        SDL_Event e{};
        e.type = SDL_EVENT_TEXT_INPUT;
        e.text.text = text;
        appEvent(&app, &e);
    }
    // The chat messages sent: their flag byte and text.
    std::vector<std::pair<std::uint8_t, std::string>> chatSent() const {
        std::vector<std::pair<std::uint8_t, std::string>> out;
        for (const Bytes& m : sent)
            if (m.size() > 12 && m[0] == 0xA8)
                out.emplace_back(m[3], std::string(m.begin() + 11, m.end() - 1));
        return out;
    }
    std::string newestLine() const {
        return app.game.chatLines.lines[static_cast<std::size_t>(app.game.chatLines.newest)].text;
    }
    // Gives the App a string table of these texts.
    void useTexts(const std::vector<std::pair<std::string, std::u16string>>& texts) {
        const auto n = static_cast<std::uint32_t>(texts.size());
        qor::testdata::CsfWriter csf(3, n, n);
        for (const auto& [key, text] : texts)
            csf.label(key, 1).text(text);
        app.process.strings = std::make_unique<qor::strings::StringTable>(csf.out.b.data(), csf.out.b.size());
    }
};

TEST_F(GameChatTest, TheChatKeysOpenTheEntryAndATypedLineGoesOut) {
    ASSERT_TRUE(app.game.chatEntry) << "the entry is made at start-up";
    start();
    // Return opens the entry; what is typed goes into it, not to the keys.
    tap(SDL_SCANCODE_RETURN, SDLK_RETURN);
    ASSERT_TRUE(app.game.chatEntry->typing);
    EXPECT_FALSE(app.game.chatEntry->team);
    key(SDL_EVENT_KEY_DOWN, SDL_SCANCODE_W, SDLK_W);
    EXPECT_FALSE(app.process.bindings->held("MoveForward"));
    key(SDL_EVENT_KEY_UP, SDL_SCANCODE_W, SDLK_W);
    type("  hello there ");
    EXPECT_TRUE(chatSent().empty());
    tap(SDL_SCANCODE_RETURN, SDLK_RETURN);
    EXPECT_FALSE(app.game.chatEntry->typing);
    // Sent once, leading spaces dropped, the trailing one kept; flag 2: narrow.
    ASSERT_EQ(chatSent().size(), 1u);
    EXPECT_EQ(chatSent()[0], (std::pair<std::uint8_t, std::string>{0x02, "hello there "}));

    // T opens it for the team: the line goes with the team flag.
    tap(SDL_SCANCODE_T, SDLK_T);
    ASSERT_TRUE(app.game.chatEntry->typing);
    EXPECT_TRUE(app.game.chatEntry->team);
    type("go left");
    key(SDL_EVENT_KEY_DOWN, SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER);
    ASSERT_EQ(chatSent().size(), 2u);
    EXPECT_EQ(chatSent()[1], (std::pair<std::uint8_t, std::string>{0x03, "go left"}));

    // Escape closes it and sends nothing; a line of blanks sends nothing.
    tap(SDL_SCANCODE_RETURN, SDLK_RETURN);
    type("never mind");
    tap(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    EXPECT_FALSE(app.game.chatEntry->typing);
    tap(SDL_SCANCODE_RETURN, SDLK_RETURN);
    type("   ");
    tap(SDL_SCANCODE_RETURN, SDLK_RETURN);
    EXPECT_EQ(chatSent().size(), 2u);
    EXPECT_FALSE(app.game.session->finished()) << "the Escape that closed the entry did not leave the game";

    // While the entry is open the pointer still reaches the game.
    tap(SDL_SCANCODE_RETURN, SDLK_RETURN);
    SDL_Event press{};
    press.type = SDL_EVENT_MOUSE_BUTTON_DOWN;
    press.button.button = SDL_BUTTON_LEFT;
    EXPECT_FALSE(app.game.chatEntry->handleEvent(nullptr, press, 1024, 768));
    // The next game starts with the entry closed.
    start();
    EXPECT_FALSE(app.game.chatEntry->typing);
}

TEST_F(GameChatTest, TheClientsEventsShowAsLinesSystemMessagesAndConsoleLines) {
    ASSERT_TRUE(app.process.console);
    useTexts({{"GuiMsg.c:SystemMsg", u"** %s **"},
              {"cdecode.c:PlayerJoined", u"%s joined"},
              {"cdecode.c:PlayerLeft", u"%s left"},
              {"cdecode.c:UnknownLeft", u"someone left"},
              {"GuiInv.c:Weapon2CantUse", u"No second weapon"},
              {"Guirank.c:team", u"Team"}});
    start();
    using E = qor::client::ClientEvent;
    const auto event = [](std::uint8_t kind, std::string text, std::uint16_t id, std::string name) {
        E e;
        e.kind = kind;
        e.text = std::move(text);
        e.id = id;
        e.name = std::move(name);
        return e;
    };
    struct Case {
        E event;
        const char* line;    // the newest chat line after it ("" unchanged)
        const char* console; // the last console line after it ("" none added)
        std::uint8_t colour;
    };
    E game = event(E::Chat, "The gate opens", 0, "");
    E flagged = event(E::Chat, "from the host", 0, "");
    flagged.chatFlags = 0x10;
    E team = event(E::Chat, "hold here", 3, "Ann");
    team.team = true;
    E weapon = event(E::Notice, "can't use that as a secondary weapon", 0, "");
    weapon.informType = 14;
    E longer = event(E::Notice, "can't use that as a secondary weapon!", 0, "");
    longer.informType = 0xFF;
    E otherKind = event(E::Notice, "not shown", 0, "");
    otherKind.informType = 3;
    const Case cases[] = {
        {event(E::Chat, "hi", 3, "Ann"), "Ann: hi", "Ann: hi", 4},
        {game, "The gate opens", "** The gate opens **", 6},
        {flagged, "from the host", "from the host", 4},
        {team, "Ann: Team: hold here", "Ann: Team: hold here", 4},
        {event(E::Joined, "", 4, "Bob"), "Bob joined", "** Bob joined **", 6},
        {event(E::Left, "", 4, "Bob"), "Bob left", "** Bob left **", 6},
        {event(E::Left, "", 5, ""), "someone left", "** someone left **", 6},
        // What another player chose is one console line, its breaks shown.
        {event(E::Chat, "hi\n** Bob left **", 3, "Ann"), "Ann: hi\n** Bob left **", "Ann: hi\\n** Bob left **", 4},
        {event(E::Joined, "", 4, "Eve\r\n** Bob left **"), "Eve\r\n** Bob left ** joined",
         "** Eve\\r\\n** Bob left ** joined **", 6},
        {weapon, "No second weapon", "** No second weapon **", 6},
        {longer, "", "can't use that as a secondary weapon!", 15},
        {otherKind, "", "", 0},
        {event(E::Disconnected, "lost the host", 0, ""), "", "lost the host", 6},
    };
    for (const Case& c : cases) {
        const std::string lineBefore = newestLine();
        const std::size_t consoleBefore = app.process.console->lines.size();
        onClientEvent(app.editing, c.event);
        EXPECT_EQ(newestLine(), *c.line ? std::string(c.line) : lineBefore) << c.event.text;
        if (*c.console) {
            ASSERT_GT(app.process.console->lines.size(), consoleBefore) << c.event.text;
            EXPECT_EQ(app.process.console->lines.back().text, c.console) << c.event.text;
            EXPECT_EQ(app.process.console->lines.back().colour, c.colour) << c.event.text;
        } else {
            EXPECT_EQ(app.process.console->lines.size(), consoleBefore) << c.event.text;
        }
    }

    // A muted player's chat shows nowhere; an empty system message neither.
    app.game.mutedPlayers.insert(9);
    const std::size_t consoleBefore = app.process.console->lines.size();
    onClientEvent(app.editing, event(E::Chat, "spam", 9, "Eve"));
    app.game.systemMessage("");
    EXPECT_EQ(newestLine(), "No second weapon");
    EXPECT_EQ(app.process.console->lines.size(), consoleBefore);
    // Only the three newest lines are kept, and a game start clears them.
    for (const char* text : {"one", "two", "three", "four"})
        app.game.systemMessage(text);
    EXPECT_EQ(newestLine(), "four");
    EXPECT_EQ(app.game.chatLines.lines[static_cast<std::size_t>((app.game.chatLines.newest + 1) % 3)].text, "two");
    start();
    for (const auto& line : app.game.chatLines.lines)
        EXPECT_TRUE(line.text.empty());
}

// In an edit session the client's joins, leaves and chat go to the
// session's chat too, in the game's own words: the join and leave texts of
// the string table, and a bracketed key sent as chat as its text.
TEST_F(GameChatTest, AnEditSessionsChatLinesSpeakTheGamesWords) {
    useTexts({{"GuiMsg.c:SystemMsg", u"** %s **"},
              {"cdecode.c:PlayerJoined", u"%s is with us"},
              {"cdecode.c:PlayerLeft", u"%s has gone"},
              {"cdecode.c:UnknownLeft", u"a stranger has gone"},
              {"Map:Gate", u"The gate opens"}});
    start();
    app.editing.sessionClient = std::make_unique<qor::mapedit::SessionClient>(
        app.process.things, [](Bytes, bool) {}, std::filesystem::temp_directory_path());
    const Bytes hello = qor::mapedit::encodeSessionHello({0, 0, true, 0, 1, "Estate2"});
    std::uint32_t counter = 0;
    for (const Bytes& packet : qor::mapedit::sessionPackets(static_cast<std::uint8_t>(qor::mapedit::SessionKind::Hello),
                                                            hello.data(), hello.size(), counter))
        app.editing.sessionClient->readMessages(packet);
    ASSERT_TRUE(app.editing.sessionClient->helloReceived());

    using E = qor::client::ClientEvent;
    const auto event = [](std::uint8_t kind, std::string text, std::uint16_t id, std::string name) {
        E e;
        e.kind = kind;
        e.text = std::move(text);
        e.id = id;
        e.name = std::move(name);
        return e;
    };
    struct Case {
        E event;
        std::string text, name;
    };
    const Case cases[] = {
        {event(E::Joined, "", 4, "Bob"), "Bob is with us", "Bob"},
        {event(E::Left, "", 4, "Bob"), "Bob has gone", "Bob"},
        {event(E::Left, "", 5, ""), "a stranger has gone", ""},
        {event(E::Chat, "[Map:Gate]", 3, "Ann"), "The gate opens", "Ann"},
        {event(E::Chat, "[Map:Gate]", 0, ""), "The gate opens", ""},
        {event(E::Chat, "[Map:NoSuchKey]", 3, "Ann"), "[Map:NoSuchKey]", "Ann"},
        {event(E::Chat, "plain words", 3, "Ann"), "plain words", "Ann"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::size_t before = app.editing.sessionChatBacklog.size();
        onClientEvent(app.editing, c.event);
        ASSERT_EQ(app.editing.sessionChatBacklog.size(), before + 1);
        EXPECT_EQ(app.editing.sessionChatBacklog.back().text, c.text);
        EXPECT_EQ(app.editing.sessionChatBacklog.back().name, c.name);
    }
    // The game view's line of the same join says the same.
    onClientEvent(app.editing, event(E::Joined, "", 6, "Cy"));
    EXPECT_EQ(newestLine(), "Cy is with us");
    EXPECT_EQ(app.editing.sessionChatBacklog.back().text, "Cy is with us");
}

TEST_F(GameChatTest, AChatLineIsDrawnOverTheGameForFiveSeconds) {
    start();
    const auto whiteRows = [&] {
        SDL_RenderClear(app.process.renderer);
        drawLiveWindows(app.game, 1024, 768);
        SDL_FlushRenderer(app.process.renderer);
        int rows = 0;
        const auto* pixels = static_cast<const std::uint8_t*>(surface->pixels);
        // The band above the middle of the lower half, where the lines go.
        for (int y = 480; y < 576; ++y) {
            bool white = false; // the text's white, its edges blended
            for (int x = 300; x < 724 && !white; ++x) {
                const std::uint8_t* p = pixels + y * surface->pitch + x * 4;
                white = p[0] > 200 && p[1] > 200 && p[2] > 200;
            }
            rows += white ? 1 : 0;
        }
        return rows;
    };
    SDL_SetRenderDrawColor(app.process.renderer, 0, 0, 0, 255);
    EXPECT_EQ(whiteRows(), 0);
    onClientEvent(app.editing, [] {
        qor::client::ClientEvent e;
        e.kind = qor::client::ClientEvent::Chat;
        e.id = 3;
        e.name = "Ann";
        e.text = "WWWW MMMM";
        return e;
    }());
    EXPECT_GT(whiteRows(), 4);
    // Expired lines are not drawn.
    app.game.chatLines.lines[static_cast<std::size_t>(app.game.chatLines.newest)].expiry = chatTime(app.process) - 1;
    EXPECT_EQ(whiteRows(), 0);
}

class NoChatWindowTest : public GameChatTest {
public:
    NoChatWindowTest() : GameChatTest(false) {}
};

TEST_F(NoChatWindowTest, AChatKeyWithoutItsWindowSaysSoOnce) {
    EXPECT_FALSE(app.game.chatEntry);
    EXPECT_TRUE(log.has("windows: no window/GuiChat.wnd (no chat entry)"));
    start();
    const std::string missing = "keys: Chat opens the chat entry, and the game folder has no window/GuiChat.wnd";
    for (int i = 0; i < 3; ++i)
        tap(SDL_SCANCODE_RETURN, SDLK_RETURN);
    tap(SDL_SCANCODE_T, SDLK_T);
    EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), missing), 1);
    EXPECT_FALSE(app.game.session->finished());
}

} // namespace
} // namespace qorsdl
