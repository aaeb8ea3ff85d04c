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
    int w = app.screenWidth, h = app.screenHeight;
    if (app.renderer)
        SDL_GetCurrentRenderOutputSize(app.renderer, &w, &h);
    return {w, h};
}

// A game window that takes the keys and the mouse while it is open.
bool modalOpen(const App& app) {
    return (app.inputConfig && app.inputConfig->isOpen) || (app.optionsWindow && app.optionsWindow->isOpen) ||
           (app.console && app.console->open);
}

// The tooltip of one thing by its id: a carried item, else a drawable.
std::string thingTooltip(App& app, std::uint16_t id) {
    if (!app.itemNames || !app.session)
        return {};
    auto& client = app.session->client;
    const auto& world = client.world;
    const ItemNames::Request request = [&client](std::uint16_t type, std::uint8_t value) {
        client.sendInfoBookData(type, value);
    };
    if (const auto item = world.inventory.find(id); item != world.inventory.end())
        return app.itemNames->tooltip(id, item->second.type, item->second.modifiers, world, request);
    const auto* d = world.find(id);
    if (!d)
        return {};
    std::array<std::uint8_t, 4> modifiers{0xFF, 0xFF, 0xFF, 0xFF};
    if (d->modifierKnown)
        for (std::size_t i = 0; i < 4; ++i)
            modifiers[i] = static_cast<std::uint8_t>(d->modifier >> (8 * i));
    return app.itemNames->tooltip(id, d->type, modifiers, world, request);
}

bool carriable(const App& app, std::uint16_t type) {
    return type >= 1 && type <= app.things.types.size() && app.things.types[type - 1u].field("WEIGHT").has_value();
}

} // namespace

std::string inventoryTooltip(App& app, const Inventory::Tooltip& t) {
    if (!t.text.empty())
        return t.text;
    if (t.hasItem)
        return thingTooltip(app, t.itemId);
    if (t.onHudButton)
        return app.text(t.open ? "guiinv.c:CloseInventoryTT" : "guiinv.c:OpenInventoryTT").value_or("");
    if (!t.hasWeapon)
        return app.text("guimeter.c:ToolTipCurWeapon").value_or("");
    std::string text = thingTooltip(app, t.weaponId);
    const auto& world = app.session->client.world;
    // A weapon missing from the carried items is the table's error: its
    // tooltip goes without the quiver's.
    const auto weapon = world.inventory.find(t.weaponId);
    if (weapon == world.inventory.end() || !t.hasQuiver || !app.thingArt)
        return text;
    const TypeArt* art = app.thingArt->byType(weapon->second.type);
    if (art && (art->subclasses & kBowSubclasses))
        text += "\n" + thingTooltip(app, t.quiverId);
    return text;
}

bool App::pointedIsHostile() const {
    if (!session || !pointerObject || !thingArt)
        return false;
    const auto& world = session->client.world;
    const auto* d = world.find(*pointerObject);
    if (!d)
        return false;
    const TypeArt* art = thingArt->byType(d->type);
    return art && hostileThing(art->classes, world.friends, *pointerObject);
}

std::string liveTooltip(App& app) {
    if (!app.session || !app.hud || modalOpen(app) || app.spellBarState.drag.on ||
        (app.inventory && app.inventory->dragging))
        return {};
    auto& client = app.session->client;
    const auto& world = client.world;
    const auto mouse = app.mousePosition();
    const float x = mouse[0], y = mouse[1];
    const auto [w, h] = outputSize(app);
    if (app.tradeScreens && (app.tradeScreens->shopOpen || app.tradeScreens->tradeOpen) &&
        app.tradeScreens->hitTest(w, h, x, y))
        return app.tradeScreens->tooltip(x, y, w, h, world);
    if (app.creaturePanel && app.creaturePanel->state != CreaturePanel::Hidden &&
        app.creaturePanel->hitTest(w, h, x, y))
        return app.creaturePanel->tooltip(w, h, world, x, y);
    if (app.spellBook && app.spellBook->isOpen && app.spellBook->hitTest(w, h, x, y))
        return app.spellBook->tooltip(playerView(app), w, h, x, y);
    if (app.inventory) {
        const Inventory::Tooltip t = app.inventory->tooltipAt(w, h, world, x, y);
        if (!t.text.empty() || t.hasItem || t.onHudButton || t.weaponArea)
            return inventoryTooltip(app, t);
        if (app.inventory->hitTest(w, h, x, y))
            return {};
    }
    if (std::string hud = app.hud->tooltip(world, client.localPlayerId, hudView(app), w, x, y, h); !hud.empty())
        return hud;
    if (app.pointerObject && app.hudShown) {
        const auto* d = world.find(*app.pointerObject);
        if (d && carriable(app, d->type))
            return thingTooltip(app, *app.pointerObject);
    }
    return {};
}

void drawTooltip(App& app, bool menusStyle) {
    const TooltipStyle style = menusStyle ? TooltipStyle::Menus : TooltipStyle::Game;
    const std::string options =
        app.optionsWindow && app.optionsWindow->isOpen ? app.optionsWindow->tooltip() : std::string();
    if (!options.empty() || menusStyle)
        app.tooltipText = options;
    else
        app.tooltipText = liveTooltip(app);
    const bool asMenus = menusStyle || !options.empty();
    const auto [w, h] = outputSize(app);
    const auto mouse = app.mousePosition();
    const TooltipStyle drawn = asMenus ? TooltipStyle::Menus : style;
    stepRestClock(app.tooltipClock, SDL_GetTicks(), mouse[0], mouse[1], tooltipScale(drawn, w, h));
    if (app.font && app.renderer)
        drawTooltipText(app.renderer, *app.font, app.tooltipText, app.tooltipClock, mouse[0], mouse[1], w, h, drawn,
                        app.zoom, app.cursorKind);
}

