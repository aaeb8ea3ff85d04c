#include "server/combat/combat_rules.h"
#include "server/combat/damage.h"

#include "server/world/mode_hooks.h"
#include "server/world/world.h"

#include "qor/core/byte_writer.h"
#include "qor/core/float_to_int.h"
#include "qor/core/random.h"

#include <algorithm>

namespace qor::server {

using namespace object_flag;
using namespace object_class;

namespace {

constexpr std::uint32_t soundPoison = 100;
constexpr std::uint32_t soundDeathRayKill = 299;
constexpr std::uint32_t soundHumanMaleDie = 321;
constexpr std::uint32_t soundHumanFemaleDie = 331;
constexpr std::uint32_t poisonedFlag = 0x400;
constexpr std::uint32_t reportedFlags = 0x423;

bool hasEnchant(const ServerObject& o, std::uint32_t bit) {
    return (o.enchantments >> bit) & 1u;
}

} // namespace

void World::killObject(Fight& ctx, ServerObject& target, int amount) {
    if (target.maxHealth == 0 || (playerProtection && target.hasClass(PLAYER)))
        return;
    // A negative amount (from data or a mode hook) would raise or wrap the
    // health: it takes nothing.
    if (amount < 0)
        amount = 0;
    // The edit session's sandbox keeps players from dying as the no-death
    // switch does: whatever hurts them (lava under their feet too) stops at
    // their last point.
    if ((noDeath || playersImmortal) && target.playerData && amount >= static_cast<int>(target.health))
        amount = target.health <= 1 ? 0 : target.health - 1;
    // Any hurt breaks a harpoon's line (warriors, or classes the mode gave abilities).
    if (const PlayerData* pd = target.playerData.get();
        pd && pd->harpoonBolt != 0 && (pd->characterClass == 0 || pd->allClasses != 0))
        seams->ability->releaseHarpoon(ctx, target, true);
    if (ctx.modeHooks && (target.watchBits & watch_bit::Damaged))
        ctx.modeHooks->damaged(ctx, target, std::min(amount, static_cast<int>(target.health)));
    if (amount < static_cast<int>(target.health)) {
        if (amount > 0) {
            target.health = static_cast<std::uint16_t>(target.health - amount);
            target.resendMask = -1;
        }
    } else {
        target.health = 0;
        target.resendMask = -1;
        if (!target.hasFlag(DEAD)) {
            target.flags |= DEAD;
            objectGrid.refreshPlainMark(target);
            endEnchantment(target, enchant::DEATH);
            if (!(atomIs(target.typeAtom, "Zombie") || atomIs(target.typeAtom, "VileZombie")))
                seams->player->creditKill(ctx, target);
            if (target.playerData) {
                playerDies(ctx, target);
            } else {
                if (ctx.modeHooks && (target.watchBits & watch_bit::Death))
                    ctx.modeHooks->objectDied(ctx, target, objectById(target.referenceId));
                if (target.playerData)
                    playerDies(ctx, target);
                else if (target.monsterData)
                    monsterDies(ctx, target);
                else if (!target.hasClass(MONSTER))
                    seams->device->objectDies(ctx, target);
            }
        }
    }
    if (target.hasClass(MONSTER))
        reportHealthToOwner(target);
}

void World::heal(ServerObject& target, int amount) {
    if ((flags & world_flag::SuddenDeath) || target.maxHealth == 0 || target.health >= target.maxHealth)
        return;
    if (amount <= 0) // a negative heal must not wound or wrap
        return;
    target.resendMask = -1;
    const int room = target.maxHealth - target.health;
    target.health = static_cast<std::uint16_t>(target.health + std::min(amount, room));
    if (target.hasClass(MONSTER))
        reportHealthToOwner(target);
}

void World::reportHealthToOwner(ServerObject& creature) {
    if (!creature.ownerId || creature.maxHealth == 0)
        return;
    ServerObject* owner = objectById(creature.ownerId);
    if (!owner || !owner->hasClass(PLAYER))
        return;
    std::vector<std::uint8_t> b{0x41};
    qor::appendU16(b, creature.networkNumber());
    b.push_back(static_cast<std::uint8_t>(creature.health / 2));
    queueMessage(std::move(b), 1, owner->id);
}

void World::playerDies(Fight& ctx, ServerObject& player) {
    PlayerData& pd = *player.playerData;
    bool keepInventory = false;
    if (flags & world_flag::Solo) {
        if (ctx.modeHooks && !ctx.modeHooks->playerDied(ctx, player, false))
            keepInventory = true;
        else
            seams->quest->requestLevelEnd(*this, 0, 0, 0, ctx.frame);
    }
    ServerObject* killer = objectById(player.referenceId);
    ServerObject* killingPlayer = owningPlayer(killer);
    ServerObject* killerPlayer = killingPlayer && killingPlayer->hasClass(PLAYER) ? killingPlayer : nullptr;
    ServerObject* assist = nullptr;
    if (pd.assistId && ctx.frame - pd.assistFrame <= 299) {
        ServerObject* a = objectById(pd.assistId);
        if (a && a->playerData && !a->destroyed() && a != killingPlayer && a != &player)
            assist = a;
    }
    const std::uint8_t kind = pd.hitKind;
    const std::uint16_t detail = pd.hitDetail;
    if (flags & world_flag::Arena) {
        // A monster, or a monster's missile or minion, shows as the monster.
        const ServerObject* monster = nullptr;
        if (killer && killer->hasClass(MONSTER)) {
            monster = killer;
        } else if (killer && !killer->hasClass(PLAYER) && killer->ownerId) {
            const ServerObject* owner = objectById(killer->ownerId);
            if (owner && owner->hasClass(MONSTER))
                monster = owner;
        }
        seams->team->killFeedMessage(ctx, killerPlayer ? killerPlayer->id : 0, assist ? assist->id : 0, player.id,
                                     monster ? std::uint8_t{1} : kind, monster ? monster->typeId : detail);
    }
    pd.hitKind = 0;
    if (kind == 2 && detail == damage_type::CRUSH && killerPlayer)
        seams->ability->resetAbility(*this, *killerPlayer, 1); // the Berserker Charge is ready again
    std::uint32_t sound = soundHumanMaleDie;
    if (player.lastDamageType == damage_type::ZAP_RAY)
        sound = soundDeathRayKill;
    else if (atomIs(player.typeAtom, "PlayerFemale"))
        sound = soundHumanFemaleDie;
    seams->sound->playSound(*this, player, sound);
    player.flags |= DEAD;
    setPlayerAction(player, 3, ctx.frame);
    seams->team->scoreKill(ctx, player, killingPlayer, assist);
    if (ctx.modeHooks)
        ctx.modeHooks->playerKilled(ctx, player, killingPlayer, assist);
    if ((flags & world_flag::Elimination) && lifeLimit() != 0 && pd.deaths >= lifeLimit())
        seams->spell->removeOwnedObjects(ctx, player);
    player.flags |= SHORT;
    bool keptEquipment = false;
    if (ctx.things && !(flags & world_flag::Quest) && !keepInventory) {
        if (keepCarried) {
            // Nothing is dropped; the clients forget what a dead player
            // wears, so his own is told it again below.
            keptEquipment = true;
        } else {
            seams->item->dropAll(ctx, player);
            keptEquipment = keepEquipment != 0;
        }
    }
    std::vector<std::uint8_t> b{0xE8};
    qor::appendU16(b, player.id);
    queueMessage(std::move(b), 0, 0);
    if (keptEquipment)
        seams->item->reportAllEquipped(ctx, player);
    pd.assistId = 0;
    player.setEnchantments(0);
    seams->ability->cancelAbilities(*this, player);
    seams->lasting->stopLastingSpells(ctx, player, 0);
    player.clearEnchantments();
    seams->item->cancelTrade(*this, player);
    if (flags & world_flag::Quest)
        seams->quest->questDeath(ctx, player);
}

void World::setPlayerFlags(ServerObject& player, std::uint32_t bits, bool on) {
    if (!player.playerData)
        return;
    std::uint32_t& f = player.playerData->stateFlags;
    f = on ? (f | bits) : (f & ~bits);
    if (bits & reportedFlags) {
        std::vector<std::uint8_t> b{0x6A};
        qor::appendU16(b, player.id);
        const std::uint32_t v = f & reportedFlags;
        qor::appendU16(b, v & 0xFFFF);
        qor::appendU16(b, v >> 16);
        queueMessage(std::move(b), 1, 0);
    }
}

int World::poison(Fight& ctx, ServerObject& target, int amount, int cap) {
    if (target.hasFlag(NO_UPDATE) || hasEnchant(target, enchant::INVULNERABLE))
        return 0;
    if (target.playerData && (target.playerData->stateFlags & 0x1))
        return 0;
    if (target.hasClass(MONSTER) && (target.subclasses & creature_subclass::IMMUNE_POISON))
        return 0;
    const float r = seams->item->equipmentModifierSum(ctx, target, 2);
    const bool prot = hasEnchant(target, enchant::PROTECT_FROM_POISON);
    int threshold = 0;
    if (r > 0.7f && !prot) {
        threshold = 70;
    } else {
        float e = r > 0.7f ? 0.7f : r;
        if (prot) {
            const std::uint8_t power = target.enchantPower[enchant::PROTECT_FROM_POISON];
            e += gameNumber("PoisonSpellProtection", power > 0 ? power - 1u : 0u);
        }
        threshold = e > 0.9f ? 90 : qor::floatToInt32(static_cast<float>(e * 100.0f));
    }
    if (qor::uniformInt(ctx.rng, 0, 100) < threshold) {
        if (target.playerData)
            informText(target, "Health.c:ResistPoison");
        return 0;
    }
    const int old = target.poison;
    int level = old;
    if (amount > 0) {
        const std::int64_t sum = static_cast<std::int64_t>(old) + amount;
        level = old > cap ? old : static_cast<int>(std::min<std::int64_t>(sum, std::max(cap, old)));
    }
    if (level != old) {
        setPoison(target, level);
        seams->sound->playSound(*this, target, soundPoison);
    }
    if (old == 0 && target.poison > 0 && target.maxHealth != 0)
        target.poisonStartFrame = ctx.frame;
    return 1;
}

void World::setPoison(ServerObject& target, int level) {
    const std::uint8_t value = static_cast<std::uint8_t>(level & 0xFF);
    const bool was = target.poison != 0;
    target.poison = value;
    if (!was && value != 0 && target.maxHealth != 0)
        target.poisonStartFrame = frame;
    if (target.playerData) {
        const bool flagged = (target.playerData->stateFlags & poisonedFlag) != 0;
        if (flagged != (value != 0))
            setPlayerFlags(target, poisonedFlag, value != 0);
    } else {
        reportPoison(target, value != 0);
    }
    target.poisonTimer = value != 0 ? 1000 : 0;
}

void World::poisonFade(ServerObject& target, int amount) {
    if (target.poison > amount) {
        target.poison = static_cast<std::uint8_t>(target.poison - amount);
        return;
    }
    target.poison = 0;
    target.poisonStartFrame = 0;
    if (target.playerData) {
        setPlayerFlags(target, poisonedFlag, false);
        informText(target, "Health.c:PoisonFade");
    } else {
        reportPoison(target, false);
    }
}

void World::curePoison(ServerObject& target) {
    if (target.poison == 0)
        return;
    target.poison = 0;
    target.poisonStartFrame = 0;
    if (target.playerData)
        setPlayerFlags(target, poisonedFlag, false);
    else
        reportPoison(target, false);
}

void World::reportPoison(ServerObject& creature, bool poisoned) {
    if (!creature.hasClass(MONSTER))
        return;
    ServerObject* watcher = nullptr;
    if ((flags & world_flag::Solo) && (creature.subclasses & monster_subclass::NPC)) {
        // The host's own player: its client takes slot 31.
        for (auto& [id, o] : objects)
            if (o.playerData && o.hasClass(PLAYER) && !o.destroyed() && o.playerData->slot == 31) {
                watcher = &o;
                break;
            }
    } else if (creature.subclasses & creature_subclass::MONITOR) {
        watcher = objectById(creature.ownerId);
    }
    if (!watcher || !watcher->playerData || !watcher->hasClass(PLAYER))
        return;
    std::vector<std::uint8_t> b{0xDA};
    qor::appendU16(b, creature.networkNumber());
    b.push_back(poisoned ? 1 : 0);
    queueMessage(std::move(b), 1, watcher->id);
}

void objectFrame(Fight& ctx, ServerObject& o) {
    World& w = ctx.world;
    if (o.poisonTicks != 0 || o.poison != 0) {
        if (static_cast<std::int16_t>(o.poisonTimer) > 0) {
            --o.poisonTimer;
            if (o.poisonTimer == 0) {
                if (o.poisonTicks != 0)
                    --o.poisonTicks;
                if (o.poison != 0 && !o.hasFlag(DEAD))
                    w.poisonFade(o, 1);
                o.poisonTimer = 1000;
            }
        }
    }
    o.tickEnchantments(ctx);
    if (o.poison != 0 && o.maxHealth != 0 && o.health > 0 &&
        (o.poisonStartFrame == 0 || ctx.frame - o.poisonStartFrame > 60)) {
        bool due = o.poison >= 9;
        if (!due) {
            const std::uint32_t period = 128u >> (o.poison - 1u);
            due = ctx.frame % period == 0;
        }
        if (due)
            w.damage(ctx, o, nullptr, 0, (w.flags & world_flag::Quest) ? 2 : 1, damage_type::POISON);
    }
}

void CombatRules::statusEffects(Fight& ctx, ServerObject& object) {
    objectFrame(ctx, object);
}
void CombatRules::curePoison(World& world, ServerObject& object) {
    world.curePoison(object);
}

} // namespace qor::server
