#pragma once

// The end of a map's entry for the host's own player in a solo game: from a
// saved copy he is put where he saved, with the extent he had, and the doors
// that stand open are queued for the grid; on every map his creatures are
// reported to him again.

#include <cstdint>
#include <vector>

namespace qor::server {

class ServerObject;
class Simulation;
class World;

// Finds live objects by extent (or by another number a saved map refers to
// objects by) through one index made for the whole entry: the loose objects
// that are not missiles with what they carry, then the loose missiles; the
// first match wins, as a walk in that order would find.
class ExtentIndex {
public:
    explicit ExtentIndex(World& world, std::uint32_t ServerObject::*key = nullptr);
    ServerObject* find(std::uint32_t extent) const;

private:
    std::vector<std::pair<std::uint32_t, ServerObject*>> byExtent_;
};

// Objects that no object holds, missiles or not: the world's objects in id
// order.
std::vector<ServerObject*> looseObjects(World& world, bool missiles);

// Completes the host player's entry; nothing (the marks stay set) without a
// host player. From a saved copy, the creatures' restored AI references
// (kept by script id), their action stacks' objects and waypoints and their
// open reference lists are turned back into live ids and waypoint places,
// and the owners the map's loader kept as extents are given back; a
// creature that came along (nothing pending) loses every reference it had;
// after a map change through an exit the saved copies of migrants and of
// the player's Pixies leave, except those in `keep` (what came along).
// Ends by clearing the map-change mark and the first saved-copy mark.
void finishMapEntry(Simulation& sim, bool fromSavedCopy, const std::vector<std::uint32_t>& keep);

} // namespace qor::server
