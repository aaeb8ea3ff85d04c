#pragma once

// Teleport pentagrams send what stands on them to their partner.

#include <cstdint>

namespace qor::server {

class ServerObject;
class World;
struct Fight;

void pentagramUpdate(Fight& ctx, ServerObject& pentagram);
void invisiblePentagramUpdate(Fight& ctx, ServerObject& pentagram);
void teleportOccupants(World& world, ServerObject& pentagram, bool withEffects, std::uint32_t frame);

} // namespace qor::server
