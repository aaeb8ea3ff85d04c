#pragma once

// King of the Realm: crowns taken, dropped, passed on to the next king and
// dealt at the map start, and the mode's set-up. Host thread only.

#include "server/world/fight.h"

namespace qor::server {

class ServerObject;

bool giveCrown(Fight& fight, ServerObject& player, ServerObject& crown);
bool dropCrown(Fight& fight, ServerObject& king, ServerObject& crown, float x, float y);
void crownUpdate(Fight& fight, ServerObject& crown);
void crownCollide(Fight& fight, ServerObject& crown, ServerObject* other);
void giveTeamCrown(Fight& fight, ServerObject& player);
void dealCrowns(Fight& fight);
void kingKilled(Fight& fight, ServerObject& king, ServerObject* killer);
// Whether an object is a crown (its type's handler name).
bool isCrown(const ServerObject& object);
// Marks every flag for deletion, keeps the crowns the team setting allows,
// and turns King of the Realm on when one is left.
void setUpKingOfTheRealm(Fight& fight);

} // namespace qor::server
