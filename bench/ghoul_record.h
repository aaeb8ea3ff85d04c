#pragma once

#include "qor/tables/monster_db.h"

// The fighting record the benches give their "Ghoul" creatures.
namespace qor::bench {

// Health 50, a melee bite of 1 at 20 units every 30 to 45 frames.
things::MonsterRecord ghoulRecord();

} // namespace qor::bench
