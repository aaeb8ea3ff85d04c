#pragma once

// The shipped rules behind CombatSeams.

#include "server/world/seams/combat_seams.h"

namespace qor::server {

class CombatRules : public CombatSeams {
public:
    void statusEffects(Fight&, ServerObject&) override;
    void curePoison(World&, ServerObject&) override;
    void clearEnchantments(World&, ServerObject&) override;
    float armourWeight(Fight& ctx, const ServerObject& item) override;
    bool damageWallsInArea(Fight& ctx, int x0, int y0, int x1, int y1, int amount, float px, float py, float radius,
                           ServerObject* source) override;
};

} // namespace qor::server
