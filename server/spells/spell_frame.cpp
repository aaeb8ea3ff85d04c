#include "server/spells/chants.h"

#include "server/world/world.h"

namespace qor::server {

// Once a world step: the chants first, then the lasting spells.
void WorldSeams::spellsFrame(Fight& ctx) {
    Spells::chantFrame(ctx);
    ctx.world.seams->lastingPass(ctx);
}

} // namespace qor::server
