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
    app.discon = std::make_unique<DisconWindow>(
        resources, app.gameDir / "window",
        [&app] {
            if (app.session)
                app.session->client.leave();
        },
        [&app] {
            if (app.session)
                app.session->client.restartStallClock(); // and the question goes
        },
        logLine);
}

void makeMapDownload(App& app, const gui::Resources& resources) {
    try {
        app.mapDownload = std::make_unique<MapDownload>(resources, app.gameDir / "window", [&app] {
            if (app.session)
                app.session->client.leave();
        });
    } catch (const std::exception& e) {
        app.mapDownload.reset();
        logLine(fmt::format("mapdnld.wnd: {}", e.what()));
    }
}

void drawDiscon(App& app, int width, int height) {
    if (!app.discon)
        return;
    if (!app.session) {
        // The windows of a game that has gone.
        app.discon->update(false, false, SDL_GetTicks());
        app.discon->setNotice(std::nullopt);
        return;
    }
    if (!app.renderer)
        return;
    // A host of another process can stall; the one in this process
    // stands still only with the program.
    if (!app.localHost)
        app.session->client.setStallWatch(true);
    const auto& client = app.session->client;
    app.discon->update(client.stalled, client.timestampAsked, SDL_GetTicks());
    app.discon->setNotice(disconnectText(app));
    app.discon->draw(app.renderer, width, height);
}

bool disconEvent(App& app, const SDL_Event& e) {
    if (app.session && app.mapDownload && app.session->client.state == qor::client::ClientState::Downloading &&
        app.mapDownload->handleEvent(e, app.screenWidth, app.screenHeight))
        return true;
    return app.session && app.discon && app.discon->handleEvent(e, app.screenWidth, app.screenHeight);
}

void drawMapDownload(App& app, int width, int height) {
    if (!app.mapDownload || !app.session || app.session->client.state != qor::client::ClientState::Downloading)
        return;
    const auto& d = app.session->client.download;
    app.mapDownload->draw(app.renderer, width, height, downloadPercent(d.data.size(), d.size));
}

bool disconNoticeShown(const App& app) {
    return app.discon && app.discon->noticeShown();
}

void drawNetstat(App& app, int width, int height) {
    if (!app.session || !app.renderer)
        return;
    const auto& client = app.session->client;
    std::uint16_t latency = 0;
    if (const auto it = client.world.players.find(client.localPlayerId); it != client.world.players.end())
        latency = it->second.latency;
    const double frame = std::max(clientGameTime(app), 0.0);
    app.netstat.visible = app.netstatShown;
    app.netstat.draw(app.renderer, app.font.get(), width, height, client.datagramsReceived, hudScale(width, height),
                     static_cast<std::uint32_t>(frame), latency);
}

} // namespace qorsdl
