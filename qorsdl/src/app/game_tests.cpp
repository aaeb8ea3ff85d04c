#include "qorsdl/src/app/game_tests.h"

#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/test_drivers.h"

#include <fmt/format.h>

namespace qorsdl {
namespace {

void push(SDL_Event event) {
    SDL_PushEvent(&event);
}

void tapKey(SDL_Keycode key, SDL_Scancode scancode) {
    push(keyEvent(key, scancode, true));
    push(keyEvent(key, scancode, false));
}

// The pointer on the player, in the middle of the screen where the camera
// keeps him: a scripted walk then walks. With the pointer far off the
// player runs, and at a run he turns too wide to come within reach of the
// walk's turning points, circling the first of them.
void pointAtPlayer(Process& process) {
    float x = static_cast<float>(process.screenWidth) / 2, y = static_cast<float>(process.screenHeight) / 2;
    if (process.letterboxed) {
        x += process.letterbox.x;
        y += process.letterbox.y;
    }
    process.testPoint = std::array<float, 2>{x, y};
}

// The timed entries of --mouse-script that are due by test time t.
void playMouseScript(LiveGame& game, std::uint64_t t) {
    auto& script = game.process.options.mouseScript;
    while (!script.empty() && script.front().due <= t) {
        const ScriptedClick c = script.front();
        script.erase(script.begin());
        game.process.testPoint = std::array<float, 2>{c.x, c.y};
        switch (c.kind) {
            case 8: {
                const auto key = static_cast<SDL_Keycode>(c.x);
                logLine(fmt::format("test input: key {}", SDL_GetKeyName(key)));
                game.process.testPoint.reset();
                tapKey(key, SDL_SCANCODE_UNKNOWN);
                break;
            }
            case 5:
                game.process.testPoint.reset();
                tapKey(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
                break;
            case 7:
                pointAtPlayer(game.process);
                if (game.session)
                    game.session->client.goTo(c.x, c.y);
                logLine(fmt::format("test input: goto {},{}", c.x, c.y));
                break;
            default:
                push(mouseEvent(c.kind, c.x, c.y));
                break;
        }
    }
}

} // namespace

SDL_Event keyEvent(SDL_Keycode key, SDL_Scancode scancode, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP;
    e.key.key = key;
    e.key.scancode = scancode != SDL_SCANCODE_UNKNOWN ? scancode : SDL_GetScancodeFromKey(key, nullptr);
    e.key.down = down;
    e.key.timestamp = SDL_GetTicksNS();
    return e;
}

SDL_Event mouseEvent(std::uint32_t kind, float x, float y) {
    SDL_Event e{};
    e.common.timestamp = SDL_GetTicksNS();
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

void runGameTests(LiveGame& game) {
    if (!game.session)
        return;
    auto& client = game.session->client;
    if (client.state != qor::client::ClientState::InGame)
        return;
    GameTests& g = game.process.gameTests;
    const std::uint64_t now = SDL_GetTicks();
    if (g.clockStart == 0)
        g.clockStart = now == 0 ? 1 : now;
    const std::uint64_t t = now - g.clockStart;

    // Arming, a second into the game: the player is up (respawned when dead)
    // and sent on its way.
    if (game.process.options.testPlayer && !g.armed && t > 1000) {
        client.pressRespawn();
        if (game.process.options.gotoPoint) {
            if (!game.process.testPoint)
                pointAtPlayer(game.process);
            client.goTo(game.process.options.gotoPoint->first, game.process.options.gotoPoint->second);
        }
        g.armed = true;
        logLine("test input: armed");
    }
    if (!g.armed)
        return;
    if (game.process.options.pickupTest)
        pickupTestStep(game);
    dequipTestStep(game, t);
    awardTestStep(game, t);

    // The chat test: Return, the text, Return.
    if (!game.process.options.chatTest.empty() && t > 2500) {
        g.chatText = std::exchange(game.process.options.chatTest, {});
        logLine(fmt::format("test input: chat \"{}\"", g.chatText));
        push(keyEvent(SDLK_RETURN, SDL_SCANCODE_RETURN, true));
        SDL_Event text{};
        text.type = SDL_EVENT_TEXT_INPUT;
        text.text.timestamp = SDL_GetTicksNS();
        text.text.text = g.chatText.c_str();
        push(text);
        push(keyEvent(SDLK_RETURN, SDL_SCANCODE_RETURN, true));
    }
    playMouseScript(game, t);

    // Hold-move: the right button goes down once and stays down, so the
    // player walks toward the pointer; where it is, once a second.
    if (game.process.options.holdMove && t > 1500) {
        if (!g.holdPressed) {
            push(mouseEvent(3, 0, 0));
            g.holdPressed = true;
            g.lastHoldLog = now;
        } else if (now - g.lastHoldLog >= 1000) {
            g.lastHoldLog = now;
            const auto me = client.world.drawables.find(client.localPlayerId);
            const unsigned anim = me != client.world.drawables.end() ? me->second.animState : 0u;
            logLine(fmt::format("hold-move: at {},{} anim state {}", client.localX, client.localY, anim));
        }
    }
    fakeScreenStep(game, t);
    castTestStep(game, t);
}

} // namespace qorsdl
