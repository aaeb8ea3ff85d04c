#pragma once

// Every object of the client's world as the scene sprites of one frame:
// whether it is drawn, its frame and look, where it stands, its tint, fade
// and sort order, the hints the line of sight needs, its overlays, its
// effects anchor, and the mouse-over pick.

#include "qorsdl/src/live/live_scene.h"

#include <SDL3/SDL.h>

#include <vector>

namespace qorsdl {

// The frame's clock in game frames: the smoothing's render time while
// objects are smoothed, else its newest snapshot's time; the client's frame
// without smoothing.
double liveClock(const LiveScene& scene);

// The mouse's world point.
std::pair<float, float> mouseWorldPoint(const Camera& camera, float mouseX, float mouseY);

// Clears the scene's lists, fills `placeholders` with the feet of players
// that had no image to draw and returns the sprites in emission order;
// `healthBars` fills while the map view draws them. Without a world,
// nothing.
std::vector<MapView::SceneSprite> liveSprites(LiveScene& scene, std::vector<SDL_FPoint>& placeholders,
                                              std::vector<HealthBar>& healthBars);

} // namespace qorsdl
