#include "qorsdl/src/app/game_overlays.h"

#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/game_chat.h"
#include "qorsdl/src/app/game_frame.h"
#include "qorsdl/src/app/game_windows.h"
#include "qorsdl/src/app/spell_book.h"
#include "qorsdl/src/ingame/hud_space.h"
#include "qorsdl/src/live/overlays.h"
#include "qorsdl/src/overlays/chat_bubbles.h"
#include "qorsdl/src/overlays/frame_stats.h"
#include "qorsdl/src/overlays/minimap.h"
#include "qorsdl/src/overlays/tooltip_box.h"
#include "qorsdl/src/windows/input_config_window.h"
#include "qorsdl/src/windows/options_window.h"

#include <fmt/format.h>

#include <cmath>
#include <limits>

namespace qorsdl {
namespace {

constexpr std::uint32_t kBowSubclasses = 0x4 | 0x8;

std::array<int, 2> outputSize(const App& app) {
    int w = app.process.screenWidth, h = app.process.screenHeight;
    if (app.process.renderer)
        SDL_GetCurrentRenderOutputSize(app.process.renderer, &w, &h);
    return {w, h};
}

// A game window that takes the keys and the mouse while it is open.
bool modalOpen(const App& app) {
    return (app.process.inputConfig && app.process.inputConfig->isOpen) ||
           (app.process.optionsWindow && app.process.optionsWindow->isOpen) ||
           (app.process.console && app.process.console->open);
}

// The tooltip of one thing by its id: a carried item, else a drawable.
std::string thingTooltip(App& app, std::uint16_t id) {
    if (!app.process.itemNames || !app.game.session)
        return {};
    auto& client = app.game.session->client;
    const auto& world = client.world;
    const ItemNames::Request request = [&client](std::uint16_t type, std::uint8_t value) {
        client.sendInfoBookData(type, value);
    };
    if (const auto item = world.inventory.find(id); item != world.inventory.end())
        return app.process.itemNames->tooltip(id, item->second.type, item->second.modifiers, world, request);
    const auto* d = world.find(id);
    if (!d)
        return {};
    std::array<std::uint8_t, 4> modifiers{0xFF, 0xFF, 0xFF, 0xFF};
    if (d->modifierKnown)
        for (std::size_t i = 0; i < 4; ++i)
            modifiers[i] = static_cast<std::uint8_t>(d->modifier >> (8 * i));
    return app.process.itemNames->tooltip(id, d->type, modifiers, world, request);
}

bool carriable(const App& app, std::uint16_t type) {
    return type >= 1 && type <= app.process.things.types.size() &&
           app.process.things.types[type - 1u].field("WEIGHT").has_value();
}

} // namespace

std::string inventoryTooltip(App& app, const Inventory::Tooltip& t) {
    if (!t.text.empty())
        return t.text;
    if (t.hasItem)
        return thingTooltip(app, t.itemId);
    if (t.onHudButton)
        return app.process.text(t.open ? "guiinv.c:CloseInventoryTT" : "guiinv.c:OpenInventoryTT").value_or("");
    if (!t.hasWeapon)
        return app.process.text("guimeter.c:ToolTipCurWeapon").value_or("");
    std::string text = thingTooltip(app, t.weaponId);
    const auto& world = app.game.session->client.world;
    // A weapon missing from the carried items is the table's error: its
    // tooltip goes without the quiver's.
    const auto weapon = world.inventory.find(t.weaponId);
    if (weapon == world.inventory.end() || !t.hasQuiver || !app.process.thingArt)
        return text;
    const TypeArt* art = app.process.thingArt->byType(weapon->second.type);
    if (art && (art->subclasses & kBowSubclasses))
        text += "\n" + thingTooltip(app, t.quiverId);
    return text;
}

bool LiveGame::pointedIsHostile() const {
    if (!session || !pointerObject || !process.thingArt)
        return false;
    const auto& world = session->client.world;
    const auto* d = world.find(*pointerObject);
    if (!d)
        return false;
    const TypeArt* art = process.thingArt->byType(d->type);
    return art && hostileThing(art->classes, world.friends, *pointerObject);
}

std::string liveTooltip(App& app) {
    if (!app.game.session || !app.game.hud || modalOpen(app) || app.game.spellBarState.drag.on ||
        (app.game.inventory && app.game.inventory->dragging))
        return {};
    auto& client = app.game.session->client;
    const auto& world = client.world;
    const auto mouse = app.process.mousePosition();
    const float x = mouse[0], y = mouse[1];
    const auto [w, h] = outputSize(app);
    if (app.game.tradeScreens && (app.game.tradeScreens->shopOpen || app.game.tradeScreens->tradeOpen) &&
        app.game.tradeScreens->hitTest(w, h, x, y))
        return app.game.tradeScreens->tooltip(x, y, w, h, world);
    if (app.game.creaturePanel && app.game.creaturePanel->state != CreaturePanel::Hidden &&
        app.game.creaturePanel->hitTest(w, h, x, y))
        return app.game.creaturePanel->tooltip(w, h, world, x, y);
    if (app.game.spellBook && app.game.spellBook->isOpen && app.game.spellBook->hitTest(w, h, x, y))
        return app.game.spellBook->tooltip(playerView(app), w, h, x, y);
    if (app.game.inventory) {
        const Inventory::Tooltip t = app.game.inventory->tooltipAt(w, h, world, x, y);
        if (!t.text.empty() || t.hasItem || t.onHudButton || t.weaponArea)
            return inventoryTooltip(app, t);
        if (app.game.inventory->hitTest(w, h, x, y))
            return {};
    }
    if (std::string hud = app.game.hud->tooltip(world, client.localPlayerId, hudView(app), w, x, y, h); !hud.empty())
        return hud;
    if (app.game.pointerObject && app.game.hudShown) {
        const auto* d = world.find(*app.game.pointerObject);
        if (d && carriable(app, d->type))
            return thingTooltip(app, *app.game.pointerObject);
    }
    return {};
}

void drawTooltip(App& app, bool menusStyle) {
    const TooltipStyle style = menusStyle ? TooltipStyle::Menus : TooltipStyle::Game;
    const std::string options = app.process.optionsWindow && app.process.optionsWindow->isOpen
                                    ? app.process.optionsWindow->tooltip()
                                    : std::string();
    if (!options.empty() || menusStyle)
        app.game.tooltipText = options;
    else
        app.game.tooltipText = liveTooltip(app);
    const bool asMenus = menusStyle || !options.empty();
    const auto [w, h] = outputSize(app);
    const auto mouse = app.process.mousePosition();
    const TooltipStyle drawn = asMenus ? TooltipStyle::Menus : style;
    stepRestClock(app.game.tooltipClock, SDL_GetTicks(), mouse[0], mouse[1], tooltipScale(drawn, w, h));
    if (app.process.font && app.process.renderer)
        drawTooltipText(app.process.renderer, *app.process.font, app.game.tooltipText, app.game.tooltipClock, mouse[0],
                        mouse[1], w, h, drawn, app.process.zoom, app.game.cursorKind);
}

void drawFrameStats(App& app) {
    countFrame(app.process.frameCounter, SDL_GetTicks());
    if (!app.process.settings.frameRate || !app.process.font || !app.process.renderer ||
        !(app.process.frameCounter.fps > 0))
        return;
    std::optional<SmoothingFacts> smoothed;
    if (app.game.session) {
        if (app.game.smoothing)
            smoothed = smoothingFacts(*app.game.smoothing, app.game.session->client.staleUpdates);
        else
            smoothed = SmoothingFacts{};
    }
    const auto [w, h] = outputSize(app);
    drawFrameStatsLine(app.process.renderer, *app.process.font, frameStatsText(app.process.frameCounter, smoothed), w,
                       h);
}

void drawChatBubbles(App& app, std::uint32_t now) {
    if (!app.process.font || !app.game.session || !app.process.renderer || !app.process.renderBubbles)
        return;
    const auto [w, h] = outputSize(app);
    BubbleSources src;
    src.world = &app.game.session->client.world;
    src.smoothing = app.game.smoothing.get();
    src.camera = Camera{app.process.camera[0], app.process.camera[1], app.process.zoom, w, h};
    src.muted = &app.game.mutedPlayers;
    src.now = now;
    src.text = [&app](const qor::client::TextBubble& line) {
        std::string text = line.text;
        if (text.size() > 2 && text.front() == '[' && text.back() == ']')
            if (auto found = app.process.text(text.substr(1, text.size() - 2)))
                text = *found;
        if (line.boxed)
            text = app.process.text("Guirank.c:team").value_or("Team") + ": " + text;
        return text;
    };
    BubbleFrame f;
    f.width = static_cast<float>(w);
    f.height = static_cast<float>(h);
    f.scale = hudScale(w, h);
    f.hud.hudShown = app.game.hudShown && app.process.renderGui;
    f.hud.inventoryMode = app.game.inventory ? app.game.inventory->mode : 0;
    for (const auto& slot : app.game.session->client.world.creatures)
        f.hud.panelInUse = f.hud.panelInUse || slot.used;
    f.solo = app.game.isSoloGame();
    drawChatBubbles(app.process.renderer, *app.process.font, src, f);
}

PointerRing pointerRing(const App& app) {
    if (!app.game.session || !app.game.hudShown || !app.process.thingArt)
        return {};
    const auto& world = app.game.session->client.world;
    const double frame = clientGameTime(app);
    if (app.game.pointerObject) {
        const auto* d = world.find(*app.game.pointerObject);
        const TypeArt* art = d ? app.process.thingArt->byType(d->type) : nullptr;
        if (!art)
            return {};
        const auto p = app.game.smoothing
                           ? app.game.smoothing->position(*app.game.pointerObject, *d)
                           : Interpolator::Position{static_cast<float>(d->x), static_cast<float>(d->y), 0};
        return ringAround(*app.game.pointerObject, p.x, p.y, *art, app.game.pointedIsHostile(), frame);
    }
    const auto& hover = app.game.liveScene.hover.cursorMapObject;
    if (hover && hover->found && hover->art)
        return ringAround(static_cast<std::uint16_t>(hover->extent), hover->x, hover->y, *hover->art, false, frame);
    return {};
}

void addPointerRing(App& app, std::vector<MapView::SceneSprite>& scene) {
    const PointerRing ring = pointerRing(app);
    if (!ring.shown)
        return;
    // Sorted before every thing: the things stand on it.
    SceneSprite s = overlaySprite(ring.x, ring.y);
    s.key = std::numeric_limits<float>::lowest();
    s.draw = [ring](SDL_Renderer* renderer, const Camera& camera) { drawRing(renderer, camera, ring); };
    scene.push_back(std::move(s));
}

void minimapMapLoaded(App& app, const std::string& mapPathText) {
    std::size_t walls = 0;
    if (app.process.mapView)
        for (const auto& w : app.process.mapView->walls_)
            walls += w.extra != 0 ? 1 : 0;
    std::size_t obelisks = 0;
    if (app.game.minimap) {
        app.game.minimap->loadMap(app.process.shownMap);
        obelisks = app.game.minimap->discovered().size();
    }
    logLine(fmt::format("map {} (the minimap's memory: {} walls, {} obelisks)", mapPathText, walls, obelisks));
}

void discoverMinimap(App& app, const Camera& camera) {
    if (!app.game.minimap || !app.game.session)
        return;
    app.game.minimap->discover(app.game.session->client.world, camera,
                               app.game.sight.built() ? &app.game.sight.map : nullptr);
}

void drawMinimap(App& app, const Camera& camera) {
    if (!app.game.minimap || !app.game.session || !app.process.mapView || !app.game.hud || !app.process.renderer ||
        app.game.session->client.state != qor::client::ClientState::InGame)
        return;
    const std::uint64_t now = SDL_GetTicks();
    const std::uint64_t elapsed =
        app.game.minimapFrameAt == 0 || now < app.game.minimapFrameAt ? 0 : now - app.game.minimapFrameAt;
    app.game.minimapFrameAt = now;
    if (app.process.options.showMapOverlay && !app.game.minimapAsked && !app.game.minimap->shown) {
        // Handled like a press of the key bound to the map; while the console
        // takes the keys (a --console script opens it) the key would never
        // reach the bindings, so the map's action runs at once.
        app.game.minimapAsked = true;
        if (app.process.console && app.process.console->open) {
            toggleMinimap(app);
        } else {
            SDL_Event e{};
            e.type = SDL_EVENT_KEY_DOWN;
            e.key.key = SDLK_TAB;
            e.key.scancode = SDL_SCANCODE_TAB;
            e.key.down = true;
            e.key.windowID = app.process.window ? SDL_GetWindowID(app.process.window) : 0;
            SDL_PushEvent(&e);
        }
    }
    const bool keys = app.process.bindings != nullptr;
    app.game.minimap->updateZoom(keys && app.process.bindings->held("MapZoomIn"),
                                 keys && app.process.bindings->held("MapZoomOut"), elapsed);
    const auto [w, h] = outputSize(app);
    app.game.minimap->draw(app.process.renderer, app.game.session->client.world, *app.process.mapView,
                           app.game.session->client.localPlayerId, camera, hudScale(w, h), w, h);
}

void toggleMinimap(App& app) {
    if (!app.game.minimap)
        return;
    app.game.minimap->shown = !app.game.minimap->shown;
    app.process.playSound(app.game.minimap->shown ? 784 : 785, 100);
}

} // namespace qorsdl
