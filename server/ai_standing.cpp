// Idle, guard and escort, the counter-attack when hurt and the healer step.

#include "server/ai_actions.h"

namespace qor::server {

void aiIdle(Fight&, ServerObject&) {}
void aiGuard(Fight&, ServerObject&) {}
void aiEscort(Fight&, ServerObject&) {}
bool aiFightBack(Fight&, ServerObject&) {
    return false;
}
void aiHealerStep(Fight&, ServerObject&) {}

} // namespace qor::server
