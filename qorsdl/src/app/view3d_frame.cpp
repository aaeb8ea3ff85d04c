#include "qorsdl/src/app/view3d_frame.h"

#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/game_frame.h"
#include "qorsdl/src/app/game_input.h"
#include "qorsdl/src/app/game_overlays.h"
#include "qorsdl/src/windows/input_config_window.h"

#include <fmt/format.h>

namespace qorsdl {

bool view3dUsable(const App& app) {
    if (!app.mapView)
        return false;
    if (app.session)
        return app.session->client.state == qor::client::ClientState::InGame;
    return !(app.menus && app.menusShown);
}

bool view3dShown(const App& app) {
    return app.view3d.enabled && view3dUsable(app);
}

void view3dFrameSwitches(App& app) {
    View3D& view = app.view3d;
    if (!app.view3dStarted) {
        app.view3dStarted = true;
        view.enabled = app.options.view3d ? 1 : 0;
        if (app.options.look3d)
            view.setLook(app.options.look3d->first, app.options.look3d->second);
        if (app.consoleLink) {
            ConsoleState& s = app.consoleLink->state();
            s.view3d = view.enabled != 0;
            s.view3dTilt = view.tilt;
            s.view3dWalls = view.wallScale;
        }
    }
    // The console's switches are the view's own.
    if (app.consoleLink) {
        const ConsoleState& s = app.consoleLink->state();
        view.enabled = s.view3d ? 1 : 0;
        view.tilt = s.view3dTilt;
        view.wallScale = s.view3dWalls;
    }
    view.active = view3dUsable(app) ? 1 : 0;
    app.liveScene.view3d = &view;
    const bool consoleOpen = app.console && app.console->open;
    view.suspended = consoleOpen || (app.inputConfig && app.inputConfig->isOpen) ? 1 : 0;
}

void drawWorld3d(App& app, Camera& camera, const std::vector<MapView::SceneSprite>& scene, const MapLighting* light,
                 const MapSight* sight) {
    if (!app.mapView || !app.sprites || app.holdingWorld)
        return;
    const float startX = camera.x, startY = camera.y;
    View3D::Frame frame;
    frame.renderer = app.renderer;
    frame.mapView = app.mapView.get();
    frame.sprites = app.sprites.get();
    // With an HD pack the floor texture is drawn at twice the size.
    frame.hdPack = app.sprites && app.sprites->hasPack();
    frame.camera = &camera;
    frame.light = light;
    frame.sceneSprites = scene.data();
    frame.sceneCount = scene.size();
    frame.world = app.session ? &app.session->client.world : nullptr;
    frame.thingArt = app.thingArt.get();
    frame.modifiers = &app.modifiers;
    frame.time = app.session ? clientGameTime(app) : static_cast<double>(SDL_GetTicks()) * 30 / 1000;
    frame.actionHeld = app.bindings && app.bindings->held("Action");
    frame.effects = app.effects.get();
    frame.sightMap = sight;
    // The ring under the object beneath the cursor, drawn by the depth pass.
    View3D::TargetRing& target = app.view3d.targetRing;
    const PointerRing ring = app.session ? pointerRing(app) : PointerRing{};
    target.shown = ring.shown && !app.view3d.suspended && !app.view3d.altHeld ? 1 : 0;
    target.x = ring.x;
    target.y = ring.y;
    target.radius = ring.radius;
    target.r = static_cast<std::uint8_t>(ring.colour);
    target.g = static_cast<std::uint8_t>(ring.colour >> 8);
    target.b = static_cast<std::uint8_t>(ring.colour >> 16);
    target.alpha = 255;
    app.view3d.draw(frame);
    // Free flight moves the application's camera.
    app.camera[0] += camera.x - startX;
    app.camera[1] += camera.y - startY;
}

bool view3dEvent(App& app, SDL_Event& event) {
    std::string action;
    if (!app.view3d.handleEvent(event, action))
        return false;
    if (!action.empty() && app.session)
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
    View3D& view = app.view3d;
    if (!view3dShown(app) || view.suspended || view.altHeld)
        return false;
    const bool hovered = app.session && app.pointerObject.has_value();
    view.drawCrosshair(app.renderer, crosshairKind(app.cursorKind, hovered));
    return true;
}

} // namespace qorsdl
