#include "qorsdl/src/app/game_input.h"

#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/live_game.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <utility>

namespace qorsdl {
namespace {

// A gesture goes out at most once a second (the laugh once every two).
void gesture(App& app, std::uint8_t kind) {
    const std::uint64_t now = SDL_GetTicks();
    const std::uint64_t gap = kind == 1 ? 2000 : 1000;
    auto [at, fresh] = app.gestureSent.try_emplace(kind, now);
    if (!fresh && now - at->second < gap)
        return;
    at->second = now;
    app.session->client.sendSocial(kind);
}

} // namespace

std::uint8_t directionTo(float dx, float dy) {
    const double turn = 2 * std::numbers::pi;
    const double a = (std::atan2(static_cast<double>(dy), static_cast<double>(dx)) + turn) * 256 / turn;
    return static_cast<std::uint8_t>(static_cast<long long>(a) % 256);
}

bool runActions(App& app, const std::vector<std::string>& names) {
    for (const std::string& name : names)
        runAction(app, name);
    return !names.empty();
}

bool runAction(App& app, std::string_view name) {
    const bool live = app.session != nullptr;
    if (name == "ToggleQuitMenu") {
        // No quit menu in this build: the quit it would offer.
        if (live) {
            if (app.bindings)
                app.bindings->heldKeys.clear();
            app.session->client.setMoveInput(0);
            app.session->client.setActionHeld(false);
            app.moving = false;
            requestQuit(app);
        }
        return true;
    }
    if (name == "Jump") {
        if (live) {
            const auto& client = app.session->client;
            const auto player = client.world.players.find(client.localPlayerId);
            const bool canAct = player != client.world.players.end() && !player->second.dead;
            if (canAct)
                app.session->client.pressJump();
            else
                app.session->client.pressRespawn();
        }
        return true;
    }
    if (name == "SwapWeapons") {
        if (live && app.session->client.swapWeapons())
            app.playSound(895, 100);
        return true;
    }
    if (name == "Taunt" || name == "Laugh" || name == "Point") {
        if (live)
            gesture(app, name == "Taunt" ? 2 : name == "Laugh" ? 1 : 4);
        return true;
    }
    if (name == "IncreaseGamma" || name == "DecreaseGamma") {
        app.gamma = std::clamp(app.gamma + (name == "IncreaseGamma" ? 1 : -1), 1, 10);
        app.playSound(921, 100);
        app.writeProgramSettings(currentProgramSettings(app));
        return true;
    }
    if (name == "IncreaseWindowSize" || name == "DecreaseWindowSize") {
        app.videoSizePercent = std::clamp(app.videoSizePercent + (name == "IncreaseWindowSize" ? 2 : -2), 40, 100);
        if (app.config)
            app.config->set("VideoSize", std::to_string(app.videoSizePercent));
        app.playSound(921, 100);
        return true;
    }
    if (name == "ScreenShot") {
        app.screenshotRequested = true;
        return true;
    }
    if (name == "ToggleGUI") {
        app.hudShown = !app.hudShown;
        return true;
    }
    if (name == "ToggleNetstat") {
        app.netstatShown = !app.netstatShown;
        app.playSound(921, 100);
        return true;
    }
    // The windows these open come later; the names are the game's all the same.
    static constexpr std::array<std::string_view, 20> kLater{
        "ToggleInventory",  "ToggleBook",  "ToggleMap",        "InvokeSlot1",  "InvokeSlot2",    "InvokeSlot3",
        "InvokeSlot4",      "InvokeSlot5", "PreviousSpellSet", "NextSpellSet", "SelectSpellSet", "PlaceTrapBomber",
        "QuickHealth",      "QuickMana",   "QuickCurePoison",  "Chat",         "TeamChat",       "ToggleConsole",
        "ToggleServerMenu", "ToggleRank"};
    if (std::find(kLater.begin(), kLater.end(), name) != kLater.end())
        return true;
    return name == "AutoSave" || name == "AutoLoad";
}

std::uint8_t pointerDirection(const App& app) {
    const auto pointer = app.mousePosition();
    if (app.session && app.session->client.localPositionKnown) {
        const auto& client = app.session->client;
        const float wx = app.camera[0] - static_cast<float>(app.screenWidth) / (2 * app.zoom) + pointer[0] / app.zoom;
        const float wy = app.camera[1] - static_cast<float>(app.screenHeight) / (2 * app.zoom) + pointer[1] / app.zoom;
        return directionTo(wx - static_cast<float>(client.localX), wy - static_cast<float>(client.localY));
    }
    return directionTo(pointer[0] - static_cast<float>(app.screenWidth) / 2,
                       pointer[1] - static_cast<float>(app.screenHeight) / 2);
}

void updateGameInput(App& app) {
    if (!app.session || !app.config)
        return;
    auto& client = app.session->client;
    const auto held = [&](std::string_view control) { return app.bindings && app.bindings->held(control); };
    const std::uint8_t facing = pointerDirection(app);
    if (held("MoveForward")) {
        client.setMoveInput(static_cast<std::uint16_t>(0x100 | facing));
        app.moving = true;
    } else {
        if (app.moving)
            client.setMoveInput(0);
        client.setFacing(facing);
        app.moving = false;
    }
    client.setActionHeld(held("Action"));
    const auto pointer = app.mousePosition();
    client.setCursor(
        static_cast<int>(app.camera[0] - static_cast<float>(app.screenWidth) / (2 * app.zoom) + pointer[0] / app.zoom),
        static_cast<int>(app.camera[1] - static_cast<float>(app.screenHeight) / (2 * app.zoom) +
                         pointer[1] / app.zoom));
}

bool gameInputEvent(App& app, const SDL_Event& e, const std::vector<std::string>& fired) {
    if (!app.session)
        return false;
    switch (e.type) {
        case SDL_EVENT_KEY_DOWN:
        case SDL_EVENT_MOUSE_BUTTON_DOWN:
        case SDL_EVENT_MOUSE_WHEEL:
            runActions(app, fired);
            return true;
        case SDL_EVENT_KEY_UP:
        case SDL_EVENT_MOUSE_BUTTON_UP:
            return true;
        default:
            return false;
    }
}

} // namespace qorsdl
