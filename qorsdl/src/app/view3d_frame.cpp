#include "qorsdl/src/app/view3d_frame.h"

#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/game_frame.h"
#include "qorsdl/src/app/game_input.h"
#include "qorsdl/src/app/game_overlays.h"
#include "qorsdl/src/windows/input_config_window.h"

#include <fmt/format.h>

namespace qorsdl {

bool view3dUsable(const App& app) {
    if (!app.process.mapView)
        return false;
    if (app.game.session)
        return app.game.session->client.state == qor::client::ClientState::InGame;
    return !(app.front.menus && app.front.menusShown);
}

bool view3dShown(const App& app) {
    return app.process.view3d.enabled && view3dUsable(app);
}

void view3dFrameSwitches(App& app) {
    View3D& view = app.process.view3d;
    if (!app.process.view3dStarted) {
        app.process.view3dStarted = true;
        view.enabled = app.process.options.view3d ? 1 : 0;
        if (app.process.options.look3d)
            view.setLook(app.process.options.look3d->first, app.process.options.look3d->second);
        if (app.process.consoleLink) {
            ConsoleState& s = app.process.consoleLink->state();
            s.view3d = view.enabled != 0;
            s.view3dTilt = view.tilt;
            s.view3dWalls = view.wallScale;
        }
    }
    // The console's switches are the view's own.
    if (app.process.consoleLink) {
        const ConsoleState& s = app.process.consoleLink->state();
        view.enabled = s.view3d ? 1 : 0;
        view.tilt = s.view3dTilt;
        view.wallScale = s.view3dWalls;
    }
    view.active = view3dUsable(app) ? 1 : 0;
    app.game.liveScene.view3d = &view;
    const bool consoleOpen = app.process.console && app.process.console->open;
    view.suspended = consoleOpen || (app.process.inputConfig && app.process.inputConfig->isOpen) ? 1 : 0;
}

void drawWorld3d(App& app, Camera& camera, const std::vector<MapView::SceneSprite>& scene, const MapLighting* light,
                 const MapSight* sight) {
    if (!app.process.mapView || !app.process.sprites || app.game.holdingWorld)
        return;
    const float startX = camera.x, startY = camera.y;
    View3D::Frame frame;
    frame.renderer = app.process.renderer;
    frame.mapView = app.process.mapView.get();
    frame.sprites = app.process.sprites.get();
    // With an HD pack the floor texture is drawn at twice the size.
    frame.hdPack = app.process.sprites && app.process.sprites->hasPack();
    frame.camera = &camera;
    frame.light = light;
    frame.sceneSprites = scene.data();
    frame.sceneCount = scene.size();
    frame.world = app.game.session ? &app.game.session->client.world : nullptr;
    frame.thingArt = app.process.thingArt.get();
    frame.modifiers = &app.process.modifiers;
    frame.time = app.game.session ? clientGameTime(app) : static_cast<double>(SDL_GetTicks()) * 30 / 1000;
    frame.actionHeld = app.process.bindings && app.process.bindings->held("Action");
    frame.effects = app.process.effects.get();
    frame.sightMap = sight;
    // The ring under the object beneath the cursor, drawn by the depth pass.
    View3D::TargetRing& target = app.process.view3d.targetRing;
    const PointerRing ring = app.game.session ? pointerRing(app) : PointerRing{};
    target.shown = ring.shown && !app.process.view3d.suspended && !app.process.view3d.altHeld ? 1 : 0;
    target.x = ring.x;
    target.y = ring.y;
    target.radius = ring.radius;
    target.r = static_cast<std::uint8_t>(ring.colour);
    target.g = static_cast<std::uint8_t>(ring.colour >> 8);
    target.b = static_cast<std::uint8_t>(ring.colour >> 16);
    target.alpha = 255;
    app.process.view3d.draw(frame);
    // Free flight moves the application's camera.
    app.process.camera[0] += camera.x - startX;
    app.process.camera[1] += camera.y - startY;
}

bool view3dEvent(App& app, SDL_Event& event) {
    std::string action;
    if (!app.process.view3d.handleEvent(event, action))
        return false;
    if (!action.empty() && app.game.session)
        runActions(app, {action});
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

bool drawView3dPointer(App& app) {
    View3D& view = app.process.view3d;
    if (!view3dShown(app) || view.suspended || view.altHeld)
        return false;
    const bool hovered = app.game.session && app.game.pointerObject.has_value();
    view.drawCrosshair(app.process.renderer, crosshairKind(app.game.cursorKind, hovered));
    return true;
}

} // namespace qorsdl
