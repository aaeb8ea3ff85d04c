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

// SDL's keys and the codes the settings file binds (the PC keyboard's scan
// codes, extended keys with 0x80 added).
constexpr std::array<std::pair<SDL_Scancode, std::int32_t>, 100> kKeyCodes{{
    {SDL_SCANCODE_ESCAPE, 0x01},      {SDL_SCANCODE_1, 0x02},           {SDL_SCANCODE_2, 0x03},
    {SDL_SCANCODE_3, 0x04},           {SDL_SCANCODE_4, 0x05},           {SDL_SCANCODE_5, 0x06},
    {SDL_SCANCODE_6, 0x07},           {SDL_SCANCODE_7, 0x08},           {SDL_SCANCODE_8, 0x09},
    {SDL_SCANCODE_9, 0x0A},           {SDL_SCANCODE_0, 0x0B},           {SDL_SCANCODE_MINUS, 0x0C},
    {SDL_SCANCODE_EQUALS, 0x0D},      {SDL_SCANCODE_BACKSPACE, 0x0E},   {SDL_SCANCODE_TAB, 0x0F},
    {SDL_SCANCODE_Q, 0x10},           {SDL_SCANCODE_W, 0x11},           {SDL_SCANCODE_E, 0x12},
    {SDL_SCANCODE_R, 0x13},           {SDL_SCANCODE_T, 0x14},           {SDL_SCANCODE_Y, 0x15},
    {SDL_SCANCODE_U, 0x16},           {SDL_SCANCODE_I, 0x17},           {SDL_SCANCODE_O, 0x18},
    {SDL_SCANCODE_P, 0x19},           {SDL_SCANCODE_LEFTBRACKET, 0x1A}, {SDL_SCANCODE_RIGHTBRACKET, 0x1B},
    {SDL_SCANCODE_RETURN, 0x1C},      {SDL_SCANCODE_LCTRL, 0x1D},       {SDL_SCANCODE_A, 0x1E},
    {SDL_SCANCODE_S, 0x1F},           {SDL_SCANCODE_D, 0x20},           {SDL_SCANCODE_F, 0x21},
    {SDL_SCANCODE_G, 0x22},           {SDL_SCANCODE_H, 0x23},           {SDL_SCANCODE_J, 0x24},
    {SDL_SCANCODE_K, 0x25},           {SDL_SCANCODE_L, 0x26},           {SDL_SCANCODE_SEMICOLON, 0x27},
    {SDL_SCANCODE_APOSTROPHE, 0x28},  {SDL_SCANCODE_GRAVE, 0x29},       {SDL_SCANCODE_LSHIFT, 0x2A},
    {SDL_SCANCODE_BACKSLASH, 0x2B},   {SDL_SCANCODE_Z, 0x2C},           {SDL_SCANCODE_X, 0x2D},
    {SDL_SCANCODE_C, 0x2E},           {SDL_SCANCODE_V, 0x2F},           {SDL_SCANCODE_B, 0x30},
    {SDL_SCANCODE_N, 0x31},           {SDL_SCANCODE_M, 0x32},           {SDL_SCANCODE_COMMA, 0x33},
    {SDL_SCANCODE_PERIOD, 0x34},      {SDL_SCANCODE_SLASH, 0x35},       {SDL_SCANCODE_RSHIFT, 0x36},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37}, {SDL_SCANCODE_LALT, 0x38},        {SDL_SCANCODE_SPACE, 0x39},
    {SDL_SCANCODE_CAPSLOCK, 0x3A},    {SDL_SCANCODE_F1, 0x3B},          {SDL_SCANCODE_F2, 0x3C},
    {SDL_SCANCODE_F3, 0x3D},          {SDL_SCANCODE_F4, 0x3E},          {SDL_SCANCODE_F5, 0x3F},
    {SDL_SCANCODE_F6, 0x40},          {SDL_SCANCODE_F7, 0x41},          {SDL_SCANCODE_F8, 0x42},
    {SDL_SCANCODE_F9, 0x43},          {SDL_SCANCODE_F10, 0x44},         {SDL_SCANCODE_NUMLOCKCLEAR, 0x45},
    {SDL_SCANCODE_SCROLLLOCK, 0x46},  {SDL_SCANCODE_KP_7, 0x47},        {SDL_SCANCODE_KP_8, 0x48},
    {SDL_SCANCODE_KP_9, 0x49},        {SDL_SCANCODE_KP_MINUS, 0x4A},    {SDL_SCANCODE_KP_4, 0x4B},
    {SDL_SCANCODE_KP_5, 0x4C},        {SDL_SCANCODE_KP_6, 0x4D},        {SDL_SCANCODE_KP_PLUS, 0x4E},
    {SDL_SCANCODE_KP_1, 0x4F},        {SDL_SCANCODE_KP_2, 0x50},        {SDL_SCANCODE_KP_3, 0x51},
    {SDL_SCANCODE_KP_0, 0x52},        {SDL_SCANCODE_KP_PERIOD, 0x53},   {SDL_SCANCODE_F11, 0x57},
    {SDL_SCANCODE_F12, 0x58},         {SDL_SCANCODE_KP_ENTER, 0x9C},    {SDL_SCANCODE_RCTRL, 0x9D},
    {SDL_SCANCODE_KP_DIVIDE, 0xB5},   {SDL_SCANCODE_PRINTSCREEN, 0xB7}, {SDL_SCANCODE_RALT, 0xB8},
    {SDL_SCANCODE_HOME, 0xC7},        {SDL_SCANCODE_UP, 0xC8},          {SDL_SCANCODE_PAGEUP, 0xC9},
    {SDL_SCANCODE_LEFT, 0xCB},        {SDL_SCANCODE_RIGHT, 0xCD},       {SDL_SCANCODE_END, 0xCF},
    {SDL_SCANCODE_DOWN, 0xD0},        {SDL_SCANCODE_PAGEDOWN, 0xD1},    {SDL_SCANCODE_INSERT, 0xD2},
    {SDL_SCANCODE_DELETE, 0xD3},
}};

