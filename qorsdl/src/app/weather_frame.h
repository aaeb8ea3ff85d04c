#pragma once

// The application's share of the weather: made with the GPU shader set, the
// mode's order asked each frame, the light tinted, the particles drawn over
// the 2D world and the sounds handed to the audio. Nothing while the 3D view
// is in use or without the weather render state.

#include "qorsdl/src/map_view/view_interfaces.h"
#include "qorsdl/src/weather/weather.h"

#include <cstdint>

namespace qorsdl {

struct FrontMenus;
struct LiveGame;
class Audio;

// The scripted mode's UI client's order when one exists, else all zero.
WeatherOrder weatherOrder(LiveGame& game);
// Once a frame before the light: the order taken and the weather advanced
// (only when the world is drawn in 2D).
void weatherFrame(LiveGame& game, FrontMenus& front, const Camera& camera);
// The ambient light through the weather while it runs this frame.
std::uint32_t weatherTint(LiveGame& game, std::uint32_t ambient);
// After the world and its effects.
void drawWeather(LiveGame& game, const Camera& camera, bool lit, const MapSight* sight);
// From the sound pass, before the audio stops the loops not asked for.
void weatherSounds(LiveGame& game, Audio& audio);

} // namespace qorsdl
