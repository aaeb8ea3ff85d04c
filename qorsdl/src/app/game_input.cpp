#include "qorsdl/src/app/game_input.h"
#include "qorsdl/src/app/game_overlays.h"
#include "qorsdl/src/app/mode_screens_setup.h"

#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/award_flight.h"
#include "qorsdl/src/app/game_chat.h"
#include "qorsdl/src/app/game_screens.h"
#include "qorsdl/src/app/game_tests.h"
#include "qorsdl/src/app/game_windows.h"
#include "qorsdl/src/app/live_game.h"
#include "qorsdl/src/app/server_options_setup.h"
#include "qorsdl/src/app/spell_book.h"
#include "qorsdl/src/cinematics/cinematics.h"
#include "qorsdl/src/windows/input_config_window.h"

#include "qor/core/files.h"
#include "qor/player/spell_sets.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <optional>
#include <random>
#include <utility>

namespace qorsdl {
namespace {

// A gesture goes out at most once a second (the laugh once every two).
void gesture(App& app, std::uint8_t kind) {
    const std::uint64_t now = SDL_GetTicks();
    const std::uint64_t gap = kind == 1 ? 2000 : 1000;
    auto [at, fresh] = app.game.gestureSent.try_emplace(kind, now);
    if (!fresh && now - at->second < gap)
        return;
    at->second = now;
    app.game.session->client.sendSocial(kind);
}

bool windowFileThere(const App& app, const char* name) {
    std::error_code error;
    return std::filesystem::exists(qor::resolveIgnoringCase(app.process.gameDir / "window" / name), error);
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
    const bool live = app.game.session != nullptr;
    if (name == "ToggleQuitMenu") {
        // An open screen closes first: the trade screens' top one, else the
        // inventory.
        if (app.game.tradeScreens && app.game.tradeScreens->cancel())
            return true;
        if (app.game.inventory && (app.game.inventory->mode == 1 || app.game.inventory->mode == 2)) {
            app.game.inventory->toggle();
            return true;
        }
        if (app.game.quitMenu) {
            // Aiming, a drag and a flight end before the menu opens.
            SpellBarState& bars = app.game.spellBarState;
            if (bars.aim.on) {
                bars.aim = {};
                bars.drag = {};
                return true;
            }
            if (bars.drag.on) {
                bars.drag = {};
                return true;
            }
            if (app.game.awardFlight.on && !app.game.quitMenu->showing())
                finishAwardFlight(app);
            if (live) {
                // The menu takes the input: what the game held is let go.
                if (app.process.bindings)
                    app.process.bindings->heldKeys.clear();
                app.game.quitMenu->toggle();
            }
            return true;
        }
        // Without the menu's window file: the quit it would offer.
        if (live) {
            if (app.process.bindings)
                app.process.bindings->heldKeys.clear();
            app.game.session->client.setMoveInput(0);
            app.game.session->client.setActionHeld(false);
            app.game.moving = false;
            requestQuit(app);
        }
        return true;
    }
    if (name == "Jump") {
        if (live) {
            const auto& client = app.game.session->client;
            const auto player = client.world.players.find(client.localPlayerId);
            const bool canAct = player != client.world.players.end() && !player->second.dead;
            if (canAct)
                app.game.session->client.pressJump();
            else
                app.game.session->client.pressRespawn();
        }
        return true;
    }
    if (name == "SwapWeapons") {
        if (live && app.game.session->client.swapWeapons())
            app.process.playSound(895, 100);
        return true;
    }
    if (name == "Taunt" || name == "Laugh" || name == "Point") {
        if (live)
            gesture(app, name == "Taunt" ? 2 : name == "Laugh" ? 1 : 4);
        return true;
    }
    if (name == "IncreaseGamma" || name == "DecreaseGamma") {
        app.process.gamma = std::clamp(app.process.gamma + (name == "IncreaseGamma" ? 1 : -1), 1, 10);
        app.process.playSound(921, 100);
        app.process.writeProgramSettings(currentProgramSettings(app));
        return true;
    }
    if (name == "IncreaseWindowSize" || name == "DecreaseWindowSize") {
        app.process.videoSizePercent =
            std::clamp(app.process.videoSizePercent + (name == "IncreaseWindowSize" ? 2 : -2), 40, 100);
        if (app.process.config)
            app.process.config->set("VideoSize", std::to_string(app.process.videoSizePercent));
        app.process.playSound(921, 100);
        return true;
    }
    if (name == "ScreenShot") {
        app.process.screenshotRequested = true;
        return true;
    }
    if (name == "ToggleGUI") {
        app.game.hudShown = !app.game.hudShown;
        return true;
    }
    if (name == "ToggleNetstat") {
        app.game.netstatShown = !app.game.netstatShown;
        app.process.playSound(921, 100);
        return true;
    }
    if (name == "ToggleInventory") {
        if (app.game.inventory)
            app.game.inventory->toggle();
        else if (live && app.game.missingLogged.insert("inventory").second)
            logLine("keys: ToggleInventory opens the inventory, and this game has none (no thing art or sprites)");
        return true;
    }
    if (name == "ToggleServerMenu") {
        // The host's settings window, while this program hosts the game.
        if (app.game.localHost && !windowFileThere(app, "servopts.wnd")) {
            if (app.game.missingLogged.insert("servopts.wnd").second)
                logLine(
                    "keys: ToggleServerMenu opens the server options, and the game folder has no "
                    "window/servopts.wnd");
            return true;
        }
        toggleServerOptions(app);
        return true;
    }
    if (name == "Chat" || name == "TeamChat") {
        if (live)
            openChat(app, name == "TeamChat");
        return true;
    }
    if (name.size() == 11 && name.starts_with("InvokeSlot") && name[10] >= '1' && name[10] <= '5') {
        invokeSlot(app, name[10] - '1');
        return true;
    }
    if (name == "PreviousSpellSet" || name == "NextSpellSet") {
        stepSpellSet(app, name == "NextSpellSet" ? 1 : -1);
        return true;
    }
    if (name == "SelectSpellSet") {
        tapSpellSet(app);
        return true;
    }
    if (name == "PlaceTrapBomber") {
        castTrap(app);
        return true;
    }
    if (name == "ToggleBook") {
        toggleBook(app);
        return true;
    }
    if (name == "QuickHealth" || name == "QuickMana" || name == "QuickCurePoison") {
        quickPotion(app, name == "QuickHealth" ? 0 : name == "QuickMana" ? 1 : 2);
        return true;
    }
    if (name == "ToggleMap") {
        toggleMinimap(app);
        return true;
    }
    if (name == "ToggleRank") {
        toggleRank(app);
        return true;
    }
    if (name == "ToggleConsole")
        return true;
    if (name == "AutoSave" || name == "AutoLoad") {
        // Only a solo game this program hosts saves and loads from a key.
        const bool solo = app.game.session && (app.game.session->client.world.gameFlags & 0x800u) != 0;
        if (!solo || !app.game.localHost)
            return true;
        if (!app.game.localHost->canSave()) {
            app.process.playSound(231, 100);
            return true;
        }
        if (name == "AutoSave") {
            app.process.playSound(921, 100);
            app.game.localHost->saveGame("AUTOSAVE");
        } else if (app.game.cinematics) {
            app.game.cinematics->autoLoadKey();
        }
        return true;
    }
    return false;
}

int playerClass(const App& app) {
    if (app.game.session) {
        const auto& client = app.game.session->client;
        if (const auto p = client.world.players.find(client.localPlayerId); p != client.world.players.end())
            return p->second.playerClass;
    }
    return static_cast<int>(app.process.playerSetup.playerClass);
}

bool abilitiesOnly(const App& app) {
    return playerClass(app) == 0 && !(app.game.session && app.game.session->client.world.castersBarForWarriors);
}

void quickPotion(App& app, int kind) {
    if (!app.game.inventory || !app.game.session || kind < 0 || kind > 2)
        return;
    if (kind == 1 && abilitiesOnly(app))
        return;
    if (const std::uint32_t item = app.game.inventory->potions.itemFor(app.game.inventory->grid, kind); item != 0)
        app.game.session->client.tryUse(static_cast<std::uint16_t>(item & 0xFFFF));
}

std::array<float, 2> screenToWorld(const App& app, float x, float y) {
    return {app.process.camera[0] - static_cast<float>(app.process.screenWidth) / (2 * app.process.zoom) +
                x / app.process.zoom,
            app.process.camera[1] - static_cast<float>(app.process.screenHeight) / (2 * app.process.zoom) +
                y / app.process.zoom};
}

std::uint8_t pointerDirection(const App& app) {
    const auto pointer = app.process.mousePosition();
    if (app.game.session && app.game.session->client.localPositionKnown) {
        const auto& client = app.game.session->client;
        const auto [wx, wy] = screenToWorld(app, pointer[0], pointer[1]);
        return directionTo(wx - static_cast<float>(client.localX), wy - static_cast<float>(client.localY));
    }
    return directionTo(pointer[0] - static_cast<float>(app.process.screenWidth) / 2,
                       pointer[1] - static_cast<float>(app.process.screenHeight) / 2);
}

void updateGameInput(App& app) {
    // What a test run scripts arrives as events, before the frame's input.
    runGameTests(app);
    if (!app.game.session || !app.process.config)
        return;
    auto& client = app.game.session->client;
    const auto held = [&](std::string_view control) {
        return app.process.bindings && app.process.bindings->held(control);
    };
    // While the 3D view steers, its heading is the facing.
    const std::optional<std::uint8_t> viewFacing = app.process.view3d.facing();
    const bool steers = viewFacing.has_value();
    const std::uint8_t facing = steers ? *viewFacing : pointerDirection(app);
    const bool actionHeld = held("Action");
    if (held("MoveForward") || app.process.view3d.wantsMove(actionHeld)) {
        const std::uint8_t code = steers ? app.process.view3d.moveDirection(facing, actionHeld) : facing;
        client.setMoveInput(static_cast<std::uint16_t>(0x100 | code));
        app.game.moving = true;
    } else {
        if (app.game.moving)
            client.setMoveInput(0);
        client.setFacing(facing);
        app.game.moving = false;
    }
    client.setActionHeld(held("Action"));
    // While InvertSpellTarget is held, the spells of the current set that may
    // go either way go the other way.
    const bool inverted = held("InvertSpellTarget") && !app.game.spellBarState.expanded;
    if (inverted != app.game.spellBarState.targetInverted) {
        app.game.spellBarState.targetInverted = inverted;
        for (auto& slot : app.game.spellBars.sets[std::min<std::size_t>(app.game.spellBars.currentSet, 4)])
            if (slot.id != 0 && (static_cast<std::uint32_t>(slot.id) & kMixedAbilityBit) == 0 && !abilitiesOnly(app) &&
                (qor::player::spellFlags(&app.process.things, slot.id) & (0x200000u | 0x400u)) == 0)
                slot.flag = !slot.flag;
        app.process.playSound(921, 100);
    }
    const auto pointer = app.process.mousePosition();
    const auto [wx, wy] = screenToWorld(app, pointer[0], pointer[1]);
    client.setCursor(static_cast<int>(wx), static_cast<int>(wy));
}

bool gameInputEvent(App& app, const SDL_Event& e, const std::vector<std::string>& fired) {
    if (!app.game.session)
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

void tryPickUp(App& app, std::uint16_t id) {
    if (!app.game.session)
        return;
    auto& client = app.game.session->client;
    const auto& world = client.world;
    const auto object = world.drawables.find(id);
    if (object != world.drawables.end() && app.game.inventory && object->second.type != 0 &&
        object->second.type <= app.process.things.types.size()) {
        const std::string& type = app.process.things.types[object->second.type - 1u].name;
        const bool gold = type == "Gold" || type == "QuestGoldPile" || type == "QuestGoldChest";
        if (!gold &&
            app.game.inventory->roomFor(object->second.type, 1, world, static_cast<int>(world.gameFlags)) <= 0) {
            app.process.playSound(925, 100);
            app.game.systemMessage(app.process.randomText("pickup.c:CarryingTooMuch"));
            return;
        }
    }
    client.tryGet(id);
}

namespace {

// The output size the windows lay out in.
std::array<int, 2> outputSize(const App& app) {
    int w = app.process.screenWidth, h = app.process.screenHeight;
    if (app.process.renderer)
        SDL_GetCurrentRenderOutputSize(app.process.renderer, &w, &h);
    return {w, h};
}

// What the pointer decision answers, as a pointer picture.
int pointerKindOf(int decision) {
    static constexpr std::array<int, 7> kKinds{0, 2, 15, 16, 4, 3, 13};
    return decision > 0 && decision < 7 ? kKinds[static_cast<std::size_t>(decision)] : 0;
}

// The pointer picture for the object under the pointer; 0 keeps the kind.
int objectPointerKind(App& app) {
    if (!app.game.session || !app.process.thingArt || !app.game.pointerObject)
        return 0;
    const auto& client = app.game.session->client;
    const auto& world = client.world;
    const auto self = world.drawables.find(client.localPlayerId);
    const auto object = world.drawables.find(*app.game.pointerObject);
    if (self == world.drawables.end() || object == world.drawables.end())
        return 0;
    const TypeArt* art = app.process.thingArt->byType(object->second.type);
    if (!art)
        return 0;
    CursorTarget target;
    target.classes = art->classes;
    target.subclasses = art->subclasses;
    target.state = object->second.stateByteKnown ? object->second.stateByte : 0;
    target.usable = 1;
    target.closedMimic = art->name == "Mimic" && object->second.stateByte == 0 ? 1 : 0;
    const std::int64_t dx = object->second.x - self->second.x, dy = object->second.y - self->second.y;
    target.distance2 = dx * dx + dy * dy;
    CursorFlags flags;
    flags.tradeOpen = world.trade.mode != 0 ? 1 : 0;
    flags.dragging = app.game.inventory && app.game.inventory->dragging ? 1 : 0;
    flags.mayTake = 1;
    return pointerKindOf(cursorRule(target, flags));
}

bool windowHoldsInput(const App& app) {
    return app.process.inputConfig && app.process.inputConfig->isOpen;
}

} // namespace

void choosePointer(App& app, bool inGame) {
    const HoverRecord& hover = app.game.liveScene.hover;
    app.game.pointerObject = hover.cursorObject;
    app.game.pointerTarget = hover.actionObject;
    if (windowHoldsInput(app)) {
        app.game.cursorKind = 0;
        return;
    }
    if (app.game.targeting) {
        app.game.cursorKind = 5;
        return;
    }
    int kind = 14;
    if (inGame) {
        const auto [w, h] = outputSize(app);
        const auto mouse = app.process.mousePosition();
        const bool overInventory = app.game.inventory && app.game.inventory->hitTest(w, h, mouse[0], mouse[1]);
        if (app.game.inventory)
            if (const auto identify = app.game.inventory->identifyCursor(w, h, mouse[0], mouse[1])) {
                app.game.cursorKind = *identify;
                return;
            }
        if (app.game.tradeScreens) {
            TradeScreens& trade = *app.game.tradeScreens;
            const bool open = trade.shopOpen || trade.tradeOpen || trade.dialogOpen;
            const bool overTrade = open && trade.hitTest(w, h, mouse[0], mouse[1]);
            // Over the inventory while trading, the screens' kind shows, but
            // never the buying one: the player's own items are not for sale.
            if (overInventory && !overTrade && open) {
                const auto k = trade.cursorKind();
                app.game.cursorKind = k && *k != CursorKind::CursorBuy ? static_cast<int>(*k) : 0;
                return;
            }
            if (overTrade) {
                app.game.cursorKind = static_cast<int>(trade.cursorKind().value_or(CursorKind::CursorSelect));
                return;
            }
        }
        const bool overPanel = app.game.creaturePanel && app.game.creaturePanel->state != CreaturePanel::Hidden &&
                               app.game.creaturePanel->hitTest(w, h, mouse[0], mouse[1]);
        const bool overHud =
            app.game.hud && app.game.session &&
            app.game.hud->hitTest(app.game.session->client.world, app.game.session->client.localPlayerId, hudView(app),
                                  w, h, mouse[0], mouse[1]);
        if (overInventory || overPanel || overHud) {
            app.game.cursorKind = 0;
            return;
        }
        if (modeUisHover(app, mouse[0], mouse[1])) {
            app.game.cursorKind = 2;
            return;
        }
        if (const int k = objectPointerKind(app))
            kind = k;
    }
    app.game.cursorKind = kind;
}

void drawPointer(App& app, int kind, float scale) {
    if (!app.process.cursors || !app.process.renderer)
        return;
    if (!app.process.testPoint && SDL_GetMouseFocus() != app.process.window)
        return;
    const auto mouse = app.process.mousePosition();
    int frame = 0;
    CursorTint tint;
    if (kind == 14) {
        const auto [w, h] = outputSize(app);
        const float s = std::max(1.0f, scale);
        frame =
            moveCursorFrame(false, mouse[0] / s, mouse[1] / s, static_cast<float>(w) / s, static_cast<float>(h) / s);
    }
    // The game's own pointer replaces the system's while it is drawn.
    if (SDL_CursorVisible())
        SDL_HideCursor();
    app.process.cursors->draw(app.process.renderer, kind, frame, tint, mouse[0], mouse[1], std::max(1.0f, scale));
}

bool gamePointerEvent(App& app, const SDL_Event& e) {
    if (!app.game.session)
        return false;
    const bool press = e.type == SDL_EVENT_MOUSE_BUTTON_DOWN;
    const bool release = e.type == SDL_EVENT_MOUSE_BUTTON_UP;
    if (!press && !release && e.type != SDL_EVENT_MOUSE_WHEEL && e.type != SDL_EVENT_MOUSE_MOTION)
        return false;
    const std::optional<std::uint32_t> key =
        press || release ? keyOfMouseButton(e.button.button) : std::optional<std::uint32_t>{};
    // The held keys follow every release, whoever takes it.
    if (release && key && app.process.bindings)
        app.process.bindings->release(*key);
    if (release && modeUisReleased(app, e))
        return true;
    const auto [w, h] = outputSize(app);
    if (liveWindowsEvent(app, e, w, h))
        return press || release || e.type == SDL_EVENT_MOUSE_WHEEL;
    if (!release && modeUisEvent(app, e))
        return true;
    if (!press)
        return release;
    if (!key || !app.process.config || !app.process.bindings)
        return true;
    auto& client = app.game.session->client;
    // Presses the button in the bindings, and sends `request` instead of the
    // action the button would start.
    const auto pressWith = [&](const std::function<void()>& request) {
        std::vector<std::string> names = app.process.bindings->press(*key);
        if (std::find(names.begin(), names.end(), "Action") != names.end()) {
            request();
            app.process.bindings->heldKeys.erase(*key);
            std::erase(names, std::string("Action"));
        }
        runActions(app, names);
    };
    const int kind = app.game.cursorKind;
    if (kind == 13 && (app.game.pointerTarget || app.game.pointerObject)) {
        pressWith([&] {
            if (app.game.pointerTarget) {
                client.tryCollide(static_cast<std::uint16_t>(*app.game.pointerTarget | 0x8000));
                return;
            }
            const auto object = client.world.drawables.find(*app.game.pointerObject);
            const TypeArt* art = object != client.world.drawables.end() && app.process.thingArt
                                     ? app.process.thingArt->byType(object->second.type)
                                     : nullptr;
            if (art && (art->classes & (0x20000000u | 0x400000u)))
                client.tryCollide(static_cast<std::uint16_t>(*app.game.pointerObject | 0x8000));
        });
        return true;
    }
    if ((kind == 3 || kind == 4) && app.game.pointerObject) {
        const std::uint16_t id = *app.game.pointerObject;
        pressWith([&] {
            if (kind == 3)
                client.openShop(id);
            else
                client.startDialog(id);
        });
        return true;
    }
    const std::string pickup = app.process.config->get("MousePickup").value_or("");
    const std::uint32_t pickupKey = pickup == "Right" ? 0x10002u : pickup == "Middle" ? 0x10001u : 0x10000u;
    if (*key == pickupKey && (kind == 2 || kind == 16) && app.game.pointerObject) {
        tryPickUp(app, *app.game.pointerObject);
        return true;
    }
    runActions(app, app.process.bindings->press(*key));
    return true;
}

} // namespace qorsdl
