// The disconnect question's two answers as the game's windows wire them: the
// player who leaves a silent host is out at once; one who waits asks again
// only after another full wait.
#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/live_join.h"
#include "qorsdl/src/app/small_screens.h"

#include "testdata/gui/trade_windows.h"
#include "testdata/gui/window_file_writer.h"
#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace qorsdl {
namespace {

SDL_Event click(SDL_EventType type, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    e.button.down = type == SDL_EVENT_MOUSE_BUTTON_DOWN;
    return e;
}

TEST(DisconActions, TheQuestionsAnswersReachTheClient) {
    // The 300 x 140 question is centred on a 640 x 480 output: leave at
    // (30, 100) in it, wait at (170, 100).
    struct Case {
        float x;
        bool leaves;
    };
    for (const Case& c : {Case{170 + 30 + 50, true}, Case{170 + 170 + 50, false}}) {
        qor::testdata::TempFolder folder;
        std::filesystem::create_directories(folder.path() / "window");
        qor::testdata::writeWindowFileTo(folder.path() / "window", "discon.wnd", qor::testdata::disconnectWindow());
        App app;
        app.process.gameDir = folder.path();
        app.process.screenWidth = 640;
        app.process.screenHeight = 480;
        ASSERT_TRUE(setUpLiveSession(app, "127.0.0.1:9"));
        makeDisconWindow(app.game, gui::Resources{});
        ASSERT_TRUE(app.game.discon);
        auto& client = app.game.session->client;
        client.state = qor::client::ClientState::InGame;
        client.stalled = client.timestampAsked = true; // the host was asked again and is still silent

        app.game.discon->update(client.stalled, client.timestampAsked, 0);
        ASSERT_TRUE(app.game.discon->dialogShown());
        EXPECT_TRUE(disconEvent(app.game, click(SDL_EVENT_MOUSE_BUTTON_DOWN, c.x, 282)));
        disconEvent(app.game, click(SDL_EVENT_MOUSE_BUTTON_UP, c.x, 282));
        app.game.discon->update(client.stalled, client.timestampAsked, 33);
        if (c.leaves) {
            // No leave waits for a host that has stopped answering.
            EXPECT_EQ(client.state, qor::client::ClientState::Left);
            EXPECT_EQ(client.leaveReason, qor::client::LeaveReason::User);
            EXPECT_TRUE(app.game.session->finished());
            EXPECT_FALSE(client.stalled);
        } else {
            EXPECT_EQ(client.state, qor::client::ClientState::InGame);
            EXPECT_FALSE(client.timestampAsked) << "asked again only after another wait";
            app.game.discon->update(client.stalled, client.timestampAsked, 66);
            EXPECT_FALSE(app.game.discon->dialogShown());
        }
        app.game.session.reset();
    }
}

} // namespace
} // namespace qorsdl
