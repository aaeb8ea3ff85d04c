#include "server/spells/chants.h"
#include "server/spells/lasting_rules.h"

#include "server/world/world.h"

namespace qor::server {

// Once a world step: the chants first, then the lasting spells.
void LastingRules::spellsFrame(Fight& ctx) {
    Spells::chantFrame(ctx);
    ctx.world.seams->lasting->lastingPass(ctx);
}

} // namespace qor::server
