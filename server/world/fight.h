#pragma once

// The rules context a phase of the frame builds on the stack and hands to
// rules, behaviour and spell code, which never see the simulation itself.

#include "server/world/object_grid.h"

#include <cstdint>
#include <random>
#include <vector>

namespace qor::things {
class ThingDb;
class ModifierDb;
} // namespace qor::things

namespace qor::server {

class World;
class ModeHooks;
class ServerObject;
struct LootItemRow;
struct ContactEvent;

struct Fight {
    World& world;
    std::minstd_rand& rng;
    std::uint32_t frame = 0;
    const qor::things::ThingDb* things = nullptr;
    const qor::things::ModifierDb* modifiers = nullptr;
    ModeHooks* modeHooks = nullptr;
    // The missile pass: the wall cell hit in the current step, and whether one was.
    std::int32_t hitWallX = -1, hitWallY = -1;
    std::uint8_t wallHit = 0;
    // The missile pass: the moving missile's bounds at its position before the step.
    GridBox missileOldBounds{};

    // The level-up show of a solo game (pause.cpp).
    void levelUpShow(ServerObject* player, std::uint32_t kind);
    void levelUpEnd();
    void levelUpTick();

    // Quest loot (quest_loot.cpp, quest_loot_placement.cpp): a stage's quality
    // bit, a weighted item row, a rolled weapon or armour piece, a marker's
    // reward made at a point, and the markers of a new quest level placed.
    std::uint32_t rollQuality(std::uint32_t stage);
    const LootItemRow* pickLootItem(std::uint32_t kinds, std::uint32_t quality);
    ServerObject* rollLootItem(bool armour, std::uint32_t stage, float x, float y);
    ServerObject* makeQuestReward(const ServerObject& marker, std::uint32_t stage, float x, float y);
    void placeQuestLoot();

    // Missiles (missile_hits.cpp, missile_collisions.cpp): what a missile
    // touches on its path, its collide handler, and the helpers they share.
    ServerObject* missileHitAt(ServerObject& missile, float fromX, float fromY, float toX, float toY);
    ServerObject* missileSweep(ServerObject& missile, float fromX, float fromY, float toX, float toY);
    void missileCollide(ServerObject& missile, ServerObject* target, float n1, float n2);
    ServerObject* missileShooter(ServerObject& missile);
    void damageWallAt(ServerObject& missile, int amount, int type, float x, float y);
    void turnBack(ServerObject& missile);
    void dropChakram(ServerObject& chakram, ServerObject& item, bool asDrop);
    void chakramNextAim(ServerObject& chakram, bool hadBounces, bool hitObject);

    // Missile flight (missile_flight.cpp): the steering and ageing of the
    // kinds with a flight hook of their own, and the target searches of
    // pixies and harpoons (none while another grid walk runs).
    void chakramInMotionUpdate(ServerObject& chakram);
    void pixieUpdate(ServerObject& pixie);
    void magicMissileUpdate(ServerObject& missile);
    void spellProjectileUpdate(ServerObject& projectile);
    void harpoonUpdate(ServerObject& harpoon);
    void deathBallUpdate(ServerObject& ball);
    ServerObject* pixieTarget(ServerObject& pixie);
    ServerObject* harpoonTarget(ServerObject& harpoon, ServerObject* owner, float x, float y, float radius);

    // Contacts (run_contacts.cpp, collide_handlers.cpp): both sides of each
    // contact of the frame react; `other` null means a wall.
    void runContacts(const std::vector<ContactEvent>& contacts);
    void collide(ServerObject& object, ServerObject* other);
    void playerCollide(ServerObject& player, ServerObject* other);
    void objectCollide(ServerObject& object, ServerObject* other);
    void touchRules(ServerObject& a, ServerObject& b);
    void setActionState(ServerObject& player, std::uint8_t state);

    // Ranged attacks (ranged_attacks.cpp): a wand's shot, a chakram's throw, a
    // bow's or crossbow's shot from a quiver (with the reload when none is
    // loaded), and the one arrow it makes; whether the shot or throw happened.
    bool wandShot(ServerObject& shooter, ServerObject& wand);
    bool throwChakram(ServerObject& thrower, ServerObject& chakram);
    bool bowShot(ServerObject& shooter, ServerObject& bow);
    void shootArrow(ServerObject& shooter, ServerObject* quiver, ServerObject& bow, std::uint32_t bowFlag);
};

} // namespace qor::server
