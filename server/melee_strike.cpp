// The blow of a monster's melee attack: sweeps, the bomber's empty blow and
// single-target blows with their poison and hold.

#include "server/ai_actions.h"

namespace qor::server {

bool meleeStrike(Fight&, ServerObject&) {
    return false;
}

} // namespace qor::server
