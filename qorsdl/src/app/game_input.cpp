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
#include "qorsdl/src/ingame/cursors.h"
#include "qorsdl/src/live/mouse_pick.h"
#include "qorsdl/src/windows/input_config_window.h"

#include "qor/core/files.h"
#include "qor/player/spell_sets.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <optional>
#include <random>
#include <utility>

namespace qorsdl {
namespace {

// A gesture goes out at most once a second (the laugh once every two).
void gesture(LiveGame& game, std::uint8_t kind) {
    const std::uint64_t now = SDL_GetTicks();
    const std::uint64_t gap = kind == 1 ? 2000 : 1000;
    auto [at, fresh] = game.gestureSent.try_emplace(kind, now);
    if (!fresh && now - at->second < gap)
        return;
    at->second = now;
    game.session->client.sendSocial(kind);
}

bool windowFileThere(const Process& process, const char* name) {
    std::error_code error;
    return std::filesystem::exists(qor::resolveIgnoringCase(process.gameDir / "window" / name), error);
}

} // namespace

namespace {

// The player's held input let go, as when a menu takes the keys.
void releaseGameInput(LiveGame& game) {
    if (game.process.bindings)
        game.process.bindings->heldKeys.clear();
    game.moving = false;
    if (game.session) {
        game.session->client.setMoveInput(0);
        game.session->client.setActionHeld(false);
    }
}

} // namespace

void escapeLayer(LiveGame& game) {
    // Escape peels one layer a press: an aim or a drag on the spell bar, the
    // open menu, a flight into the bar, the top trade screen, the chooser,
    // the book, the inventory; only then does the menu open.
    SpellBarState& bars = game.spellBarState;
    if (bars.aim.on) {
        bars.aim = {};
        bars.drag = {};
        return;
    }
    if (bars.drag.on) {
        bars.drag = {};
        return;
    }
    if (game.quitMenu && game.quitMenu->showing()) {
        game.quitMenu->toggle();
        releaseGameInput(game);
        return;
    }
    if (game.awardFlight.on) {
        finishAwardFlight(game);
        return;
    }
    if (game.tradeScreens && game.tradeScreens->cancel())
        return;
    const auto closeInventory = [&game] {
        if (game.inventory && (game.inventory->mode == 1 || game.inventory->mode == 2))
            game.inventory->toggle();
    };
    const auto closeBook = [&game] {
        if (game.spellBook && game.spellBook->isOpen)
            game.spellBook->close(false);
    };
    if (bars.expanded) {
        setSpellBarExpanded(game, false);
        closeBook();
        closeInventory();
        return;
    }
    if (game.spellBook && game.spellBook->isOpen) {
        closeBook();
        closeInventory();
        return;
    }
    if (game.inventory && (game.inventory->mode == 1 || game.inventory->mode == 2)) {
        closeInventory();
        return;
    }
    if (!game.session)
        return;
    // Without the menu's window file: the quit it would offer.
    if (!game.quitMenu) {
        releaseGameInput(game);
        game.quitGame();
        return;
    }
    // While the hosted world forbids saving (a moment of its own), the
    // menu that offers the save stays shut.
    if (game.localHost && !game.localHost->canSave()) {
        game.process.playSound(231, 100);
        return;
    }
    game.quitMenu->toggle();
    releaseGameInput(game);
}

bool runActions(LiveGame& game, const std::vector<std::string>& names, GameRequests& asked) {
    // Escape's layers stand for the whole press: a key bound to more runs
    // only them.
    if (game.quitMenu && std::find(names.begin(), names.end(), "ToggleQuitMenu") != names.end()) {
        escapeLayer(game);
        return true;
    }
    for (const std::string& name : names)
        runAction(game, name, asked);
    return !names.empty();
}

bool runAction(LiveGame& game, std::string_view name, GameRequests& asked) {
    const bool live = game.session != nullptr;
    if (name == "ToggleQuitMenu") {
        escapeLayer(game);
        return true;
    }
    if (name == "Jump") {
        if (live) {
            const auto& client = game.session->client;
            const auto player = client.world.players.find(client.localPlayerId);
            // An observer (status bit 0) is out of play as the dead are:
            // his Jump asks to come back in.
            const bool canAct =
                player != client.world.players.end() && !player->second.dead && (player->second.status & 1) == 0;
            if (canAct)
                game.session->client.pressJump();
            else
                game.session->client.pressRespawn();
        }
        return true;
    }
    if (name == "SwapWeapons") {
        if (live && game.session->client.swapWeapons())
            game.process.playSound(895, 100);
        return true;
    }
    if (name == "Taunt" || name == "Laugh" || name == "Point") {
        if (live)
            gesture(game, name == "Taunt" ? 2 : name == "Laugh" ? 1 : 4);
        return true;
    }
    if (name == "IncreaseGamma" || name == "DecreaseGamma") {
        game.process.gamma = std::clamp(game.process.gamma + (name == "IncreaseGamma" ? 1 : -1), 1, 10);
        game.process.playSound(921, 100);
        asked.saveSettings = true;
        return true;
    }
    if (name == "IncreaseWindowSize" || name == "DecreaseWindowSize") {
        game.process.videoSizePercent =
            std::clamp(game.process.videoSizePercent + (name == "IncreaseWindowSize" ? 2 : -2), 40, 100);
        if (game.process.config)
            game.process.config->set("VideoSize", std::to_string(game.process.videoSizePercent));
        game.process.playSound(921, 100);
        return true;
    }
    if (name == "ScreenShot") {
        game.process.screenshotRequested = true;
        return true;
    }
    if (name == "ToggleGUI") {
        game.hudShown = !game.hudShown;
        return true;
    }
    if (name == "ToggleNetstat") {
        game.netstatShown = !game.netstatShown;
        game.process.playSound(921, 100);
        return true;
    }
    if (name == "ToggleInventory") {
        if (game.inventory)
            game.inventory->toggle();
        else if (live && game.missingLogged.insert("inventory").second)
            logLine("keys: ToggleInventory opens the inventory, and this game has none (no thing art or sprites)");
        return true;
    }
    if (name == "ToggleServerMenu") {
        // The host's settings of a network game this program hosts, not a
        // quest's, a mode's or an edit session's.
        const std::uint32_t flags = live ? game.session->client.world.gameFlags : 0;
        if ((flags & 0x2000u) && !(flags & 0x1000u) && game.localHost && !game.localHost->hasMode() &&
            !game.localHost->hasEditSession())
            asked.serverMenu = !asked.serverMenu;
        return true;
    }
    if (name == "Chat" || name == "TeamChat") {
        if (live)
            openChat(game, name == "TeamChat");
        return true;
    }
    if (spellBarControl(game, name))
        return true;
    if (name == "ToggleBook") {
        toggleBook(game);
        return true;
    }
    if (name == "QuickHealth" || name == "QuickMana" || name == "QuickCurePoison") {
        quickPotion(game, name == "QuickHealth" ? 0 : name == "QuickMana" ? 1 : 2);
        return true;
    }
    if (name == "ToggleMap") {
        toggleMinimap(game);
        return true;
    }
    if (name == "ToggleRank") {
        asked.rankPage = !asked.rankPage;
        return true;
    }
    if (name == "ToggleConsole")
        return true;
    if (name == "AutoSave" || name == "AutoLoad") {
        // Only a solo game this program hosts saves and loads from a key.
        const bool solo = game.session && (game.session->client.world.gameFlags & 0x800u) != 0;
        if (!solo || !game.localHost)
            return true;
        if (!game.localHost->canSave()) {
            game.process.playSound(231, 100);
            return true;
        }
        if (name == "AutoSave") {
            game.process.playSound(921, 100);
            game.localHost->saveGame("AUTOSAVE");
        } else if (game.cinematics) {
            game.cinematics->autoLoadKey();
        }
        return true;
    }
    return false;
}

void quickPotion(LiveGame& game, int kind) {
    if (!game.inventory || !game.session || kind < 0 || kind > 2)
        return;
    if (kind == 1 && game.abilitiesOnly())
        return;
    if (const std::uint32_t item = game.inventory->potions.itemFor(game.inventory->grid, kind); item != 0)
        game.session->client.tryUse(static_cast<std::uint16_t>(item & 0xFFFF));
}

std::uint8_t pointerDirection(const LiveGame& game) {
    const auto pointer = game.process.mousePosition();
    if (game.session && game.session->client.localPositionKnown) {
        const auto& client = game.session->client;
        auto [wx, wy] = game.process.screenToWorld(pointer[0], pointer[1]);
        // On a thing, the pointer lies somewhere on its drawn body, which
        // stands above the ground it occupies and spreads well to either side
        // of it: the player turns to the thing itself. Toward the pointer's
        // column on the thing's row instead, a big creature pressed against
        // him, or one a crowd has pushed onto him, lies outside the swing's
        // arc whenever the press is off its middle.
        if (game.pointerObject)
            if (const auto* d = client.world.find(*game.pointerObject)) {
                wx = static_cast<float>(std::clamp<std::int32_t>(d->x, 0, 65535));
                wy = static_cast<float>(std::clamp<std::int32_t>(d->y, 0, 65535));
            }
        return static_cast<std::uint8_t>(facingDirection(std::nullopt, static_cast<float>(client.localX),
                                                         static_cast<float>(client.localY), wx, wy));
    }
    return static_cast<std::uint8_t>(facingDirection(std::nullopt, static_cast<float>(game.process.screenWidth) / 2,
                                                     static_cast<float>(game.process.screenHeight) / 2, pointer[0],
                                                     pointer[1]));
}

void updateGameInput(LiveGame& game) {
    // What a test run scripts arrives as events, before the frame's input.
    runGameTests(game);
    if (!game.session || !game.process.config)
        return;
    auto& client = game.session->client;
    const auto held = [&](std::string_view control) {
        return game.process.bindings && game.process.bindings->held(control);
    };
    // While the 3D view steers, its heading is the facing.
    const std::optional<std::uint8_t> viewFacing = game.process.view3d.facing();
    const bool steers = viewFacing.has_value();
    const std::uint8_t facing = steers ? *viewFacing : pointerDirection(game);
    // The open quit menu holds the player still: he only turns.
    const bool menuOpen = game.quitMenu && game.quitMenu->showing();
    const bool actionHeld = !menuOpen && held("Action");
    if (!menuOpen && (held("MoveForward") || game.process.view3d.wantsMove(actionHeld))) {
        const std::uint8_t code = steers ? game.process.view3d.moveDirection(facing, actionHeld) : facing;
        client.setMoveInput(static_cast<std::uint16_t>(0x100 | code));
        game.moving = true;
    } else {
        if (game.moving)
            client.setMoveInput(0);
        client.setFacing(facing);
        game.moving = false;
    }
    client.setActionHeld(actionHeld);
    // While InvertSpellTarget is held, the spells of the current set that may
    // go either way go the other way.
    const bool inverted = !menuOpen && held("InvertSpellTarget") && !game.spellBarState.expanded;
    if (inverted != game.spellBarState.targetInverted) {
        game.spellBarState.targetInverted = inverted;
        for (auto& slot : game.spellBars.sets[std::min<std::size_t>(game.spellBars.currentSet, 4)])
            if (slot.id != 0 && (static_cast<std::uint32_t>(slot.id) & kMixedAbilityBit) == 0 &&
                !game.abilitiesOnly() &&
                (qor::player::spellFlags(&game.process.things, slot.id) & (0x200000u | 0x400u)) == 0)
                slot.flag = !slot.flag;
        game.process.playSound(921, 100);
    }
    const auto pointer = game.process.mousePosition();
    const auto [wx, wy] = game.process.screenToWorld(pointer[0], pointer[1]);
    client.setCursor(static_cast<int>(wx), static_cast<int>(wy));
}

bool gameInputEvent(LiveGame& game, const SDL_Event& e, const std::vector<std::string>& fired, GameRequests& asked) {
    if (!game.session)
        return false;
    switch (e.type) {
        case SDL_EVENT_KEY_DOWN:
            // A held key's repeats do nothing in a game; a press is taken
            // only when it fired a control, else the game's own keys have it.
            return e.key.repeat || runActions(game, fired, asked);
        case SDL_EVENT_MOUSE_BUTTON_DOWN:
        case SDL_EVENT_MOUSE_WHEEL:
            runActions(game, fired, asked);
            return true;
        case SDL_EVENT_KEY_UP:
        case SDL_EVENT_MOUSE_BUTTON_UP:
            return true;
        default:
            return false;
    }
}

void unboundGameKey(LiveGame& game, const SDL_Event& e) {
    if (!game.session || e.type != SDL_EVENT_KEY_DOWN || e.key.repeat)
        return;
    const float step = 64.0f / game.process.zoom;
    auto& camera = game.process.camera;
    switch (e.key.key) {
        case SDLK_A:
        case SDLK_LEFT:
            camera[0] -= step;
            break;
        case SDLK_D:
        case SDLK_RIGHT:
            camera[0] += step;
            break;
        case SDLK_W:
        case SDLK_UP:
            camera[1] -= step;
            break;
        case SDLK_S:
        case SDLK_DOWN:
            camera[1] += step;
            break;
        case SDLK_SPACE:
            game.session->client.pressRespawn();
            break;
        case SDLK_ESCAPE:
            releaseGameInput(game);
            game.quitGame();
            break;
        default:
            break;
    }
}

void gameFocusLost(LiveGame& game) {
    if (game.process.bindings)
        game.process.bindings->heldKeys.clear();
    // What the pointer held when the window lost the focus is let go: the
    // next release may come anywhere, or never.
    game.spellBarState.aim = {};
    game.spellBarState.drag = {};
    if (game.spellBook)
        game.spellBook->letGo();
}

void runGameRequests(LiveGame& game, FrontMenus& front, const GameRequests& asked) {
    if (asked.serverMenu) {
        // The host's settings window, while this program hosts the game.
        if (game.localHost && !windowFileThere(game.process, "servopts.wnd")) {
            if (game.missingLogged.insert("servopts.wnd").second)
                logLine(
                    "keys: ToggleServerMenu opens the server options, and the game folder has no "
                    "window/servopts.wnd");
        } else {
            toggleServerOptions(game);
        }
    }
    if (asked.rankPage)
        toggleRank(game, front);
    if (asked.saveSettings)
        game.process.writeProgramSettings(currentProgramSettings(game.process));
}

void tryPickUp(LiveGame& game, std::uint16_t id) {
    if (!game.session)
        return;
    auto& client = game.session->client;
    const auto& world = client.world;
    const auto object = world.drawables.find(id);
    if (object != world.drawables.end() && game.inventory && object->second.type != 0 &&
        object->second.type <= game.process.things.types.size()) {
        const std::string& type = game.process.things.types[object->second.type - 1u].name;
        const bool gold = type == "Gold" || type == "QuestGoldPile" || type == "QuestGoldChest";
        if (!gold && game.inventory->roomFor(object->second.type, 1, world, static_cast<int>(world.gameFlags)) <= 0) {
            game.process.playSound(925, 100);
            game.systemMessage(game.process.randomText("pickup.c:CarryingTooMuch"));
            return;
        }
    }
    client.tryGet(id);
}

namespace {

// The output size the windows lay out in.
std::array<int, 2> outputSize(const Process& process) {
    return process.outputSize();
}

// What the pointer decision answers, as a pointer picture.
int pointerKindOf(int decision) {
    static constexpr std::array<int, 7> kKinds{0, 2, 15, 16, 4, 3, 13};
    return decision > 0 && decision < 7 ? kKinds[static_cast<std::size_t>(decision)] : 0;
}

// Whether the local player's class may take an item of this type: the
// classes its weapon or armour definition names, any class for other
// items but mana potions, which warriors may not take.
bool mayTake(const LiveGame& game, const TypeArt& art) {
    const qor::things::ModifierDb& modifiers = game.process.modifiers;
    const qor::things::ItemDef* def = modifiers.weapon(art.name);
    if (!def)
        def = modifiers.armor(art.name);
    const std::uint32_t mask =
        itemClassMask(art.classes, static_cast<std::uint8_t>(art.subclasses & 0xFF), def ? def->classes : 0u);
    const std::uint32_t flags = game.session ? game.session->client.world.gameFlags : 0;
    return canTakeItem(static_cast<std::uint8_t>(mask & 0xFF), game.playerClass(), art.name == "Glyph",
                       (flags & 0x1800) != 0, false);
}

// The pointer picture for the object under the pointer; 0 keeps the kind.
// A live object is weighed by its art and state; a map-placed one (the map
// view's own) by its type and distance alone, as it has no reported state.
int objectPointerKind(LiveGame& game, const HoverRecord& hover) {
    if (!game.session || !game.process.thingArt || (!game.pointerObject && !game.pointerMapObject))
        return 0;
    const auto& client = game.session->client;
    const auto& world = client.world;
    const auto self = world.drawables.find(client.localPlayerId);
    if (self == world.drawables.end())
        return 0;
    CursorTarget target;
    target.usable = 1;
    const TypeArt* art = nullptr;
    if (game.pointerObject) {
        const auto object = world.drawables.find(*game.pointerObject);
        if (object == world.drawables.end())
            return 0;
        art = game.process.thingArt->byType(object->second.type);
        if (!art)
            return 0;
        target.state = object->second.stateByteKnown ? object->second.stateByte : 0;
        target.closedMimic = art->name == "Mimic" && object->second.stateByte == 0 ? 1 : 0;
        const std::int64_t dx = object->second.x - self->second.x, dy = object->second.y - self->second.y;
        target.distance2 = dx * dx + dy * dy;
    } else {
        const auto& at = hover.cursorMapObject;
        if (!at || !at->found || !at->art)
            return 0;
        art = at->art;
        const std::int64_t dx = std::lround(at->x) - self->second.x, dy = std::lround(at->y) - self->second.y;
        target.distance2 = dx * dx + dy * dy;
    }
    target.classes = art->classes;
    target.subclasses = art->subclasses;
    CursorFlags flags;
    flags.tradeOpen = world.trade.mode != 0 ? 1 : 0;
    flags.dragging = game.inventory && game.inventory->dragging ? 1 : 0;
    flags.mayTake = mayTake(game, *art) ? 1 : 0;
    return pointerKindOf(cursorRule(target, flags));
}

// The pointer's kind and targets at the screen point `mouse`, given what
// lies there in the world.
void choosePointerAt(LiveGame& game, bool inGame, std::array<float, 2> mouse, const HoverRecord& hover) {
    game.pointerObject = hover.cursorObject;
    game.pointerMapObject.reset();
    if (hover.cursorMapObject && hover.cursorMapObject->found)
        game.pointerMapObject = static_cast<std::uint16_t>(hover.cursorMapObject->extent & 0x7FFF);
    // The use target: a map-placed object by its extent when one is under
    // the pointer, else the live one.
    game.pointerTarget = hover.actionObject;
    if (hover.actionMapObject && hover.actionMapObject->found)
        game.pointerTarget = static_cast<std::uint16_t>(hover.actionMapObject->extent & 0x7FFF);
    if (game.modalOpen()) {
        game.cursorKind = 0;
        return;
    }
    if (game.targeting) {
        game.cursorKind = 5;
        return;
    }
    // A cinematic's screen holds the pointer: the plain one, and no mode
    // screen's hover under it.
    const bool cinematic = game.cinematics && game.cinematics->active();
    int kind = cinematic ? 0 : 14;
    if (inGame) {
        const auto [w, h] = outputSize(game.process);
        const bool overInventory = game.inventory && game.inventory->hitTest(w, h, mouse[0], mouse[1]);
        if (game.inventory)
            if (const auto identify = game.inventory->identifyCursor(w, h, mouse[0], mouse[1])) {
                game.cursorKind = *identify;
                return;
            }
        if (game.tradeScreens) {
            TradeScreens& trade = *game.tradeScreens;
            const bool open = trade.shopOpen || trade.tradeOpen || trade.dialogOpen;
            const bool overTrade = open && trade.hitTest(w, h, mouse[0], mouse[1]);
            // Over the inventory while trading, the screens' kind shows, but
            // never the buying one: the player's own items are not for sale.
            if (overInventory && !overTrade && open) {
                const auto k = trade.cursorKind();
                game.cursorKind = k && *k != CursorKind::CursorBuy ? static_cast<int>(*k) : 0;
                return;
            }
            if (overTrade) {
                game.cursorKind = static_cast<int>(trade.cursorKind().value_or(CursorKind::CursorSelect));
                return;
            }
        }
        if (game.spellBook && game.spellBook->isOpen && game.spellBook->hitTest(w, h, mouse[0], mouse[1])) {
            game.cursorKind = 0;
            return;
        }
        const bool overPanel = game.creaturePanel && game.creaturePanel->state != CreaturePanel::Hidden &&
                               game.creaturePanel->hitTest(w, h, mouse[0], mouse[1]);
        const bool overHud = game.hud && game.session &&
                             game.hud->hitTest(game.session->client.world, game.session->client.localPlayerId,
                                               hudView(game), w, h, mouse[0], mouse[1]);
        if (overInventory || overPanel || overHud) {
            game.cursorKind = 0;
            return;
        }
        if (!cinematic && modeUisHover(game, mouse[0], mouse[1])) {
            game.cursorKind = 2;
            return;
        }
        if (const int k = objectPointerKind(game, hover))
            kind = k;
    }
    game.cursorKind = kind;
}

// Where a button press points: the 3D view's aim while it steers the
// pointer, else the press's own position (which a move sent with it has
// already set, though the frame's pick has not seen it yet).
std::array<float, 2> pressPoint(const Process& process, const SDL_Event& e) {
    const Camera camera{process.camera[0], process.camera[1], process.zoom, process.screenWidth, process.screenHeight};
    if (process.view3d.pickScreenPoint(camera, false))
        return process.mousePosition();
    return {e.button.x, e.button.y};
}

} // namespace

void choosePointer(LiveGame& game, bool inGame) {
    choosePointerAt(game, inGame, game.process.mousePosition(), game.liveScene.hover);
}

PointerLook gamePointerLook(const LiveGame& game) {
    PointerLook look;
    if (!game.session)
        return look;
    const auto& client = game.session->client;
    const auto me = client.world.drawables.find(client.localPlayerId);
    look.running = me != client.world.drawables.end() && me->second.animState == 6;
    if (game.pointerObject)
        look.hostile = game.pointedIsHostile();
    return look;
}

void drawPointer(Process& process, int kind, float scale, const PointerLook& look) {
    if (!process.cursors || !process.renderer)
        return;
    if (!process.testPoint && SDL_GetMouseFocus() != process.window)
        return;
    const auto mouse = process.mousePosition();
    int frame = 0;
    CursorTint tint;
    if (kind == 14) {
        const auto [w, h] = outputSize(process);
        const float s = std::max(1.0f, scale);
        frame = moveCursorFrame(look.running, mouse[0] / s, mouse[1] / s, static_cast<float>(w) / s,
                                static_cast<float>(h) / s);
        if (look.hostile)
            tint = *look.hostile ? CursorTint{255, 0, 0, true} : CursorTint{0, 160, 255, true};
    }
    // The game's own pointer replaces the system's while it is drawn.
    if (SDL_CursorVisible())
        SDL_HideCursor();
    process.cursors->draw(process.renderer, kind, frame, tint, mouse[0], mouse[1], std::max(1.0f, scale));
}

bool gamePointerEvent(LiveGame& game, const SDL_Event& e, GameRequests& asked) {
    if (!game.session)
        return false;
    const bool press = e.type == SDL_EVENT_MOUSE_BUTTON_DOWN;
    const bool release = e.type == SDL_EVENT_MOUSE_BUTTON_UP;
    if (!press && !release && e.type != SDL_EVENT_MOUSE_WHEEL && e.type != SDL_EVENT_MOUSE_MOTION)
        return false;
    const std::optional<std::uint32_t> key =
        press || release ? keyOfMouseButton(e.button.button) : std::optional<std::uint32_t>{};
    // A press acts on what lies under its own position: a move that came
    // with it in this frame is not in the frame's pick yet.
    if (press && game.liveScene.pick.drawn) {
        const std::array<float, 2> at = pressPoint(game.process, e);
        game.liveScene.hover = pickAgain(game.liveScene, at[0], at[1]);
        choosePointerAt(game, game.session->client.state == qor::client::ClientState::InGame, at, game.liveScene.hover);
    }
    // The held keys follow every release, whoever takes it.
    if (release && key && game.process.bindings)
        game.process.bindings->release(*key);
    if (release && modeUisReleased(game, e))
        return true;
    const auto [w, h] = outputSize(game.process);
    if (liveWindowsEvent(game, e, w, h))
        return press || release || e.type == SDL_EVENT_MOUSE_WHEEL;
    if (!release && modeUisEvent(game, e))
        return true;
    if (!press)
        return release;
    if (!key || !game.process.config || !game.process.bindings)
        return true;
    auto& client = game.session->client;
    // Presses the button in the bindings, and sends `request` instead of the
    // action the button would start.
    const auto pressWith = [&](const std::function<void()>& request) {
        std::vector<std::string> names = game.process.bindings->press(*key);
        if (std::find(names.begin(), names.end(), "Action") != names.end()) {
            request();
            game.process.bindings->heldKeys.erase(*key);
            std::erase(names, std::string("Action"));
        }
        runActions(game, names, asked);
    };
    const int kind = game.cursorKind;
    if (kind == 13 && (game.pointerTarget || game.pointerObject)) {
        pressWith([&] {
            if (game.pointerTarget) {
                client.tryCollide(static_cast<std::uint16_t>(*game.pointerTarget | 0x8000));
                return;
            }
            const auto object = client.world.drawables.find(*game.pointerObject);
            const TypeArt* art = object != client.world.drawables.end() && game.process.thingArt
                                     ? game.process.thingArt->byType(object->second.type)
                                     : nullptr;
            if (art && (art->classes & (0x20000000u | 0x400000u)))
                client.tryCollide(static_cast<std::uint16_t>(*game.pointerObject | 0x8000));
        });
        return true;
    }
    if ((kind == 3 || kind == 4) && (game.pointerObject || game.pointerMapObject)) {
        const std::uint16_t id =
            game.pointerObject ? *game.pointerObject : static_cast<std::uint16_t>(*game.pointerMapObject | 0x8000);
        pressWith([&] {
            if (kind == 3)
                client.openShop(id);
            else
                client.startDialog(id);
        });
        return true;
    }
    const std::string pickup = game.process.config->get("MousePickup").value_or("");
    const std::uint32_t pickupKey = pickup == "Right" ? 0x10002u : pickup == "Middle" ? 0x10001u : 0x10000u;
    if (*key == pickupKey && (kind == 2 || kind == 16) && game.pointerObject) {
        tryPickUp(game, *game.pointerObject);
        return true;
    }
    runActions(game, game.process.bindings->press(*key), asked);
    return true;
}

} // namespace qorsdl
