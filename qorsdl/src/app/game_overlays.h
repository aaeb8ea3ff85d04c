#pragma once

// The overlays' share of the application's frames: the tooltip of what lies
// under the pointer, the frame-rate line, the chat bubbles, the pointer ring
// and the minimap, each over the parts of the application it reads.

#include "qorsdl/src/ingame/inventory.h"
#include "qorsdl/src/map_view/map_view.h"
#include "qorsdl/src/overlays/pointer_ring.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qorsdl {

struct LiveGame;

// The tooltip of what lies under the pointer in a game: the trade screens,
// the creature panel, the inventory, the HUD, then a carriable thing in the
// world; empty when there is none.
std::string liveTooltip(LiveGame& game);
// The inventory's answer as a tooltip: its ready text, an item's, the
// toggle button's, or the weapon slot's (with the quiver's for a bow).
std::string inventoryTooltip(LiveGame& game, const Inventory::Tooltip& t);
// Steps the rest clock and draws the application's tooltip text, in the
// menus' style or the game's.
void drawTooltip(LiveGame& game, bool menusStyle);
// Counts the frame and draws the frame-rate line while its switch is on.
void drawFrameStats(LiveGame& game);
// The chat lines still showing as bubbles, at game frame `now`.
void drawChatBubbles(LiveGame& game, std::uint32_t now);
// The ring under the pointed-at thing this frame, and its scene sprite
// under the things (the 2D view draws it after the floor).
PointerRing pointerRing(const LiveGame& game);
void addPointerRing(LiveGame& game, std::vector<MapView::SceneSprite>& scene);
// The minimap: a new map's memory and its log line; the frame's discovery
// before the world; its zoom and drawing after the world, before the HUD.
void minimapMapLoaded(LiveGame& game, const std::string& mapPathText);
void discoverMinimap(LiveGame& game, const Camera& camera);
void drawMinimap(LiveGame& game, const Camera& camera);
// The "ToggleMap" key: flips the minimap with its sound.
void toggleMinimap(LiveGame& game);

} // namespace qorsdl
