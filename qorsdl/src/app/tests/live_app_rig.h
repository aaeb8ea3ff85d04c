#pragma once

// An application over the fixture folder with its data loaded onto a
// software renderer, as start-up loads it, and a client that joins a port
// where nobody answers: what the client sends stays in its queue, where the
// rig's tap keeps a copy in `sent`.

#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/data_loading.h"
#include "qorsdl/src/app/live_game.h"
#include "qorsdl/src/app/mode_screens_setup.h"
#include "qorsdl/src/app/tests/app_test_support.h"
#include "qorsdl/src/console/bindings.h"

#include "qor/crypto/key_table_locator.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <span>
#include <vector>

namespace qorsdl::test {

class LiveAppRig : public ::testing::Test {
public:
    using Bytes = std::vector<std::uint8_t>;

    // `prepare` writes what a test adds to the fixture folder before its data
    // loads; the picture is drawn at `width` x `height`.
    explicit LiveAppRig(const std::function<void(const std::filesystem::path&)>& prepare = {}, int width = 1024,
                        int height = 768) {
        if (prepare)
            prepare(game.path());
        surface = SDL_CreateSurface(width, height, SDL_PIXELFORMAT_RGBA32);
        app.process.renderer = SDL_CreateSoftwareRenderer(surface);
        app.process.gameDir = game.path();
        qor::loadStockKeyTable(game.path(), cache.path(), [](const std::string&) {});
        loadStartData(app, LaunchOptions{});
        app.process.config = std::make_unique<qor::config::Config>(*qor::config::loadConfig(game.path(), nullptr));
        app.process.bindings = std::make_unique<Bindings>(*app.process.config);
        app.process.testPoint = {500, 300};
    }
    ~LiveAppRig() override {
        app.game.modeUis.clear();
        app.game.tradeScreens.reset();
        app.game.inventory.reset();
        app.game.creaturePanel.reset();
        app.game.chatEntry.reset();
        app.process.cursors.reset();
        app.game.session.reset();
        app.process.console.reset();
        app.process.sprites.reset();
        app.process.font.reset();
        SDL_DestroyRenderer(app.process.renderer);
        app.process.renderer = nullptr;
        SDL_DestroySurface(surface);
    }

    // Starts a game and taps what its client sends.
    void startTapped() {
        startLiveSession(app, "127.0.0.1:9");
        ASSERT_TRUE(app.game.session);
        tapSent();
    }
    // What the running game's client sends from now on goes into `sent`;
    // what it hears still reaches the tap it had.
    void tapSent() {
        auto& client = app.game.session->client;
        client.messageTap = [this, incoming = client.messageTap](bool outgoing, std::span<const std::uint8_t> m) {
            if (outgoing)
                sent.emplace_back(m.begin(), m.end());
            else if (incoming)
                incoming(outgoing, m);
        };
    }

    // The game's client given a mode's client, as a game of that mode has it,
    // and the application's mode screens made and bound to it. Returns the
    // mode's client the session holds.
    qor::modes::ClientMode* bindModeClient(const std::string& name, std::unique_ptr<qor::modes::ClientMode> made) {
        makeModeUis(app);
        qor::modes::ClientMode* mode = app.game.session->client.addModeClient(name, made);
        bindModeUis(app.game);
        return mode;
    }

    FixtureFolder game;
    qor::testdata::TempFolder cache{"qor-keys"};
    LogLines log;
    SDL_Surface* surface = nullptr;
    App app;
    std::vector<Bytes> sent;
};

} // namespace qorsdl::test
