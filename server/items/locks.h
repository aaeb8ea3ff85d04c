#pragma once

// Locked doors and chests: the collide handlers of doors and chests, with
// their keys, notices and the chest's contents laid out beside the player;
// and the two small services they use, using an item up and telling a
// player a text key.

#include <cstdint>
#include <string_view>

namespace qor::server {

class ServerObject;
class World;
struct Fight;

// The key type a lock value takes (1 to 4), empty for any other lock.
std::string_view lockKeyName(std::uint8_t lock);

// Uses an item up: out of its holder's inventory (the holder's client told
// it left), DESTROYED and marked for removal.
void consumeItem(World& world, ServerObject& item);
// Tells a player a string-table key of 1 to 48 bytes; nothing for other
// objects or keys.
void informKey(World& world, const ServerObject& object, std::string_view key);

// "DoorCollide": a shut door touched by `toucher` (null for a wall).
void doorCollide(Fight& ctx, ServerObject& door, ServerObject* toucher);
// "ChestCollide": a chest touched by `toucher` (null for a wall).
void chestCollide(Fight& ctx, ServerObject& chest, ServerObject* toucher);

} // namespace qor::server
