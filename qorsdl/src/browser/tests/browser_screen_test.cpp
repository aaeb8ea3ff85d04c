// The browser over its own finder (answers fed to it as datagrams), drawn on
// the software renderer with the built-in font.

#include "qorsdl/src/browser/browser_screen.h"
#include "qorsdl/src/draw/font.h"
#include "qorsdl/src/draw/pencil_icon.h"
#include "qorsdl/src/draw/tests/software_target.h"

#include "qor/core/byte_writer.h"
#include "qor/net/connection_messages.h"
#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qorsdl {
namespace {

using qor::lobby::FoundGame;
using qor::lobby::GameFinder;

constexpr std::uint32_t kLoopback = 0x7F000001;

std::vector<std::uint8_t> infoAnswer(std::uint32_t nonce, std::string_view name, std::uint8_t status = 0) {
    qor::net::ServerInfo info;
    info.peerCount = 1;
    info.playerLimit = 8;
    info.access18 = status;
    info.token = nonce;
    info.gameName.assign(name.begin(), name.end());
    qor::ByteWriter w;
    w.putU8(0);
    w.putU8(0);
    qor::net::encode(info, w);
    return w.bytes;
}

FoundGame row(std::string name, std::uint16_t port, std::uint32_t sources, std::optional<std::uint32_t> ping,
              bool extension = false) {
    FoundGame g = qor::lobby::freshGame({kLoopback, port});
    g.name = std::move(name);
    g.sources = sources;
    g.ping = ping;
    if (extension)
        g.extension = qor::net::ServerExtensionReply{};
    return g;
}

class BrowserTest : public ::testing::Test {
protected:
    BrowserTest() : target(800, 600) { font = Font::load(target.renderer, folder.path()); }

    // A browser whose finder pings the given server list ports (nobody listens).
    std::unique_ptr<BrowserScreen> browser(std::vector<std::uint16_t> ports, bool lobby = false, bool lan = false) {
        GameFinder::Options o;
        o.useLobby = lobby;
        o.useLan = lan;
        o.lanTarget = qor::net::Endpoint{kLoopback, 9};
        for (std::uint16_t p : ports)
            o.servers.push_back("127.0.0.1:" + std::to_string(p));
        auto b = std::make_unique<BrowserScreen>(*font, std::move(o));
        b->log = [this](const std::string& line) { log.push_back(line); };
        return b;
    }
    // The nonce of the pending ping to a port.
    static std::uint32_t nonceFor(const BrowserScreen& b, std::uint16_t port) {
        for (const auto& [nonce, p] : b.finder.pending())
            if (p.endpoint.port == port)
                return nonce;
        return 0;
    }
    static SDL_Event key(SDL_Keycode k) {
        SDL_Event e{};
        e.type = SDL_EVENT_KEY_DOWN;
        e.key.key = k;
        return e;
    }
    static SDL_Event click(float x, float y) {
        SDL_Event e{};
        e.type = SDL_EVENT_MOUSE_BUTTON_DOWN;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
        return e;
    }
    static SDL_Event wheel(float x, float y, float amount) {
        SDL_Event e{};
        e.type = SDL_EVENT_MOUSE_WHEEL;
        e.wheel.mouse_x = x;
        e.wheel.mouse_y = y;
        e.wheel.y = amount;
        return e;
    }

