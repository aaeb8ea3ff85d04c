// The console's commands on a game the program has joined: mute reaches the
// chat the game's handling shows, show tells the game, and the charges test
// drives the inventory's weapon panel.
#include "qorsdl/src/app/game_chat.h"
#include "qorsdl/src/app/live_game.h"
#include "qorsdl/src/app/tests/live_app_rig.h"
#include "qorsdl/src/ingame/inventory.h"

#include <gtest/gtest.h>

namespace qorsdl {
namespace {

using E = qor::client::ClientEvent;

E chat(std::uint16_t id, std::string name, std::string text) {
    E e;
    e.kind = E::Chat;
    e.id = id;
    e.name = std::move(name);
    e.text = std::move(text);
    return e;
}

class ConsoleGameTest : public test::LiveAppRig {
public:
    void start() {
        startTapped();
        auto& client = app.game.session->client;
        client.localPlayerId = 7;
        client.world.players[7].name = "Me";
        client.world.players[9].name = "Eve Two";
        client.world.players[3].name = "Ann";
    }
    Console& console() { return *app.process.console; }
    // Whether the console's last line is the chat line "NAME: TEXT".
    bool heard(const std::string& line) { return !console().lines.empty() && console().lines.back().text == line; }
};

TEST_F(ConsoleGameTest, AMutedPlayersChatIsDroppedUntilUnmutedOrGone) {
    ASSERT_TRUE(app.process.console);
    start();
    console().execute("mute EVE two");
    EXPECT_EQ(app.game.mutedPlayers, (std::set<std::uint16_t>{9}));
    onClientEvent(app.editing, chat(9, "Eve Two", "spam"));
    EXPECT_FALSE(heard("Eve Two: spam"));
    onClientEvent(app.editing, chat(3, "Ann", "hi"));
    EXPECT_TRUE(heard("Ann: hi")) << "only the muted one is dropped";

    console().execute("unmute eve TWO");
    EXPECT_TRUE(app.game.mutedPlayers.empty());
    onClientEvent(app.editing, chat(9, "Eve Two", "back"));
    EXPECT_TRUE(heard("Eve Two: back"));

    // The player's leaving takes the id out; a newcomer with it is heard.
    console().execute("mute eve two");
    E left;
    left.kind = E::Left;
    left.id = 9;
    onClientEvent(app.editing, left);
    EXPECT_TRUE(app.game.mutedPlayers.empty());
    onClientEvent(app.editing, chat(9, "Zed", "new here"));
    EXPECT_TRUE(heard("Zed: new here"));

    // A new game starts with nobody muted.
    console().execute("mute Ann");
    EXPECT_EQ(app.game.mutedPlayers.size(), 1u);
    start();
    EXPECT_TRUE(app.game.mutedPlayers.empty());
    onClientEvent(app.editing, chat(3, "Ann", "again"));
    EXPECT_TRUE(heard("Ann: again"));
}

TEST_F(ConsoleGameTest, ShowTellsTheGameJoined) {
    ASSERT_TRUE(app.process.console);
    const auto lines = [&](const std::string& line) {
        const std::size_t before = console().lines.size();
        console().execute(line);
        std::vector<std::string> out;
        for (std::size_t i = before + 1; i < console().lines.size(); ++i)
            out.push_back(console().lines[i].text);
        return out;
    };
    EXPECT_EQ(lines("show game"), (std::vector<std::string>{"QoR Core 0.1.0"}));
    start();
    auto& client = app.game.session->client;
    client.world.mapName = "Estate";
    client.world.gameFlags = 0x1000 | 0x800; // the first named bit wins
    client.hostFrame = 4321;
    app.game.session->motd = "Welcome.\r\n\r\nLine 3.\r\n";
    EXPECT_EQ(lines("show game"),
              (std::vector<std::string>{"QoR Core 0.1.0", "server 127.0.0.1:9, map Estate", "game quest, 3 players"}));
    EXPECT_TRUE(lines("show info").empty()) << "the world has no unit of ours yet";
    client.world.drawables[7].id = 7;
    client.world.drawables[7].x = 1510;
    client.world.drawables[7].y = 2230;
    EXPECT_EQ(lines("show info"), (std::vector<std::string>{"net code 7 at 1510,2230, frame 4321"}));
    EXPECT_EQ(lines("show motd"), (std::vector<std::string>{"Welcome.", "", "Line 3."}));
    EXPECT_EQ(console().lines.back().colour, 4);
}

TEST_F(ConsoleGameTest, TheChargesTestDrivesTheWeaponPanel) {
    ASSERT_TRUE(app.process.console);
    console().execute("qorsdl charges test 5 9"); // no game, no inventory: nothing to set
    start();
    ASSERT_TRUE(app.game.inventory);
    Inventory& inventory = *app.game.inventory;
    EXPECT_FALSE(inventory.chargePreview);
    // The panel's crescent, bright rows for the charges left.
    const auto brightRows = [&] {
        SDL_SetRenderDrawColor(app.process.renderer, 0, 0, 0, 255);
        SDL_RenderClear(app.process.renderer);
        inventory.draw(app.process.renderer, app.game.session->client.world, 7, 0, 0, 1024, 768);
        SDL_FlushRenderer(app.process.renderer);
        int rows = 0;
        const auto* pixels = static_cast<const std::uint8_t*>(surface->pixels);
        for (int y = 768 - 140; y < 768; ++y) {
            bool bright = false;
            for (int x = 0; x < 140 && !bright; ++x) {
                const std::uint8_t* p = pixels + y * surface->pitch + x * 4;
                bright = p[0] > 100 && p[1] < 40 && p[2] > 100; // the crescent's magenta
            }
            rows += bright ? 1 : 0;
        }
        return rows;
    };
    EXPECT_EQ(brightRows(), 0) << "no weapon with charges: no meter";
    console().execute("qorsdl charges test 5 9");
    EXPECT_TRUE(inventory.chargePreview);
    EXPECT_EQ(inventory.chargeCount, 5);
    EXPECT_EQ(inventory.chargeMax, 9);
    const int five = brightRows();
    EXPECT_GT(five, 0);
    console().execute("qorsdl charges test 9 9");
    EXPECT_GT(brightRows(), five) << "more charges, more of the crescent lit";
    console().execute("qorsdl charges off");
    EXPECT_FALSE(inventory.chargePreview);
    EXPECT_EQ(brightRows(), 0);
}

} // namespace
} // namespace qorsdl
