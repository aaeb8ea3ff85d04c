#pragma once

// The shipped rules behind CreatureSeams.

#include "server/world/seams/creature_seams.h"

namespace qor::server {

class CreatureRules : public CreatureSeams {
public:
    void giveBomberGlyph(World& world, ServerObject& bomber) override;
    void aiUpdate(Fight&, ServerObject&) override;
    ServerObject* findFood(World& world, ServerObject& creature, float range) override;
    bool npcWeaponAttack(Fight& fight, ServerObject& npc) override;
    void aiStart(Fight& ctx, ServerObject& creature) override;
    void burnAway(Fight& ctx, ServerObject& zombie) override;
    bool incomingMissile(World& world, const ServerObject& unit) override;
};

} // namespace qor::server
