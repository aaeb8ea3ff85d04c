#include "bench/ghoul_record.h"

namespace qor::bench {

things::MonsterRecord ghoulRecord() {
    things::MonsterRecord r;
    r.name = "Ghoul";
    r.health = 50;
    r.speed = 64;
    r.runMultiplier = 1.3f;
    r.meleeAttackRange = 20;
    r.meleeAttackDamage = 1;
    r.meleeAttackFrame = 2;
    r.meleeAttackMinDelay = 30;
    r.meleeAttackMaxDelay = 45;
    return r;
}

} // namespace qor::bench
