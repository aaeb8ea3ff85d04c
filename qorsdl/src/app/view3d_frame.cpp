#include "qorsdl/src/app/view3d_frame.h"

#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/game_frame.h"
#include "qorsdl/src/app/game_input.h"
#include "qorsdl/src/app/game_overlays.h"
#include "qorsdl/src/windows/input_config_window.h"

#include <fmt/format.h>

namespace qorsdl {

bool view3dUsable(const LiveGame& game, const FrontMenus& front) {
    if (!game.process.mapView)
        return false;
    if (game.session)
        return game.session->client.state == qor::client::ClientState::InGame;
    return !(front.menus && front.menusShown);
}

bool view3dShown(const LiveGame& game, const FrontMenus& front) {
    return game.process.view3d.enabled && view3dUsable(game, front);
}

void view3dFrameSwitches(LiveGame& game, FrontMenus& front) {
    View3D& view = game.process.view3d;
    if (!game.process.view3dStarted) {
        game.process.view3dStarted = true;
        view.enabled = game.process.options.view3d ? 1 : 0;
        if (game.process.options.look3d)
            view.setLook(game.process.options.look3d->first, game.process.options.look3d->second);
        if (game.process.consoleLink) {
            ConsoleState& s = game.process.consoleLink->state();
            s.view3d = view.enabled != 0;
            s.view3dTilt = view.tilt;
            s.view3dWalls = view.wallScale;
        }
    }
    // The console's switches are the view's own.
    if (game.process.consoleLink) {
        const ConsoleState& s = game.process.consoleLink->state();
        view.enabled = s.view3d ? 1 : 0;
        view.tilt = s.view3dTilt;
        view.wallScale = s.view3dWalls;
    }
    view.active = view3dUsable(game, front) ? 1 : 0;
    game.liveScene.view3d = &view;
    const bool consoleOpen = game.process.console && game.process.console->open;
    view.suspended = consoleOpen || (game.process.inputConfig && game.process.inputConfig->isOpen) ? 1 : 0;
}

void drawWorld3d(LiveGame& game, Camera& camera, const std::vector<MapView::SceneSprite>& scene,
                 const MapLighting* light, const MapSight* sight, const std::set<std::uint32_t>* liveExtents) {
    if (!game.process.mapView || !game.process.sprites || game.holdingWorld)
        return;
    const float startX = camera.x, startY = camera.y;
    View3D::Frame frame;
    frame.renderer = game.process.renderer;
    frame.mapView = game.process.mapView.get();
    frame.sprites = game.process.sprites.get();
    // With an HD pack the floor texture is drawn at twice the size.
    frame.hdPack = game.process.sprites && game.process.sprites->hasPack();
    frame.camera = &camera;
    frame.light = light;
    frame.sceneSprites = scene.data();
    frame.sceneCount = scene.size();
    frame.liveExtents = liveExtents;
    frame.world = game.session ? &game.session->client.world : nullptr;
    frame.thingArt = game.process.thingArt.get();
    frame.modifiers = &game.process.modifiers;
    frame.time = game.session ? clientGameTime(game) : static_cast<double>(SDL_GetTicks()) * 30 / 1000;
    frame.actionHeld = game.process.bindings && game.process.bindings->held("Action");
    frame.effects = game.process.effects.get();
    frame.sightMap = sight;
    // The ring under the object beneath the cursor, drawn by the depth pass.
    View3D::TargetRing& target = game.process.view3d.targetRing;
    const PointerRing ring = game.session ? pointerRing(game) : PointerRing{};
    target.shown = ring.shown && !game.process.view3d.suspended && !game.process.view3d.altHeld ? 1 : 0;
    target.x = ring.x;
    target.y = ring.y;
    target.radius = ring.radius;
    target.r = static_cast<std::uint8_t>(ring.colour);
    target.g = static_cast<std::uint8_t>(ring.colour >> 8);
    target.b = static_cast<std::uint8_t>(ring.colour >> 16);
    target.alpha = 255;
    game.process.view3d.draw(frame);
    // Free flight moves the application's camera.
    game.process.camera[0] += camera.x - startX;
    game.process.camera[1] += camera.y - startY;
}

bool view3dEvent(LiveGame& game, FrontMenus& front, SDL_Event& event) {
    std::string action;
    if (!game.process.view3d.handleEvent(event, action))
        return false;
    if (!action.empty() && game.session) {
        GameRequests asked;
        runActions(game, {action}, asked);
        runGameRequests(game, front, asked);
    }
    return true;
}

int crosshairKind(int cursorKind, bool hovered) {
    switch (cursorKind) {
        case 2:
        case 15:
            return 3;
        case 3:
        case 4:
            return 5;
        case 5:
            return 7;
        case 13:
            return 4;
        case 16:
            return 6;
        default:
            return hovered ? 2 : 0;
    }
}

bool drawView3dPointer(LiveGame& game, FrontMenus& front) {
    View3D& view = game.process.view3d;
    if (!view3dShown(game, front) || view.suspended || view.altHeld)
        return false;
    const bool hovered = game.session && game.pointerObject.has_value();
    view.drawCrosshair(game.process.renderer, crosshairKind(game.cursorKind, hovered));
    return true;
}

} // namespace qorsdl
