#pragma once

// The shipped rules behind CollisionSeams.

#include "server/world/seams/collision_seams.h"

namespace qor::server {

class CollisionRules : public CollisionSeams {
public:
    void projectileFrame(Fight& ctx) override;
    bool missileUpdate(Fight& ctx, ServerObject& missile) override;
    void collide(Fight& ctx, ServerObject& object, ServerObject* other) override;
    void castFromMissile(Fight& ctx, ServerObject& missile, ServerObject& caster, ServerObject& target) override;
    void runContacts(Fight& ctx, std::vector<ContactEvent>& contacts) override;
    void collideWithNothing(Fight& ctx, ServerObject& missile) override;
    void reflectMissile(Fight& ctx, ServerObject& missile, ServerObject& reflector, std::uint32_t frame) override;
    void noteWallContact(World& world, ServerObject& player, std::int32_t cx, std::int32_t cy) override;
};

} // namespace qor::server
