#include "qorsdl/src/app/game_tests.h"

#include "qorsdl/src/app/app.h"

#include <fmt/format.h>

namespace qorsdl {

SDL_Event mouseEvent(std::uint32_t kind, float x, float y) {
    SDL_Event e{};
    if (kind == 0) {
        e.type = SDL_EVENT_MOUSE_MOTION;
        e.motion.x = x;
        e.motion.y = y;
        return e;
    }
    const bool down = kind % 2 == 1;
    e.type = down ? SDL_EVENT_MOUSE_BUTTON_DOWN : SDL_EVENT_MOUSE_BUTTON_UP;
    e.button.button = kind < 3 ? SDL_BUTTON_LEFT : SDL_BUTTON_RIGHT;
    e.button.down = down;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    return e;
}

void runGameTests(App& app) {
    if (!app.session)
        return;
    auto& client = app.session->client;
    if (client.state != qor::client::ClientState::InGame)
        return;
    GameTests& g = app.gameTests;
    const std::uint64_t now = SDL_GetTicks();
    if (g.clockStart == 0)
        g.clockStart = now == 0 ? 1 : now;
    const std::uint64_t t = now - g.clockStart;

    // Arming, a second into the game: the player is up (respawned when dead)
    // and sent on its way.
    if (app.options.testPlayer && !g.armed && t > 1000) {
        client.pressRespawn();
        if (app.options.gotoPoint)
            client.goTo(app.options.gotoPoint->first, app.options.gotoPoint->second);
        g.armed = true;
    }
    if (!g.armed)
        return;

    // Hold-move: the right button goes down once and stays down, so the
    // player walks toward the pointer; where it is, once a second.
    if (app.options.holdMove && t > 1500) {
        if (!g.holdPressed) {
            SDL_Event e = mouseEvent(3, 0, 0);
            SDL_PushEvent(&e);
            g.holdPressed = true;
            g.lastHoldLog = now;
        } else if (now - g.lastHoldLog >= 1000) {
            g.lastHoldLog = now;
            const auto me = client.world.drawables.find(client.localPlayerId);
            const unsigned anim = me != client.world.drawables.end() ? me->second.animState : 0u;
            logLine(fmt::format("hold-move: at {},{} anim state {}", client.localX, client.localY, anim));
        }
    }
}

} // namespace qorsdl