bool chordHeld(const qor::config::Binding& b, const std::set<std::int32_t>& keys) {
    return !b.keys.empty() &&
           std::all_of(b.keys.begin(), b.keys.end(), [&](std::int32_t k) { return keys.contains(k); });
}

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

std::int32_t keyCodeOf(SDL_Scancode scancode) {
    for (const auto& [sdl, code] : kKeyCodes)
        if (sdl == scancode)
            return code;
    return 0;
}

std::int32_t mouseButtonCode(std::uint8_t button) {
    switch (button) {
        case SDL_BUTTON_LEFT:
            return 0x10000;
        case SDL_BUTTON_MIDDLE:
            return 0x10001;
        case SDL_BUTTON_RIGHT:
            return 0x10002;
        default:
            return 0;
    }
}

std::vector<std::string> HeldKeys::press(const qor::config::Config& config, std::int32_t code) {
    keys_.insert(code);
    std::vector<std::string> names;
    for (const qor::config::Binding& b : config.bindings)
        if (std::find(b.keys.begin(), b.keys.end(), code) != b.keys.end() && chordHeld(b, keys_))
            names.insert(names.end(), b.controls.begin(), b.controls.end());
    return names;
}

bool HeldKeys::controlHeld(const qor::config::Config& config, std::string_view control) const {
    for (const qor::config::Binding& b : config.bindings)
        if (std::find(b.controls.begin(), b.controls.end(), control) != b.controls.end() && chordHeld(b, keys_))
            return true;
    return false;
}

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
            app.heldKeys.clear();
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
    const qor::config::Config& config = *app.config;
    const std::uint8_t facing = pointerDirection(app);
    if (app.heldKeys.controlHeld(config, "MoveForward")) {
        client.setMoveInput(static_cast<std::uint16_t>(0x100 | facing));
        app.moving = true;
    } else {
        if (app.moving)
            client.setMoveInput(0);
        client.setFacing(facing);
        app.moving = false;
    }
    client.setActionHeld(app.heldKeys.controlHeld(config, "Action"));
    const auto pointer = app.mousePosition();
    client.setCursor(
        static_cast<int>(app.camera[0] - static_cast<float>(app.screenWidth) / (2 * app.zoom) + pointer[0] / app.zoom),
        static_cast<int>(app.camera[1] - static_cast<float>(app.screenHeight) / (2 * app.zoom) +
                         pointer[1] / app.zoom));
}

bool gameInputEvent(App& app, const SDL_Event& e) {
    if (!app.session || !app.config)
        return false;
    const qor::config::Config& config = *app.config;
    switch (e.type) {
        case SDL_EVENT_KEY_DOWN: {
            const std::int32_t code = keyCodeOf(e.key.scancode);
            if (code == 0 || e.key.repeat)
                return code != 0;
            return runActions(app, app.heldKeys.press(config, code));
        }
        case SDL_EVENT_KEY_UP:
            app.heldKeys.release(keyCodeOf(e.key.scancode));
            return true;
        case SDL_EVENT_MOUSE_BUTTON_DOWN:
            if (const std::int32_t code = mouseButtonCode(e.button.button))
                runActions(app, app.heldKeys.press(config, code));
            return true;
        case SDL_EVENT_MOUSE_BUTTON_UP:
            app.heldKeys.release(mouseButtonCode(e.button.button));
            return true;
        case SDL_EVENT_MOUSE_WHEEL: {
            // A wheel step is a press and a release at once.
            const std::int32_t code = e.wheel.y > 0 ? kWheelUp : kWheelDown;
            const auto names = app.heldKeys.press(config, code);
            app.heldKeys.release(code);
            runActions(app, names);
            return true;
        }
        default:
            return false;
    }
}

} // namespace qorsdl
