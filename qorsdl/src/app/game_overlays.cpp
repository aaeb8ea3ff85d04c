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
#include "qorsdl/src/server_options/server_options.h"
#include "qorsdl/src/windows/input_config_window.h"
#include "qorsdl/src/windows/options_window.h"

#include <fmt/format.h>

#include <cmath>
#include <limits>

namespace qorsdl {
namespace {

constexpr std::uint32_t kBowSubclasses = 0x4 | 0x8;

std::array<int, 2> outputSize(const Process& process) {
    return process.outputSize();
}

// No tooltip under a window that holds the input, nor under the console.
bool tooltipHidden(const LiveGame& game) {
    return game.modalOpen() || (game.process.console && game.process.console->open);
}

// The tooltip of one thing by its id: a carried item, else a drawable.
std::string thingTooltip(LiveGame& game, std::uint16_t id) {
    if (!game.process.itemNames || !game.session)
        return {};
    auto& client = game.session->client;
    const auto& world = client.world;
    const ItemNames::Request request = [&client](std::uint16_t type, std::uint8_t value) {
        client.sendInfoBookData(type, value);
    };
    if (const auto item = world.inventory.find(id); item != world.inventory.end())
        return game.process.itemNames->tooltip(id, item->second.type, item->second.modifiers, world, request);
    const auto* d = world.find(id);
    if (!d)
        return {};
    std::array<std::uint8_t, 4> modifiers{0xFF, 0xFF, 0xFF, 0xFF};
    if (d->modifierKnown)
        for (std::size_t i = 0; i < 4; ++i)
            modifiers[i] = static_cast<std::uint8_t>(d->modifier >> (8 * i));
    return game.process.itemNames->tooltip(id, d->type, modifiers, world, request);
}

bool carriable(const Process& process, std::uint16_t type) {
    return type >= 1 && type <= process.things.types.size() &&
           process.things.types[type - 1u].field("WEIGHT").has_value();
}

} // namespace

std::string inventoryTooltip(LiveGame& game, const Inventory::Tooltip& t) {
    if (!t.text.empty())
        return t.text;
    if (t.hasItem)
        return thingTooltip(game, t.itemId);
    if (t.onHudButton)
        return game.process.text(t.open ? "guiinv.c:CloseInventoryTT" : "guiinv.c:OpenInventoryTT").value_or("");
    if (!t.hasWeapon)
        return game.process.text("guimeter.c:ToolTipCurWeapon").value_or("");
    std::string text = thingTooltip(game, t.weaponId);
    const auto& world = game.session->client.world;
    // A weapon missing from the carried items is the table's error: its
    // tooltip goes without the quiver's.
    const auto weapon = world.inventory.find(t.weaponId);
    if (weapon == world.inventory.end() || !t.hasQuiver || !game.process.thingArt)
        return text;
    const TypeArt* art = game.process.thingArt->byType(weapon->second.type);
    if (art && (art->subclasses & kBowSubclasses))
        text += "\n" + thingTooltip(game, t.quiverId);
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

std::string liveTooltip(LiveGame& game) {
    if (!game.session || !game.hud || tooltipHidden(game) || game.spellBarState.drag.on ||
        (game.inventory && game.inventory->dragging))
        return {};
    auto& client = game.session->client;
    const auto& world = client.world;
    const auto mouse = game.process.mousePosition();
    const float x = mouse[0], y = mouse[1];
    const auto [w, h] = outputSize(game.process);
    if (game.tradeScreens && (game.tradeScreens->shopOpen || game.tradeScreens->tradeOpen) &&
        game.tradeScreens->hitTest(w, h, x, y))
        return game.tradeScreens->tooltip(x, y, w, h, world);
    if (game.creaturePanel && game.creaturePanel->state != CreaturePanel::Hidden &&
        game.creaturePanel->hitTest(w, h, x, y))
        return game.creaturePanel->tooltip(w, h, world, x, y);
    if (game.spellBook && game.spellBook->isOpen && game.spellBook->hitTest(w, h, x, y))
        return game.spellBook->tooltip(playerView(game), w, h, x, y);
    if (game.inventory) {
        const Inventory::Tooltip t = game.inventory->tooltipAt(w, h, world, x, y);
        if (!t.text.empty() || t.hasItem || t.onHudButton || t.weaponArea)
            return inventoryTooltip(game, t);
        if (game.inventory->hitTest(w, h, x, y))
            return {};
    }
    if (std::string hud = game.hud->tooltip(world, client.localPlayerId, hudView(game), w, x, y, h); !hud.empty())
        return hud;
    if (game.pointerObject && game.hudShown) {
        const auto* d = world.find(*game.pointerObject);
        if (d && carriable(game.process, d->type))
            return thingTooltip(game, *game.pointerObject);
    }
    return {};
}

void drawTooltip(LiveGame& game, bool menusStyle) {
    const TooltipStyle style = menusStyle ? TooltipStyle::Menus : TooltipStyle::Game;
    const std::string options = game.process.optionsWindow && game.process.optionsWindow->isOpen
                                    ? game.process.optionsWindow->tooltip()
                                    : std::string();
    if (!options.empty() || menusStyle)
        game.tooltipText = options;
    else
        game.tooltipText = game.process.settings.tips ? liveTooltip(game) : std::string();
    const bool asMenus = menusStyle || !options.empty();
    const auto [w, h] = outputSize(game.process);
    const auto mouse = game.process.mousePosition();
    const TooltipStyle drawn = asMenus ? TooltipStyle::Menus : style;
    stepRestClock(game.tooltipClock, SDL_GetTicks(), mouse[0], mouse[1], tooltipScale(drawn, w, h));
    if (game.process.font && game.process.renderer)
        drawTooltipText(game.process.renderer, *game.process.font, game.tooltipText, game.tooltipClock, mouse[0],
                        mouse[1], w, h, drawn, game.process.zoom, game.cursorKind);
}

void drawFrameStats(LiveGame& game) {
    countFrame(game.process.frameCounter, SDL_GetTicks());
    if (!game.process.settings.frameRate || !game.process.font || !game.process.renderer ||
        !(game.process.frameCounter.fps > 0))
        return;
    std::optional<SmoothingFacts> smoothed;
    if (game.session) {
        if (game.smoothing)
            smoothed = smoothingFacts(*game.smoothing, game.session->client.staleUpdates);
        else
            smoothed = SmoothingFacts{};
    }
    const auto [w, h] = outputSize(game.process);
    std::optional<SDL_FRect> corner;
    if (game.serverOptions)
        corner = game.serverOptions->screenRect(w, h);
    drawFrameStatsLine(game.process.renderer, *game.process.font, frameStatsText(game.process.frameCounter, smoothed),
                       w, h, frameStatsCorner(w, h, corner));
}

void drawChatBubbles(LiveGame& game, std::uint32_t now) {
    if (!game.process.font || !game.session || !game.process.renderer || !game.process.renderBubbles)
        return;
    const auto [w, h] = outputSize(game.process);
    BubbleSources src;
    src.world = &game.session->client.world;
    src.smoothing = game.smoothing.get();
    src.camera = Camera{game.process.camera[0], game.process.camera[1], game.process.zoom, w, h};
    src.muted = &game.mutedPlayers;
    src.now = now;
    src.text = [&game](const qor::client::TextBubble& line) {
        std::string text = line.text;
        if (text.size() > 2 && text.front() == '[' && text.back() == ']')
            if (auto found = game.process.text(text.substr(1, text.size() - 2)))
                text = *found;
        if (line.boxed)
            text = game.process.text("Guirank.c:team").value_or("Team") + ": " + text;
        return text;
    };
    BubbleFrame f;
    f.width = static_cast<float>(w);
    f.height = static_cast<float>(h);
    f.scale = hudScale(w, h);
    f.hud.hudShown = game.hudShown && game.process.renderGui;
    f.hud.inventoryMode = game.inventory ? game.inventory->mode : 0;
    for (const auto& slot : game.session->client.world.creatures)
        f.hud.panelInUse = f.hud.panelInUse || slot.used;
    f.solo = game.isSoloGame();
    drawChatBubbles(game.process.renderer, *game.process.font, src, f);
}

PointerRing pointerRing(const LiveGame& game) {
    if (!game.session || !game.hudShown || !game.process.thingArt)
        return {};
    const auto& world = game.session->client.world;
    const double frame = clientGameTime(game);
    if (game.pointerObject) {
        const auto* d = world.find(*game.pointerObject);
        const TypeArt* art = d ? game.process.thingArt->byType(d->type) : nullptr;
        if (!art)
            return {};
        const auto p = game.smoothing ? game.smoothing->position(*game.pointerObject, *d)
                                      : Interpolator::Position{static_cast<float>(d->x), static_cast<float>(d->y), 0};
        return ringAround(*game.pointerObject, p.x, p.y, *art, game.pointedIsHostile(), frame);
    }
    const auto& hover = game.liveScene.hover.cursorMapObject;
    if (hover && hover->found && hover->art)
        return ringAround(static_cast<std::uint16_t>(hover->extent), hover->x, hover->y, *hover->art, false, frame);
    return {};
}

void addPointerRing(LiveGame& game, std::vector<MapView::SceneSprite>& scene) {
    const PointerRing ring = pointerRing(game);
    if (!ring.shown)
        return;
    // Sorted before every thing: the things stand on it.
    SceneSprite s = overlaySprite(ring.x, ring.y);
    s.key = std::numeric_limits<float>::lowest();
    s.draw = [ring](SDL_Renderer* renderer, const Camera& camera) { drawRing(renderer, camera, ring); };
    scene.push_back(std::move(s));
}

void minimapMapLoaded(LiveGame& game, const std::string& mapPathText) {
    std::size_t walls = 0;
    if (game.process.mapView)
        for (const auto& w : game.process.mapView->walls_)
            walls += w.extra != 0 ? 1 : 0;
    std::size_t obelisks = 0;
    if (game.minimap) {
        game.minimap->loadMap(game.process.shownMap);
        obelisks = game.minimap->discovered().size();
    }
    logLine(fmt::format("map {} (the minimap's memory: {} walls, {} obelisks)", mapPathText, walls, obelisks));
}

void discoverMinimap(LiveGame& game, const Camera& camera) {
    if (!game.minimap || !game.session)
        return;
    game.minimap->discover(game.session->client.world, camera, game.sight.built() ? &game.sight.map : nullptr);
}

void drawMinimap(LiveGame& game, const Camera& camera) {
    if (!game.minimap || !game.session || !game.process.mapView || !game.hud || !game.process.renderer ||
        game.session->client.state != qor::client::ClientState::InGame)
        return;
    const std::uint64_t now = SDL_GetTicks();
    const std::uint64_t elapsed = game.minimapFrameAt == 0 || now < game.minimapFrameAt ? 0 : now - game.minimapFrameAt;
    game.minimapFrameAt = now;
    if (game.process.options.showMapOverlay && !game.minimapAsked && !game.minimap->shown) {
        // Handled like a press of the key bound to the map; while the console
        // takes the keys (a --console script opens it) the key would never
        // reach the bindings, so the map's action runs at once.
        game.minimapAsked = true;
        if (game.process.console && game.process.console->open) {
            toggleMinimap(game);
        } else {
            SDL_Event e{};
            e.type = SDL_EVENT_KEY_DOWN;
            e.key.key = SDLK_TAB;
            e.key.scancode = SDL_SCANCODE_TAB;
            e.key.down = true;
            e.key.windowID = game.process.window ? SDL_GetWindowID(game.process.window) : 0;
            SDL_PushEvent(&e);
        }
    }
    const bool keys = game.process.bindings != nullptr;
    game.minimap->updateZoom(keys && game.process.bindings->held("MapZoomIn"),
                             keys && game.process.bindings->held("MapZoomOut"), elapsed);
    const auto [w, h] = outputSize(game.process);
    game.minimap->draw(game.process.renderer, game.session->client.world, *game.process.mapView,
                       game.session->client.localPlayerId, camera, hudScale(w, h), w, h);
}

void toggleMinimap(LiveGame& game) {
    if (!game.minimap)
        return;
    game.minimap->shown = !game.minimap->shown;
    game.process.playSound(game.minimap->shown ? 784 : 785, 100);
}

} // namespace qorsdl
