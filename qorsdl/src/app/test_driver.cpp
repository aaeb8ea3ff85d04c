#include "qorsdl/src/app/test_driver.h"

#include "qorsdl/src/app/app.h"

#include <fmt/format.h>

#include <cstring>

namespace qorsdl {
namespace {

// The text of the chat test outlives the events that point at it.
std::string& chatTestText() {
    static std::string text;
    return text;
}

void push(SDL_Event event) {
    SDL_PushEvent(&event);
}

void tapKey(SDL_Keycode key, SDL_Scancode scancode) {
    push(keyEvent(key, scancode, true));
    push(keyEvent(key, scancode, false));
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
    e.type = kind % 2 == 1 ? SDL_EVENT_MOUSE_BUTTON_DOWN : SDL_EVENT_MOUSE_BUTTON_UP;
    e.button.button = kind < 3 ? SDL_BUTTON_LEFT : SDL_BUTTON_RIGHT;
    e.button.down = kind % 2 == 1;
    e.button.x = x;
    e.button.y = y;
    return e;
}

void runGameTests(App& app) {
    if (!app.session || app.session->client.state != qor::client::ClientState::InGame || !app.options.testPlayer)
        return;
    const std::uint64_t now = SDL_GetTicks();
    if (app.inGameSince == 0)
        app.inGameSince = now;
    const std::uint64_t t = now - app.inGameSince;
    if (!app.testsArmed) {
        if (t <= 1000)
            return;
        app.session->client.pressRespawn();
        app.testsArmed = true;
        logLine("test input: armed");
    }
    // The chat test: Return, the text, Return.
    if (!app.options.chatTest.empty() && t > 2500) {
        chatTestText() = std::exchange(app.options.chatTest, {});
        logLine(fmt::format("test input: chat \"{}\"", chatTestText()));
        push(keyEvent(SDLK_RETURN, SDL_SCANCODE_RETURN, true));
        SDL_Event text{};
        text.type = SDL_EVENT_TEXT_INPUT;
        text.text.timestamp = SDL_GetTicksNS();
        text.text.text = chatTestText().c_str();
        push(text);
        push(keyEvent(SDLK_RETURN, SDL_SCANCODE_RETURN, true));
    }
    auto& script = app.options.mouseScript;
    while (!script.empty() && script.front().due <= t) {
        const ScriptedClick c = script.front();
        script.erase(script.begin());
        app.testPoint = std::array<float, 2>{c.x, c.y};
        switch (c.kind) {
            case 8: {
                const auto key = static_cast<SDL_Keycode>(c.x);
                logLine(fmt::format("test input: key {}", SDL_GetKeyName(key)));
                app.testPoint.reset();
                tapKey(key, SDL_SCANCODE_UNKNOWN);
                break;
            }
            case 5:
                app.testPoint.reset();
                tapKey(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
                break;
            case 7:
                // The walk to a point comes with the console's test commands.
                app.testPoint.reset();
                logLine("test input: goto not in this build");
                break;
            default:
                push(mouseEvent(c.kind, c.x, c.y));
                break;
        }
    }
}

} // namespace qorsdl
