#include "qorsdl/src/app/small_screens.h"

#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/client_map.h"
#include "qorsdl/src/app/game_frame.h"
#include "qorsdl/src/ingame/hud_space.h"

#include <fmt/format.h>

#include <cmath>
#include <utility>

namespace qorsdl {

void makeDisconWindow(App& app, const gui::Resources& resources) {
    app.game.discon = std::make_unique<DisconWindow>(
        resources, app.process.gameDir / "window",
        [&app] {
            if (app.game.session)
                app.game.session->client.leave();
        },
        [&app] {
            if (app.game.session)
                app.game.session->client.restartStallClock(); // and the question goes
        },
        logLine);
}

void makeMapDownload(App& app, const gui::Resources& resources) {
    try {
        app.game.mapDownload = std::make_unique<MapDownload>(resources, app.process.gameDir / "window", [&app] {
            if (app.game.session)
                app.game.session->client.leave();
        });
    } catch (const std::exception& e) {
        app.game.mapDownload.reset();
        logLine(fmt::format("mapdnld.wnd: {}", e.what()));
    }
}

void drawDiscon(App& app, int width, int height) {
    if (!app.game.discon)
        return;
    if (!app.game.session) {
        // The windows of a game that has gone.
        app.game.discon->update(false, false, SDL_GetTicks());
        app.game.discon->setNotice(std::nullopt);
        return;
    }
    if (!app.process.renderer)
        return;
    // A host of another process can stall; the one in this process
    // stands still only with the program.
    if (!app.game.localHost)
        app.game.session->client.setStallWatch(true);
    const auto& client = app.game.session->client;
    app.game.discon->update(client.stalled, client.timestampAsked, SDL_GetTicks());
    app.game.discon->setNotice(disconnectText(app));
    app.game.discon->draw(app.process.renderer, width, height);
}

bool disconEvent(App& app, const SDL_Event& e) {
    if (app.game.session && app.game.mapDownload &&
        app.game.session->client.state == qor::client::ClientState::Downloading &&
        app.game.mapDownload->handleEvent(e, app.process.screenWidth, app.process.screenHeight))
        return true;
    return app.game.session && app.game.discon &&
           app.game.discon->handleEvent(e, app.process.screenWidth, app.process.screenHeight);
}

void drawMapDownload(App& app, int width, int height) {
    if (!app.game.mapDownload || !app.game.session ||
        app.game.session->client.state != qor::client::ClientState::Downloading)
        return;
    const auto& d = app.game.session->client.download;
    app.game.mapDownload->draw(app.process.renderer, width, height, downloadPercent(d.data.size(), d.size));
}

bool disconNoticeShown(const App& app) {
    return app.game.discon && app.game.discon->noticeShown();
}

void drawNetstat(App& app, int width, int height) {
    if (!app.game.session || !app.process.renderer)
        return;
    const auto& client = app.game.session->client;
    std::uint16_t latency = 0;
    if (const auto it = client.world.players.find(client.localPlayerId); it != client.world.players.end())
        latency = it->second.latency;
    const double frame = std::max(clientGameTime(app), 0.0);
    app.game.netstat.visible = app.game.netstatShown;
    app.game.netstat.draw(app.process.renderer, app.process.font.get(), width, height, client.datagramsReceived,
                          hudScale(width, height), static_cast<std::uint32_t>(frame), latency);
}

} // namespace qorsdl
