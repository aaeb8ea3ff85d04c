#pragma once

// Players out of play: observers (late joiners, the eliminated, those who
// asked to watch or left), their way back into play and the observer camera
// that follows an object or moves freely. Host thread only.

#include "server/world/fight.h"

#include <cstdint>

namespace qor::server {

class ServerObject;
class World;

// The camera square: the object grid's 70 cells of 85 units a side.
inline constexpr float kCameraLimit = 70.0f * 85.0f;

// `tell` off leaves out the player's notice of the reason: for a joiner held
// out of play only until his client is ready, whom it would reach late.
bool makeObserver(Fight& fight, ServerObject& player, std::uint8_t reason, bool force, bool tell = true);
void backIntoPlay(Fight& fight, ServerObject& player);
void assignSmallestTeam(Fight& fight, ServerObject& player);
void playerLeaving(Fight& fight, ServerObject& player);
void eliminate(Fight& fight, ServerObject& player);

void observerInput(Fight& fight, ServerObject& player);
void watchNext(Fight& fight, ServerObject& player);
void watch(Fight& fight, ServerObject& player, ServerObject& target);
void stopWatching(Fight& fight, ServerObject& player);
ServerObject* watchedObject(World& world, const ServerObject& player);

} // namespace qor::server
