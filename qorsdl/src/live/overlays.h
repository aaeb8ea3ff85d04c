#pragma once

// The sprites without an image that the live sprites add over objects:
// creature bars, name labels, markers and the recorders that note an object
// only when the map view draws it, and the painters of what they recorded.

#include "qorsdl/src/live/live_scene.h"

#include "client/world.h"

#include <SDL3/SDL.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace qorsdl {

using SceneSprite = MapView::SceneSprite;

// The screen rectangle of a world rectangle, each edge rounded to a pixel.
SDL_FRect cameraRect(const Camera& camera, float x, float y, float width, float height);

// An overlay sprite at (x, y): no image, sorted at y, opaque.
SceneSprite overlaySprite(float x, float y);

// Fills the sight hints of a sprite of object `id`. `memory` holds its fade
// and drawn size; `noFade` keeps the map view from fading it.
void setSightHints(SceneSprite& sprite, std::uint16_t id, const qor::client::Drawable& object, const TypeArt& art,
                   bool noFade, float z, SightMemory* memory, bool isLocal);

// A monitored creature's bar: its geometry in world units.
struct CreatureBar {
    std::int32_t length = 0;
    std::int32_t fill = 0;
    std::int32_t xOffset = 0;
    std::int32_t yOffset = 0;
    bool poisoned = false;
};
// Bars never grow past this many units, whatever a type's height.
inline constexpr std::int32_t kMaxBarLength = 4096;
std::optional<CreatureBar> creatureBar(const qor::client::World& world, const TypeArt& art, std::uint16_t id);
void pushCreatureBar(const qor::client::World& world, const TypeArt& art, std::uint16_t id, float x, float y, float z,
                     std::vector<SceneSprite>& out);
void drawHealthBar(SDL_Renderer* renderer, const Camera& camera, const CreatureBar& bar, float x, float y, float z);

// The label of a player; none when it has no name, is hidden by a chat text
// or cannot be seen, or names are not shown.
std::optional<NameLabel> playerLabel(const LiveScene& scene, std::uint16_t id, const qor::client::PlayerInfo& player,
                                     std::uint32_t enchantments, float x, float y);
void pushNameLabel(LiveScene& scene, const NameLabel& label, std::vector<SceneSprite>& out);
// The label font's pixel size at a zoom.
int labelPixelSize(float zoom);
// How far a plate of rectangle `plate` must rise to overlap none of
// `placed`: it steps above each plate it meets, a bounded number of times.
float namePlateLift(SDL_FRect plate, const std::vector<SDL_FRect>& placed);
// A marker colour as drawn: dimmed towards its grey.
Rgb markerShade(Rgb colour, bool dimmed);
// The name over a player in its colour, the pencil emblem left of it (or
// over the player without a name), dimmed for an idle editor.
void drawNamePlate(SDL_Renderer* renderer, const Camera& camera, Font* font, bool fontsOn, const NameLabel& label);

// The skull of death and the crown over an object.
void pushStatusMarkers(LiveScene& scene, std::uint16_t id, std::uint32_t enchantments, double now, float x, float y,
                       std::vector<SceneSprite>& out);

// The filled height of a teammate bar of 48 units.
std::int32_t healthBarFill(std::uint8_t percent);
void drawHealthBars(SDL_Renderer* renderer, const Camera& camera, const std::vector<HealthBar>& bars);
void drawTeamDots(SDL_Renderer* renderer, const Camera& camera, const std::vector<TeamMarker>& markers);
// The team colour index a team material names, none for any other name.
std::optional<std::uint8_t> teamMaterialColour(std::string_view modifierName);
// A 12 x 40 box standing on each point, for players with nothing to draw.
void drawPlaceholders(SDL_Renderer* renderer, const Camera& camera, const std::vector<SDL_FPoint>& points);

} // namespace qorsdl
