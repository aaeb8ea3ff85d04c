#pragma once

// Shooting skulls and arrow traps fire at hostile creatures in front of them.

namespace qor::server {

class ServerObject;
class World;
struct Fight;

void skullUpdate(Fight& ctx, ServerObject& skull);
bool skullSeesEnemy(World& world, ServerObject& skull);

} // namespace qor::server
