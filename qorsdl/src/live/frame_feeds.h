#pragma once

// What the client's world feeds the map view, the line of sight, the light
// grid and the sound mixer each frame: wall changes, sight occluders, object
// sounds and light sources, all at the smoothed positions the sprites use.

#include "qorsdl/src/lighting/light_grid.h"
#include "qorsdl/src/live/live_scene.h"

#include "client/world.h"

#include <cstdint>
#include <set>
#include <vector>

namespace qorsdl {

// The keys of map objects that a live object of the client stands for.
using ReplacedObjects = std::set<std::uint32_t>;
// The frame's replaced map objects: the host gives an object of the map its
// extent for an id, so every live object's id is the key of the map object
// it stands for, if any. Empty without a client world.
ReplacedObjects replacedMapObjects(const LiveScene& scene);

// The frame's lights: the map's, the effects' and the objects'.
std::vector<LightSource> collectLights(LiveScene& scene, const ReplacedObjects& replaced);
// The light an object casts of itself, if any.
std::optional<LightSource> objectLight(const LiveScene& scene, std::uint16_t id, const qor::client::Drawable& object,
                                       const TypeArt& art, float x, float y);

// Appends the objects that block sight to `out`.
void collectOccluders(const LiveScene& scene, std::vector<SightOccluder>& out);

// The client's added walls as the map view's wall update takes them.
std::vector<MapView::AddedWall> wallChangeEntries(const qor::client::World& world);
// Hands the client's wall changes to the map view once per change of the
// client's counter; true when it did.
bool syncWallChanges(LiveScene& scene);
// Hands the doors' angles the host reported to the map view, which draws the
// map's doors and their leaves' shadows by them (a door swings as it is
// pushed).
void syncDoorStates(LiveScene& scene);
// Hands the map's fixed objects the host said are gone to the map view, which
// stops drawing them (a door a script deleted), once per change of the
// client's list or of the view.
void syncGoneObjects(LiveScene& scene);

// Places the listener and plays the map's and the objects' sound loops.
void updateObjectSounds(const LiveScene& scene, const ReplacedObjects& replaced, ObjectSounds& sounds);

} // namespace qorsdl