    qor::testdata::TempFolder folder;
    test::SoftwareTarget target;
    std::unique_ptr<Font> font;
    std::vector<std::string> log;
};

TEST(BrowserRows, Order) {
    std::vector<FoundGame> rows{row("b", 1, 4, 50),
                                row("silent", 2, 4, {}),
                                row("lan", 3, 2, 50),
                                row("ext slow", 4, 4, 300, true),
                                row("ext fast", 5, 4, 20, true),
                                row("a", 6, 4, 50),
                                row("ab", 7, 4, 50)};
    auto names = [](const std::vector<FoundGame>& r) {
        std::vector<std::string> n;
        for (const auto& g : r)
            n.push_back(g.name);
        return n;
    };
    auto lobbyOrder = rows;
    orderRows(lobbyOrder, false);
    EXPECT_EQ(names(lobbyOrder), (std::vector<std::string>{"ext fast", "ext slow", "a", "ab", "b", "lan", "silent"}));
    auto lanOrder = rows;
    orderRows(lanOrder, true);
    EXPECT_EQ(names(lanOrder), (std::vector<std::string>{"lan", "ext fast", "ext slow", "a", "ab", "b", "silent"}));
}

TEST(BrowserRows, Texts) {
    FoundGame g = row("", 18590, 7, 10, true);
    g.endpoint.address = 0xC0A80114;
    EXPECT_EQ(rowNameText(g), "192.168.1.20");
    EXPECT_EQ(addressText(g), "192.168.1.20:18590");
    EXPECT_EQ(rowFromText(g), "QoR Core ZIRV LAN list");
    g.name = "Ann";
    g.access = 1;
    g.extension->hostFeatures = 0x20;
    EXPECT_EQ(rowNameText(g), "Ann (closed) (QoR Core only)");
    EXPECT_EQ(rowFromText(row("x", 1, 4, {})), "list");
}

TEST(BrowserRows, CutsWholeCharacters) {
    auto bytesAtMost = [](std::size_t n) { return [n](std::string_view t) { return t.size() <= n; }; };
    EXPECT_EQ(cutToFit("abcdef", bytesAtMost(3)), "abc");
    EXPECT_EQ(cutToFit("a\xc3\xa9\xc3\xa9", bytesAtMost(4)), "a\xc3\xa9"); // never half an é
    EXPECT_EQ(cutToFit("\xe2\x82\xac\xe2\x82\xac", bytesAtMost(5)), "\xe2\x82\xac");
    EXPECT_EQ(cutToFit("\xf0\x9f\x98\x80", bytesAtMost(3)), "");
    EXPECT_EQ(cutToFit("\x80\x80", bytesAtMost(1)), ""); // stray continuation bytes go too
    EXPECT_EQ(cutToFit("fits", bytesAtMost(10)), "fits");
}

TEST_F(BrowserTest, StatusTexts) {
    struct Case {
        bool lobby, lan, list;
        const char* text;
    };
    const Case cases[] = {
        {false, true, false, "Searching the LAN..."},
        {false, false, true, "Searching your server list..."},
        {true, true, false, "Searching ZIRV and the LAN..."},
        {true, true, true, "Searching ZIRV, the LAN and your server list..."},
    };
    for (const Case& c : cases) {
        auto b = browser(c.list ? std::vector<std::uint16_t>{9} : std::vector<std::uint16_t>{}, c.lobby, c.lan);
        b->refresh(0, nullptr);
        EXPECT_EQ(b->statusText(), c.text);
        b->finder.setLobbyEnabled(false); // the lobby is left out
        if (c.lobby) {
            EXPECT_EQ(b->statusText().find("ZIRV"), std::string::npos);
        }
    }
    auto idle = browser({});
    EXPECT_EQ(idle->statusText(), "0 game(s)");
}

TEST_F(BrowserTest, SelectionFollowsItsGameAndKeysMoveIt) {
    auto b = browser({30001, 30002, 30003});
    b->refresh(0, nullptr);
    b->update(0);
    ASSERT_EQ(b->rows.size(), 3u);
    b->layout.visibleRows = 2;
    // Unanswered rows keep the list's order (by name: the entries' texts).
    EXPECT_EQ(b->rows[0].endpoint.port, 30001);
    EXPECT_EQ(b->handleEvent(key(SDLK_DOWN), 1), std::nullopt);
    EXPECT_EQ(b->handleEvent(key(SDLK_DOWN), 1), std::nullopt);
    EXPECT_EQ(b->selected, 2);
    EXPECT_EQ(b->firstVisible, 1);
    EXPECT_EQ(b->handleEvent(key(SDLK_DOWN), 1), std::nullopt);
    EXPECT_EQ(b->selected, 2); // stays on the last row
    EXPECT_EQ(b->handleEvent(key(SDLK_RETURN), 1), "127.0.0.1:30003");
    // Its ping arrives: the game moves to the top, and the selection with it.
    b->finder.onDatagram({kLoopback, 30003}, infoAnswer(nonceFor(*b, 30003), "Zed"), 40);
    b->update(40);
    EXPECT_EQ(b->rows[0].name, "Zed");
    EXPECT_EQ(b->selected, 0);
    EXPECT_EQ(b->selectedAddress(), "127.0.0.1:30003");
    EXPECT_FALSE(b->stockAnswer("127.0.0.1:30001")); // not answered
    EXPECT_TRUE(b->stockAnswer("127.0.0.1:30003"));
    ASSERT_NE(b->findByAddress("127.0.0.1:30002"), nullptr);
    EXPECT_EQ(b->findByAddress("127.0.0.1:30002")->endpoint.port, 30002);
    EXPECT_EQ(b->findByAddress("127.0.0.1:1"), nullptr);
    b->handleEvent(key(SDLK_UP), 50);
    b->handleEvent(key(SDLK_UP), 50);
    EXPECT_EQ(b->selected, 0);
    EXPECT_EQ(b->firstVisible, 0);

    // A notice takes the status line's place.
    b->notice = "Couldn't join 127.0.0.1:30003 (see qorcore-log.txt)";
    b->drawPanel(target.renderer, 16, 0, 0, 800, 600);

    // Gone after a refresh: the selection clamps to what is there.
    b->selected = 2;
    b->refresh(100, nullptr);
    EXPECT_EQ(b->selected, 0);
    EXPECT_TRUE(b->rows.empty());
}

TEST_F(BrowserTest, AnEmptyListTakesNothing) {
    auto b = browser({});
    b->refresh(0, nullptr);
    b->update(0);
    b->drawPanel(target.renderer, 16, 0, 0, 800, 600);
    EXPECT_EQ(b->statusText(), "0 game(s)");
    for (const SDL_Event& e :
         {key(SDLK_UP), key(SDLK_DOWN), key(SDLK_RETURN), click(100, b->layout.top + 2), wheel(100, 100, -3)})
        EXPECT_EQ(b->handleEvent(e, 5), std::nullopt);
    EXPECT_EQ(b->selected, 0);
    EXPECT_EQ(b->firstVisible, 0);
    EXPECT_FALSE(b->pendingClick);
    int refreshed = 0;
    b->onRefresh = [&](std::uint64_t) { ++refreshed; };
    b->handleEvent(key(SDLK_R), 6);
    b->handleEvent(key(SDLK_F5), 7);
    EXPECT_EQ(refreshed, 2);
}

// The table's own place says why it is empty, one line a row, and only
// while nothing is listed and nothing is searched.
TEST_F(BrowserTest, AnEmptyTableShowsItsNote) {
    const auto goldIn = [&](const BrowserScreen& b, int row) {
        const int y = static_cast<int>(b.layout.top + b.layout.rowHeight * static_cast<float>(row));
        const std::vector<std::uint8_t> px = target.pixels(0, y, 800, static_cast<int>(b.layout.rowHeight));
        int gold = 0;
        for (std::size_t i = 0; i + 3 < px.size(); i += 4)
            gold += px[i] > 150 && px[i + 1] > 100 && px[i + 2] < 80;
        return gold;
    };
    auto b = browser({});
    b->refresh(0, nullptr);
    b->update(0);
    b->drawPanel(target.renderer, 16, 0, 0, 800, 600);
    EXPECT_EQ(goldIn(*b, 0), 0) << "no note, nothing drawn";
    b->emptyNote = "This lobby server lists no games.\nClick Join to type the address of a game.";
    target.clear();
    b->drawPanel(target.renderer, 16, 0, 0, 800, 600);
    EXPECT_GT(goldIn(*b, 0), 50);
    EXPECT_GT(goldIn(*b, 1), 50) << "the second line a row lower";
    EXPECT_EQ(goldIn(*b, 3), 0);
    EXPECT_EQ(b->statusText(), "0 game(s)");

    // A search under way, or a game listed: no note.
    auto busy = browser({30060});
    busy->emptyNote = b->emptyNote;
    busy->refresh(0, nullptr);
    target.clear();
    busy->drawPanel(target.renderer, 16, 0, 0, 800, 600);
    EXPECT_EQ(goldIn(*busy, 0), 0);
    busy->update(0);
    ASSERT_EQ(busy->rows.size(), 1u);
    target.clear();
    busy->drawPanel(target.renderer, 16, 0, 0, 800, 600);
    EXPECT_EQ(goldIn(*busy, 1), 0);
}

TEST_F(BrowserTest, DoubleClicksAndTheWheel) {
    std::vector<std::uint16_t> ports;
    for (std::uint16_t p = 30010; p < 30050; ++p)
        ports.push_back(p);
    auto b = browser(ports);
    b->refresh(0, nullptr);
    b->update(0);
    b->drawPanel(target.renderer, 16, 0, 0, 800, 600);
    ASSERT_GT(b->layout.visibleRows, 3);
    const float rowY = b->layout.top + b->layout.rowHeight * 1.5f; // the second row
    const float otherY = b->layout.top + b->layout.rowHeight * 2.5f;
    EXPECT_EQ(b->handleEvent(click(50, rowY), 1000), std::nullopt);
    ASSERT_TRUE(b->pendingClick);
    EXPECT_EQ(b->pendingClick->row.endpoint, b->rows[1].endpoint);
    EXPECT_EQ(b->handleEvent(click(50, rowY), 1399), "127.0.0.1:30011");
    EXPECT_EQ(b->handleEvent(click(50, rowY), 2000), std::nullopt);
    EXPECT_EQ(b->handleEvent(click(50, rowY), 2400), std::nullopt); // 400 ms: two single clicks
    EXPECT_EQ(b->handleEvent(click(50, otherY), 2500), std::nullopt);
    EXPECT_EQ(b->handleEvent(click(50, rowY), 2600), std::nullopt); // another row came between
    EXPECT_EQ(b->selected, 1);
    // Above the first row, or outside the panel: nothing.
    EXPECT_EQ(b->handleEvent(click(50, b->layout.top - 1), 2700), std::nullopt);
    EXPECT_EQ(b->selected, 1);

    EXPECT_EQ(b->handleEvent(wheel(50, 50, -3), 3000), std::nullopt);
    EXPECT_EQ(b->firstVisible, 3);
    b->handleEvent(wheel(50, 50, 10), 3000);
    EXPECT_EQ(b->firstVisible, 0);
    b->handleEvent(wheel(50, 50, -1000), 3000);
    EXPECT_EQ(b->firstVisible, 40 - b->layout.visibleRows);
    b->handleEvent(wheel(900, 50, 5), 3000); // outside the area
    EXPECT_EQ(b->firstVisible, 40 - b->layout.visibleRows);
}

TEST_F(BrowserTest, DrawsTheTable) {
    auto b = browser({30060, 30061});
    b->refresh(0, nullptr);
    b->update(0);
    // An answered game of a host of this program with a padlock, and a live edit session.
    b->finder.onDatagram({kLoopback, 30061}, infoAnswer(nonceFor(*b, 30061), "Locked", 0x20), 10);
    qor::net::ServerExtension edit;
    edit.hostFeatures = 0x09;
    edit.minLevel = 8;
    edit.ownLevel = 7;
    b->finder.onDatagram({kLoopback, 30061}, qor::net::writeServerExtension(nonceFor(*b, 30060), edit), 10);
    b->update(10);
    EXPECT_EQ(b->selected, 1); // the selection followed its game below the answered one
    b->selected = 0;
    target.clear();
    b->drawPanel(target.renderer, 16, 0, 0, 800, 600);
    const auto& l = b->layout;
    EXPECT_EQ(l.fontSize, 16);
    EXPECT_EQ(l.rowHeight, std::round(font->lineHeight(16) * 1.2f));
    const float m = std::round(l.rowHeight * 0.4f);
    // The selected row's band, left of its text; the line under the headers.
    const auto band = target.pixel(static_cast<int>(m - 2), static_cast<int>(l.top + 1));
    EXPECT_EQ((std::array<std::uint8_t, 3>{band[0], band[1], band[2]}), (std::array<std::uint8_t, 3>{0, 90, 0}));
    const auto line = target.pixel(static_cast<int>(m + (800 - 2 * m) * 0.3f), static_cast<int>(l.top - 2));
    EXPECT_EQ((std::array<std::uint8_t, 3>{line[0], line[1], line[2]}), (std::array<std::uint8_t, 3>{0, 120, 0}));
    // The background is black at alpha 170 over the cleared target.
    const auto background = target.pixel(799, 300);
    EXPECT_EQ(background[0] + background[1] + background[2], 0);
}

TEST(PencilIcon, Shape) {
    const auto p = pencilShape({100, 100}, 20);
    // The point lies lower left of the centre, the eraser's end upper right.
    EXPECT_LT(p[0].x, 100);
    EXPECT_GT(p[0].y, 100);
    EXPECT_GT(p[12].x, 100);
    EXPECT_LT(p[12].y, 100);
    EXPECT_EQ(p[0].x, p[15].x);
    EXPECT_EQ(p[20].y, p[0].y);
    // Half-width max(0.15 size, 1.5) either side of the axis at the body's start.
    EXPECT_NEAR(std::hypot(p[4].x - p[5].x, p[4].y - p[5].y), 2 * 3.0f, 1e-4);
    const auto tiny = pencilShape({0, 0}, 4);
    EXPECT_NEAR(std::hypot(tiny[4].x - tiny[5].x, tiny[4].y - tiny[5].y), 2 * 1.5f, 1e-4);
}

} // namespace
} // namespace qorsdl