void drawFrameStats(App& app) {
    countFrame(app.frameCounter, SDL_GetTicks());
    if (!app.settings.frameRate || !app.font || !app.renderer || !(app.frameCounter.fps > 0))
        return;
    std::optional<SmoothingFacts> game;
    if (app.session) {
        if (app.smoothing)
            game = smoothingFacts(*app.smoothing, app.session->client.staleUpdates);
        else
            game = SmoothingFacts{};
    }
    const auto [w, h] = outputSize(app);
    drawFrameStatsLine(app.renderer, *app.font, frameStatsText(app.frameCounter, game), w, h);
}

void drawChatBubbles(App& app, std::uint32_t now) {
    if (!app.font || !app.session || !app.renderer || !app.renderBubbles)
        return;
    const auto [w, h] = outputSize(app);
    BubbleSources src;
    src.world = &app.session->client.world;
    src.smoothing = app.smoothing.get();
    src.camera = Camera{app.camera[0], app.camera[1], app.zoom, w, h};
    src.muted = &app.mutedPlayers;
    src.now = now;
    src.text = [&app](const qor::client::TextBubble& line) {
        std::string text = line.text;
        if (text.size() > 2 && text.front() == '[' && text.back() == ']')
            if (auto found = app.text(text.substr(1, text.size() - 2)))
                text = *found;
        if (line.boxed)
            text = app.text("Guirank.c:team").value_or("Team") + ": " + text;
        return text;
    };
    BubbleFrame f;
    f.width = static_cast<float>(w);
    f.height = static_cast<float>(h);
    f.scale = hudScale(w, h);
    f.hud.hudShown = app.hudShown && app.renderGui;
    f.hud.inventoryMode = app.inventory ? app.inventory->mode : 0;
    for (const auto& slot : app.session->client.world.creatures)
        f.hud.panelInUse = f.hud.panelInUse || slot.used;
    f.solo = app.isSoloGame();
    drawChatBubbles(app.renderer, *app.font, src, f);
}

PointerRing pointerRing(const App& app) {
    if (!app.session || !app.hudShown || !app.thingArt)
        return {};
    const auto& world = app.session->client.world;
    const double frame = clientGameTime(app);
    if (app.pointerObject) {
        const auto* d = world.find(*app.pointerObject);
        const TypeArt* art = d ? app.thingArt->byType(d->type) : nullptr;
        if (!art)
            return {};
        const auto p = app.smoothing ? app.smoothing->position(*app.pointerObject, *d)
                                     : Interpolator::Position{static_cast<float>(d->x), static_cast<float>(d->y), 0};
        return ringAround(*app.pointerObject, p.x, p.y, *art, app.pointedIsHostile(), frame);
    }
    const auto& hover = app.liveScene.hover.cursorMapObject;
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
    if (app.mapView)
        for (const auto& w : app.mapView->walls_)
            walls += w.extra != 0 ? 1 : 0;
    std::size_t obelisks = 0;
    if (app.minimap) {
        app.minimap->loadMap(app.shownMap);
        obelisks = app.minimap->discovered().size();
    }
    logLine(fmt::format("map {} (the minimap's memory: {} walls, {} obelisks)", mapPathText, walls, obelisks));
}

void discoverMinimap(App& app, const Camera& camera) {
    if (!app.minimap || !app.session)
        return;
    app.minimap->discover(app.session->client.world, camera, app.sight.built() ? &app.sight.map : nullptr);
}

void drawMinimap(App& app, const Camera& camera) {
    if (!app.minimap || !app.session || !app.mapView || !app.hud || !app.renderer ||
        app.session->client.state != qor::client::ClientState::InGame)
        return;
    const std::uint64_t now = SDL_GetTicks();
    const std::uint64_t elapsed = app.minimapFrameAt == 0 || now < app.minimapFrameAt ? 0 : now - app.minimapFrameAt;
    app.minimapFrameAt = now;
    if (app.options.showMapOverlay && !app.minimapAsked && !app.minimap->shown) {
        // Handled like a press of the key bound to the map; while the console
        // takes the keys (a --console script opens it) the key would never
        // reach the bindings, so the map's action runs at once.
        app.minimapAsked = true;
        if (app.console && app.console->open) {
            toggleMinimap(app);
        } else {
            SDL_Event e{};
            e.type = SDL_EVENT_KEY_DOWN;
            e.key.key = SDLK_TAB;
            e.key.scancode = SDL_SCANCODE_TAB;
            e.key.down = true;
            e.key.windowID = app.window ? SDL_GetWindowID(app.window) : 0;
            SDL_PushEvent(&e);
        }
    }
    const bool keys = app.bindings != nullptr;
    app.minimap->updateZoom(keys && app.bindings->held("MapZoomIn"), keys && app.bindings->held("MapZoomOut"), elapsed);
    const auto [w, h] = outputSize(app);
    app.minimap->draw(app.renderer, app.session->client.world, *app.mapView, app.session->client.localPlayerId, camera,
                      hudScale(w, h), w, h);
}

void toggleMinimap(App& app) {
    if (!app.minimap)
        return;
    app.minimap->shown = !app.minimap->shown;
    app.playSound(app.minimap->shown ? 784 : 785, 100);
}

} // namespace qorsdl
