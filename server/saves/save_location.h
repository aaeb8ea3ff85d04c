#pragma once

// The mark a save leaves on the map where the host player stands, the
// followers it holds while the map is written, and the saved map itself.

#include "qor/map/map_file.h"

#include <vector>

namespace qor::server {

class ServerObject;
class Simulation;
class World;

inline constexpr const char* saveLocationType = "SaveGameLocation";

// The objects `owner` owns (not itself), oldest ownership first, then by id.
std::vector<ServerObject*> followersOf(World& world, const ServerObject& owner);

// Places a "SaveGameLocation" at the exit's point (`at`) or the host
// player's position, with the player's extent, and hands it the player's
// followers that stand in the world. Null without a host player or the type.
ServerObject* placeSaveLocation(Simulation& sim, ServerObject* at);

// Gives the first live save location's followers back to the host player
// (summoned creatures monitored and reported again), then marks the
// location deleted with extent 0.
void removeSaveLocation(Simulation& sim);

// The map's sections as the world has them now, the script data and every
// object's record: the saved map a save writes. Throws what the writers throw.
qor::map::MapFile buildSavedMap(Simulation& sim);

} // namespace qor::server
