#pragma once

// Monster generators: activation, the update that spawns their creatures,
// where a creature appears, touches and the generator's death.

#include <cstdint>

namespace qor::server {

class ServerObject;
class World;
struct Fight;

void activateGenerator(World& world, ServerObject& generator);
void generatorUpdate(Fight& ctx, ServerObject& generator);
// A spawn point 45 units from the generator; T's facing is given back in `facing`.
bool findSpawnPoint(Fight& ctx, ServerObject& generator, float* x, float* y, ServerObject* player,
                    const ServerObject& templ, std::uint16_t& facing);
// Whether an object's shape covers the point, searched over the box about it.
bool pointCovered(World& world, float boxHalf, float x, float y);
void generatorCollide(Fight& ctx, ServerObject& generator, ServerObject* other);
void generatorDies(Fight& ctx, ServerObject& generator);

} // namespace qor::server
