#include "qorsdl/src/app/small_screens.h"

#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/client_map.h"
#include "qorsdl/src/app/game_frame.h"
#include "qorsdl/src/ingame/hud_space.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace qorsdl {

void makeDisconWindow(LiveGame& game, const gui::Resources& resources) {
    game.discon = std::make_unique<DisconWindow>(
        resources, game.process.gameDir / "window",
        // The player gave up on a silent host: out at once, without
        // waiting for a confirmation it won't send.
        [&game] {
            if (game.session)
                game.session->client.giveUp();
        },
        [&game] {
            if (game.session)
                game.session->client.restartStallClock(); // and the question goes
        },
        logLine);
}

void makeMapDownload(LiveGame& game, const gui::Resources& resources) {
    try {
        game.mapDownload = std::make_unique<MapDownload>(resources, game.process.gameDir / "window", [&game] {
            if (game.session)
                game.session->client.leave();
        });
    } catch (const std::exception& e) {
        game.mapDownload.reset();
        logLine(fmt::format("mapdnld.wnd: {}", e.what()));
    }
}

void drawDiscon(LiveGame& game, int width, int height) {
    if (!game.discon)
        return;
    if (!game.session) {
        // The windows of a game that has gone.
        game.discon->update(false, false, SDL_GetTicks());
        game.discon->setNotice(std::nullopt);
        return;
    }
    if (!game.process.renderer)
        return;
    // A host of another process can stall; the one in this process
    // stands still only with the program, so its silence is not watched
    // (it would end the joins of a host that is busy loading a map).
    game.session->client.setStallWatch(!game.localHost);
    const auto& client = game.session->client;
    game.discon->update(client.stalled, client.timestampAsked, SDL_GetTicks());
    game.discon->setNotice(disconnectText(game));
    game.discon->draw(game.process.renderer, width, height);
}

bool disconEvent(LiveGame& game, const SDL_Event& e) {
    if (game.session && game.mapDownload && game.session->client.state == qor::client::ClientState::Downloading &&
        game.mapDownload->handleEvent(e, game.process.screenWidth, game.process.screenHeight))
        return true;
    return game.session && game.discon &&
           game.discon->handleEvent(e, game.process.screenWidth, game.process.screenHeight);
}

void drawMapDownload(LiveGame& game, int width, int height) {
    if (!game.mapDownload || !game.session || game.session->client.state != qor::client::ClientState::Downloading)
        return;
    const auto& d = game.session->client.download;
    game.mapDownload->draw(game.process.renderer, width, height, downloadPercent(d.data.size(), d.size));
}

void restWhileFetchingMap(LiveGame& game) {
    using S = qor::client::ClientState;
    constexpr std::uint64_t kFrameNs = 1000000000 / 60;
    const auto fetching = [&game] {
        return game.session &&
               (game.session->client.state == S::AwaitingMap || game.session->client.state == S::Downloading);
    };
    if (!fetching()) {
        game.mapFrameAt = 0;
        return;
    }
    const std::uint64_t last = std::exchange(game.mapFrameAt, SDL_GetTicksNS());
    if (last == 0)
        return;
    const std::uint64_t until = last + kFrameNs;
    for (std::uint64_t now = SDL_GetTicksNS(); now < until && fetching(); now = SDL_GetTicksNS()) {
        SDL_PumpEvents();
        if (SDL_HasEvents(SDL_EVENT_FIRST, SDL_EVENT_LAST))
            break;
        const auto restMs = static_cast<int>(std::min<std::uint64_t>((until - now) / 1000000 + 1, 4));
        game.session->waitForDatagram(restMs);
        game.session->pump();
    }
    game.mapFrameAt = SDL_GetTicksNS();
}

bool disconNoticeShown(const LiveGame& game) {
    return game.discon && game.discon->noticeShown();
}

void drawNetstat(LiveGame& game, int width, int height) {
    if (!game.session || !game.process.renderer)
        return;
    const auto& client = game.session->client;
    std::uint16_t latency = 0;
    if (const auto it = client.world.players.find(client.localPlayerId); it != client.world.players.end())
        latency = it->second.latency;
    const double frame = std::max(clientGameTime(game), 0.0);
    game.netstat.visible = game.netstatShown;
    game.netstat.draw(game.process.renderer, game.process.font.get(), width, height, client.datagramsReceived,
                      hudScale(width, height), static_cast<std::uint32_t>(frame), latency);
}

} // namespace qorsdl
