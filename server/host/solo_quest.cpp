#include "server/host/solo_quest.h"

#include "server/host/spell_grants.h"
#include "server/world/world.h"

namespace qor::server {

bool countSoloQuestDown(Fight& fight) {
    World& w = fight.world;
    if (!w.soloQuestAllowed || w.soloQuestDelay <= 0)
        return false;
    if (--w.soloQuestDelay != 0)
        return false;
    w.flags = (w.flags & ~world_flag::ModeMask) | world_flag::Quest;
    startQuestGame(fight);
    if (w.questRun.maps)
        if (auto next = w.questRun.maps->pick(fight.rng))
            w.nextMapName = std::move(*next);
    w.questLevel = 0;
    return true;
}

} // namespace qor::server
