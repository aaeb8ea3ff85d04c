#pragma once

// The application's share of the first-person view: its switches each
// frame, the world drawn through it, its events, its pointer and its aim.

#include "qorsdl/src/map_view/map_view.h"

#include <SDL3/SDL.h>

#include <set>
#include <vector>

namespace qorsdl {

struct FrontMenus;
struct LiveGame;

// Whether the 3D view may draw this frame: a map view exists and either the
// client is in game or, without a client, no menus are shown.
bool view3dUsable(const LiveGame& game, const FrontMenus& front);
// Switched on and usable: the world is drawn through the 3D view.
bool view3dShown(const LiveGame& game, const FrontMenus& front);
// Once a frame before the world: the command line's switches (first frame),
// the console's switch, tilt and wall height, and whether the view is in
// use and paused by a window.
void view3dFrameSwitches(LiveGame& game, FrontMenus& front);
// The world of a frame through the 3D view, the map's objects in
// `liveExtents` left to their live sprites. Free flight moves the camera,
// which is written back into the application's.
void drawWorld3d(LiveGame& game, Camera& camera, const std::vector<MapView::SceneSprite>& scene,
                 const MapLighting* light, const MapSight* sight, const std::set<std::uint32_t>* liveExtents);
// The view's turn at an event: true when it took it.
bool view3dEvent(LiveGame& game, FrontMenus& front, SDL_Event& event);
// The 3D pointer in place of the 2D one: true when it was drawn.
bool drawView3dPointer(LiveGame& game, FrontMenus& front);
// The pointer kind of the 3D view's crosshair for a 2D cursor kind.
int crosshairKind(int cursorKind, bool hovered);

} // namespace qorsdl
