#pragma once

// The handlers of a creature's actions that keep it in place, move it, make
// it fight or flee, and the blow of a monster's melee attack. The AI update
// runs the handler of the action on top of the stack once a frame; each works
// by pushing and popping stack entries and by setting the creature's push
// velocity and wanted facing for the frame.

#include <cstdint>

namespace qor::server {

class ServerObject;
class World;
struct Fight;
struct Waypoint;

// Standing: idle, guard and escort, with the counter-attack when hurt and the
// healer step they share.
void aiIdle(Fight& fight, ServerObject& creature);
void aiGuard(Fight& fight, ServerObject& creature);
void aiEscort(Fight& fight, ServerObject& creature);
// Pushes a fight at whoever hurt the creature lately; true when it did.
bool aiFightBack(Fight& fight, ServerObject& creature);
void aiHealerStep(Fight& fight, ServerObject& creature);

// Movement: walks, the dodge, roaming, the random walk and turns.
void aiMoveTo(Fight& fight, ServerObject& creature);
void aiDodge(Fight& fight, ServerObject& creature);
void aiRoam(Fight& fight, ServerObject& creature);
// Where a roam goes on from a waypoint; false when the roam was popped.
bool aiNextWaypoint(Fight& fight, ServerObject& creature, int waypoint);
void aiRandomWalk(Fight& fight, ServerObject& creature);
// One turning step towards a point; true when it popped the turn.
bool aiTurnTowards(Fight& fight, ServerObject& creature, float x, float y);
// One frame of walking to the top entry's point; true when the walk ended
// (the record's moveResult says how).
bool aiMoveStep(Fight& fight, ServerObject& creature);
void aiPlanLocalPath(Fight& fight, ServerObject& creature, float x, float y);
// True when the last point of the local path was reached.
bool aiFollowLocalPath(Fight& fight, ServerObject& creature);
// True when the route walk ended.
bool aiFollowRoute(Fight& fight, ServerObject& creature);
void aiPlanRoute(Fight& fight, ServerObject& creature, float x, float y);
void aiFootsteps(World& world, unsigned frame, ServerObject& creature);
// Looks for room beside the creature and pushes a dodge there; whether it did.
bool aiTryDodge(Fight& fight, ServerObject& creature);
// A map script's order to walk to a waypoint and roam on from it.
void aiMoveToWaypoint(Fight& fight, ServerObject& creature, const Waypoint& waypoint);

// Fighting and getting away.
void aiFight(Fight& fight, ServerObject& creature);
void aiAttackPlan(Fight& fight, ServerObject& creature, ServerObject& enemy);
void aiMeleePlan(Fight& fight, ServerObject& creature, ServerObject& enemy, bool melee);
void aiMissileAttack(Fight& fight, ServerObject& creature);
void aiRetreat(Fight& fight, ServerObject& creature);
void aiFlee(Fight& fight, ServerObject& creature);
void aiRetreatToMaster(Fight& fight, ServerObject& creature);

// The blow of a monster's melee attack on its hit frame; true when it counts
// as a hit (the hitting voice), false for a miss.
bool meleeStrike(Fight& fight, ServerObject& creature);

} // namespace qor::server
