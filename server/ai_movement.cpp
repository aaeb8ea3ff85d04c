// Walking by local paths and waypoint routes, dodging, roaming, the random
// walk and turns.

#include "server/ai_actions.h"

namespace qor::server {

void aiMoveTo(Fight&, ServerObject&) {}
void aiDodge(Fight&, ServerObject&) {}
void aiRoam(Fight&, ServerObject&) {}
bool aiNextWaypoint(Fight&, ServerObject&, int) {
    return false;
}
void aiRandomWalk(Fight&, ServerObject&) {}
bool aiTurnTowards(Fight&, ServerObject&, float, float) {
    return false;
}
bool aiMoveStep(Fight&, ServerObject&) {
    return false;
}
void aiPlanLocalPath(Fight&, ServerObject&, float, float) {}
bool aiFollowLocalPath(Fight&, ServerObject&) {
    return false;
}
bool aiFollowRoute(Fight&, ServerObject&) {
    return false;
}
void aiPlanRoute(Fight&, ServerObject&, float, float) {}
void aiFootsteps(World&, unsigned, ServerObject&) {}
bool aiTryDodge(Fight&, ServerObject&) {
    return false;
}
void aiMoveToWaypoint(Fight&, ServerObject&, const Waypoint&) {}

} // namespace qor::server
