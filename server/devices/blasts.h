#pragma once

// Black powder barrels, the scorch marks blasts leave, and toxic clouds.

#include <cstdint>
#include <random>

namespace qor::things {
class ThingDb;
}

namespace qor::server {

class ServerObject;
class World;
struct Fight;

void blackPowderBarrelUpdate(Fight& ctx, ServerObject& barrel);
void toxicCloudUpdate(Fight& ctx, ServerObject& cloud, bool harmful, float reach);
// A scorch mark of size 0 to 2 at a point; nothing above 2.
void spawnScorchMark(World& world, const qor::things::ThingDb& things, std::uint32_t size, std::minstd_rand& rng,
                     std::uint32_t frame, float x, float y);

} // namespace qor::server
