// Fighting, shooting, retreating and fleeing.

#include "server/ai_actions.h"

namespace qor::server {

void aiFight(Fight&, ServerObject&) {}
void aiAttackPlan(Fight&, ServerObject&, ServerObject&) {}
void aiMeleePlan(Fight&, ServerObject&, ServerObject&, bool) {}
void aiMissileAttack(Fight&, ServerObject&) {}
void aiRetreat(Fight&, ServerObject&) {}
void aiFlee(Fight&, ServerObject&) {}
void aiRetreatToMaster(Fight&, ServerObject&) {}

} // namespace qor::server
