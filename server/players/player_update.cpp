#include "server/players/player_update.h"
#include "server/players/player_rules.h"

#include "server/world/directions.h"
#include "server/world/mode_hooks.h"
#include "server/world/player_action.h"
#include "server/world/script_host.h"
#include "server/world/server_object.h"
#include "server/world/world.h"

#include "qor/things/thing_db.h"

#include <algorithm>
#include <random>

namespace qor::server {

using namespace object_flag;

namespace {

constexpr std::uint32_t enchantConfused = 3;
constexpr std::uint32_t enchantHeld = 5;
constexpr std::uint32_t enchantRun = 8;
constexpr std::uint32_t enchantFreeze = 25;
constexpr std::uint32_t abilityTreadLightly = 4;
constexpr std::uint32_t shieldClasses = 0x3000000;

// Animations of the player art the frame step times.
enum : std::uint32_t {
    animJump = 3,
    animWalk = 4,
    animRun = 6,
    animLaugh = 15,
    animPoint = 16,
    animTalk = 19,
    animTaunt = 20,
    animCastSpell = 21,
    animStaffBlock = 30,
    animStaffSpellBlast = 31,
    animShootBow = 33,
    animRaiseShield = 40,
    animBlockLeft = 47,
    animBlockRight = 48,
    animBlockDown = 49,
    animElectricZap = 50,
    animRecoil = 52,
    animHarpoonThrow = 54,
};

bool hasEnchantment(const ServerObject& unit, std::uint32_t bit) {
    return (unit.enchantments >> bit) & 1u;
}

bool cursorFar(const PlayerData& pd, double x, double y) {
    const double dx = static_cast<double>(pd.cursorX) - x;
    const double dy = static_cast<double>(pd.cursorY) - y;
    return dx * dx + dy * dy > 10000.0;
}

std::uint32_t lastFrame(std::uint32_t frames) {
    return frames > 0 ? frames - 1 : 0;
}

// The frame of a footstep clock at t and at t - 1.
bool footstepFrames(const PlayerAnimationTiming& timing, std::uint32_t t, std::uint32_t& f, std::uint32_t& p) {
    const std::uint32_t frames = animationFrames(timing);
    if (frames == 0)
        return false;
    std::uint32_t div = static_cast<std::uint32_t>(timing.delay) + 1;
    if (div == 0)
        div = 1;
    f = (t / div) % frames;
    p = ((t - 1) / div) % frames;
    return true;
}

void playFootstep(World& w, const ServerObject& unit, bool running) {
    if (const std::uint16_t sound = w.footstepSound(running, unit.x, unit.y))
        w.seams->sound->playSound(w, unit, sound);
}

} // namespace

bool playerCanMove(const ServerObject& unit, World& world) {
    if (hasEnchantment(unit, enchantFreeze) || hasEnchantment(unit, enchantHeld))
        return false;
    if (!unit.playerData)
        return true;
    const PlayerData& pd = *unit.playerData;
    if ((world.flags & world_flag::Quest) && pd.tradeId != 0)
        return false;
    if (pd.action == 1 && pd.weaponId != 0) {
        const ServerObject* weapon = world.objectById(pd.weaponId);
        if (weapon && weapon->hasClass(object_class::WEAPON) && (weapon->subclasses & 0x8u))
            return false;
    }
    return true;
}

std::uint32_t carriedWeight(const ServerObject& unit, const World& world) {
    std::uint32_t sum = 0;
    for (std::uint32_t id : unit.inventory)
        if (const ServerObject* item = world.objectById(id))
            sum += item->weight;
    return sum;
}

void confusedWobble(ServerObject& unit, std::uint32_t now) {
    const std::int32_t a = static_cast<std::int32_t>((now + unit.id) % 40);
    const std::int32_t b = a <= 20 ? a : 40 - a;
    const std::int32_t turn = (b - 10) * (unit.enchantPower[enchantConfused] + 3);
    unit.facing = static_cast<std::uint16_t>((static_cast<std::int32_t>(unit.facing) + turn) & 0xFF);
}

std::int64_t PlayerRules::floorMaterial(World& world, float x, float y) {
    const std::int32_t type = world.floorTypeAt(x, y);
    if (type < 0 || !world.thingDb || static_cast<std::size_t>(type) >= world.thingDb->floors.size())
        return -1;
    return world.thingDb->floors[static_cast<std::size_t>(type)].material;
}

std::uint16_t World::footstepSound(bool running, float x, float y) {
    const std::int64_t material = seams->player->floorMaterial(*this, x, y);
    if (material < 0)
        return 0;
    // Walking sounds: snow, stone, dirt, wood, water, mud; running ones 6 on.
    std::uint16_t walk;
    switch (material) {
        case 0x80:
            walk = 272; // "WalkOnWater"
            break;
        case 0x800:
            walk = 273; // "WalkOnMud"
            break;
        case 0x400:
            walk = 268; // "WalkOnSnow"
            break;
        case 0x8:
            walk = 271; // "WalkOnWood"
            break;
        case 0x40:
            walk = 270; // "WalkOnDirt"
            break;
        case 0x2:
        case 0x4000:
            return 0;
        default:
            walk = 269; // "WalkOnStone"
    }
    return static_cast<std::uint16_t>(running ? walk + 6 : walk);
}

void World::tellOverburdened(ServerObject& unit) {
    seams->sound->playSound(*this, unit, atomIs(unit.typeAtom, "PlayerFemale") ? 333 : 323);
    queueMessage({0xA9, 0x0D, 0x03, 0x00, 0x00, 0x00}, 1, unit.id);
}

PlayerMotion World::predictPlayerMotion(const ServerObject& unit) {
    PlayerMotion m;
    if (!unit.playerData || (unit.flags & (NO_UPDATE | DESTROYED)))
        return m;
    const PlayerData& pd = *unit.playerData;
    const std::uint8_t a = pd.action;
    if ((pd.inputLock & 3u) || !(a == 0 || a == 5 || a == 13 || a == 15 || a == 16) ||
        hasEnchantment(unit, enchantConfused))
        return m;
    float ux = unit.vx, uy = unit.vy;
    if ((flags & world_flag::Quest) && pd.tradeId != 0)
        ux = uy = 0;
    float gx = 0, gy = 0;
    if ((a == 0 || a == 5) && playerCanMove(unit, *this) && carriedWeight(unit, *this) <= unit.carryCapacity) {
        float s = unit.speed;
        if ((a == 5 || cursorFar(pd, unit.frameStartX, unit.frameStartY)) &&
            !seams->ability->abilityActive(*this, unit, abilityTreadLightly))
            s *= 2;
        const DirectionVector d = directionVector(static_cast<std::uint8_t>(unit.facing));
        gx = d.x * s;
        gy = d.y * s;
    }
    auto small = [](float v) { return v > -0.01f && v < 0.01f; };
    m.known = true;
    if (gx == 0 && gy == 0 && small(unit.pushX) && small(unit.pushY) && small(ux) && small(uy) && small(unit.z) &&
        small(unit.vz))
        return m;
    const float k = unit.damping;
    float px = ux, py = uy;
    for (int i = 0; i < 5; ++i) {
        px = px + (gx - px * k) * 0.2f;
        py = py + (gy - py * k) * 0.2f;
        m.dx = m.dx + px * 0.2f;
        m.dy = m.dy + py * 0.2f;
    }
    return m;
}

bool PlayerRules::predictPlayerMotion(World& world, const ServerObject& player, float& dx, float& dy) {
    const PlayerMotion m = world.predictPlayerMotion(player);
    if (m.known) {
        dx = m.dx;
        dy = m.dy;
    }
    return m.known;
}

void PlayerRules::updatePlayer(Fight& ctx, ServerObject& unit, const PlayerAnimationTable& table) {
    ctx.world.updatePlayer(unit, ctx.frame, table, ctx);
}

void World::updatePlayer(ServerObject& unit, std::uint32_t now, const PlayerAnimationTable& table, Fight& ctx) {
    if (!unit.playerData)
        return;
    PlayerData& pd = *unit.playerData;

    // 1. A quest player idle too long is the game host's.
    if (flags & world_flag::Quest) {
        if (pd.tradeId != 0)
            unit.vx = unit.vy = unit.pushX = unit.pushY = 0;
        if (pd.idleSince != 0 && now - pd.idleSince > 900) {
            if (idlePlayerHook)
                idlePlayerHook(ctx, unit);
            return;
        }
    }
    // 2, 3. The view centre; a player unit goes to every client every frame.
    const ServerObject* watched = pd.watchedId ? objectById(pd.watchedId) : nullptr;
    pd.viewX = watched ? watched->x : unit.x;
    pd.viewY = watched ? watched->y : unit.y;
    unit.resendMask = -1;

    // 4. How much of its health the unit lost since the last update, in
    // thousandths.
    std::int32_t hurt = 0;
    if (pd.hurtSoundWait != 0) {
        --pd.hurtSoundWait;
    } else {
        const std::int32_t previous = pd.lastHealth, current = unit.health;
        pd.lastHealth = unit.health;
        if (previous != 0)
            hurt = (previous - current) * 1000 / previous;
        if (hurt > 0)
            pd.hurtSoundWait = 7;
    }

    // 5. Upkeep of a living unit.
    if (!(unit.flags & DEAD)) {
        if (pd.stamina <= 99)
            pd.stamina = static_cast<std::uint8_t>(pd.stamina + 3);
        if (unit.maxHealth != 0 && unit.health < unit.maxHealth && now - unit.lastHurtFrame > 30 &&
            (unit.maxHealth > 9000 || now % (9000u / unit.maxHealth) == 0)) {
            ++unit.health;
            unit.resendMask = -1;
        }
        if (pd.maxMana != 0 && pd.mana < pd.maxMana && (pd.maxMana > 9000 || now % (9000u / pd.maxMana) == 0))
            ++pd.mana;
        if (hurt > 0) {
            const bool female = atomIs(unit.typeAtom, "PlayerFemale");
            std::uint32_t sound;
            if (unit.lastDamageType == 5)
                sound = female ? 330 : 320; // "...HurtPoison"
            else if (hurt <= 70)
                sound = female ? 327 : 317; // "...HurtLight"
            else if (hurt <= 450)
                sound = female ? 328 : 318; // "...HurtMedium"
            else
                sound = female ? 329 : 319; // "...HurtHeavy"
            seams->sound->playSound(*this, unit, sound);
        }
    }

    // 6. A chant not finished in time ends.
    if (pd.chantStart != 0 && pd.chantHeld == 0 && now - pd.chantStart > 15 && ctx.things) {
        seams->spell->finishChant(ctx, unit);
        pd.chantStart = 0;
    }

    // 7. Whether the unit may walk this frame.
    const std::uint32_t weight = carriedWeight(unit, *this);
    const bool mayWalk =
        (pd.action == 0 || pd.action == 5) && playerCanMove(unit, *this) && weight <= unit.carryCapacity;

    // 8. One step of the action state.
    enum class Next { Input, Upkeep, Region };
    Next next = Next::Input;
    pd.runningNow = 0;
    auto timing = [&](std::uint32_t anim) { return animationTiming(table, anim); };
    auto frameOf = [&](const PlayerAnimationTiming& t) { return animationFrame(t, now, pd.actionStart); };
    auto idle = [&] { setPlayerAction(unit, 13, now); };
    // Shows an animation to its end, then the unit goes idle.
    auto playOut = [&](std::uint32_t anim) {
        const PlayerAnimationTiming t = timing(anim);
        pd.animFrame = static_cast<std::uint8_t>(frameOf(t));
        if (pd.animFrame >= animationFrames(t))
            idle();
    };
    // A dead player's client sends its controls each frame: a frame of them
    // without Action is the button up, and the press after it his own.
    if ((pd.action == 3 || pd.action == 4) && !pd.inputs.empty() &&
        std::none_of(pd.inputs.begin(), pd.inputs.end(), [](const PlayerInput& in) { return in.code == 6; }))
        pd.actionUpSinceDeath = 1;
    switch (pd.action) {
        case 0:
        case 5: {
            if (!playerCanMove(unit, *this))
                break;
            if (weight > unit.carryCapacity) {
                tellOverburdened(unit);
                break;
            }
            const bool tread = seams->ability->abilityActive(*this, unit, abilityTreadLightly);
            const std::uint32_t t = now + unit.networkNumber();
            std::uint32_t f = 0, p = 0;
            if ((pd.action == 5 || cursorFar(pd, unit.x, unit.y)) && !tread) {
                pd.runningNow = 1;
                unit.speed *= 2;
                if (footstepFrames(timing(animRun), t, f, p) && f > p && (f == 2 || f == 8))
                    playFootstep(*this, unit, true);
                if (std::uniform_int_distribution<int>(0, 100)(ctx.rng) <= 1)
                    seams->sound->playSound(*this, unit, 322); // "HumanMaleExertionLight"
            }
            if (hasEnchantment(unit, enchantConfused))
                confusedWobble(unit, now);
            const DirectionVector d = directionVector(static_cast<std::uint8_t>(unit.facing));
            unit.pushX += static_cast<float>(static_cast<double>(d.x) * static_cast<double>(unit.speed));
            unit.pushY += static_cast<float>(static_cast<double>(d.y) * static_cast<double>(unit.speed));
            if (pd.action == 0 && !(tread && !pd.runningNow) && footstepFrames(timing(animWalk), t, f, p) && f != p &&
                (f == 3 || f == 9))
                playFootstep(*this, unit, false);
            break;
        }
        case 1:
            playerAttackStep(unit, now, table, ctx);
            break;
        case 2: {
            const PlayerAnimationTiming t = timing(animCastSpell);
            pd.animFrame = static_cast<std::uint8_t>(std::min(frameOf(t), lastFrame(animationFrames(t))));
            break;
        }
        case 3:
            if (now - pd.actionStart <= 30) {
                next = Next::Upkeep;
                break;
            }
            setPlayerAction(unit, 4, now);
            pd.actionStart = now;
            unit.forceX = unit.forceY = unit.vx = unit.vy = unit.pushX = unit.pushY = 0;
            unit.flags |= ALLOW_OVERLAP | SHORT;
            if (mapScript && (!ctx.modeHooks || ctx.modeHooks->playerDied(ctx, unit, true)))
                mapScript->callEvent("PlayerDeath");
            next = Next::Region;
            break;
        case 4: {
            next = Next::Upkeep;
            if (now - pd.actionStart <= 15)
                break;
            if ((flags & world_flag::Elimination) && lifeLimit() != 0 && pd.deaths >= lifeLimit()) {
                seams->quest->outOfLives(ctx, unit);
                break;
            }
            if (pd.stayDead)
                break;
            if ((flags & 0x2000u) && !(pd.inputLock & 1u) && pd.actionUpSinceDeath &&
                std::any_of(pd.inputs.begin(), pd.inputs.end(),
                            [](const PlayerInput& in) { return in.code == 6 && in.fresh; })) {
                pd.inputs.clear();
                seams->player->respawnPlayer(ctx, unit);
                break;
            }
            if (autoRespawn == 0 || (flags & world_flag::Quest))
                break;
            seams->player->respawnPlayer(ctx, unit);
            next = Next::Input;
            break;
        }
        case 10:
            pd.animFrame = 0;
            break;
        case 12: {
            bool held = false;
            for (const ServerObject* p : playersHeld())
                if (p->playerData && p->playerData->harpoonTarget == unit.id)
                    held = true;
            if (!held) {
                const DirectionVector d = directionVector(static_cast<std::uint8_t>(unit.facing));
                const double s = 2.0 * static_cast<double>(unit.speed);
                unit.pushX = static_cast<float>(static_cast<double>(d.x) * s);
                unit.pushY = static_cast<float>(static_cast<double>(d.y) * s);
            }
            next = Next::Upkeep;
            const PlayerAnimationTiming t = timing(animJump);
            if (frameOf(t) < animationFrames(t))
                break;
            setPlayerAction(unit, cursorFar(pd, unit.x, unit.y) ? 5 : 0, now);
            unit.flags &= ~AIRBORNE;
            pd.actionStart = now;
            break;
        }
        case 13:
            unit.flags &= ~(AIRBORNE | BELOW);
            if (!(flags & world_flag::ChatMap) && (pd.armourClasses & shieldClasses) &&
                (seams->creature->incomingMissile(*this, unit) || now - pd.actionStart > 7))
                setPlayerAction(unit, 15, now);
            break;
        case 14: {
            pd.animFrame = static_cast<std::uint8_t>(lastFrame(animationFrames(timing(animShootBow))));
            if (now - pd.actionStart > 30)
                idle();
            break;
        }
        case 15: {
            const PlayerAnimationTiming t = timing(animRaiseShield);
            const std::uint32_t f = frameOf(t);
            pd.animFrame = static_cast<std::uint8_t>(f);
            if (f >= animationFrames(t)) {
                setPlayerAction(unit, 16, now);
                pd.animFrame = static_cast<std::uint8_t>(lastFrame(animationFrames(t)));
            }
            break;
        }
        case 16:
            pd.animFrame = static_cast<std::uint8_t>(lastFrame(animationFrames(timing(animRaiseShield))));
            break;
        case 17: {
            const PlayerAnimationTiming t = timing(animRaiseShield);
            const std::int64_t frames = animationFrames(t);
            const std::int64_t v = frames - static_cast<std::int64_t>(frameOf(t));
            if (v >= frames) {
                pd.animFrame = static_cast<std::uint8_t>(lastFrame(animationFrames(t)));
            } else if (v > 0) {
                pd.animFrame = static_cast<std::uint8_t>(v);
            } else {
                idle();
                pd.animFrame = 0;
            }
            break;
        }
        case 18:
        case 19:
        case 20:
        case 21: {
            static constexpr std::uint32_t blocks[] = {animBlockRight, animBlockDown, animBlockLeft, animStaffBlock};
            const PlayerAnimationTiming t = timing(blocks[pd.action - 18]);
            const std::uint32_t f = frameOf(t);
            pd.animFrame = static_cast<std::uint8_t>(f);
            if (f >= animationFrames(t))
                idle();
            break;
        }
        case 22:
            pd.animFrame = static_cast<std::uint8_t>(lastFrame(animationFrames(timing(animStaffSpellBlast))));
            break;
        case 23:
            playOut(animElectricZap);
            break;
        case 24:
            playOut(animTalk);
            break;
        case 25:
            playOut(animTaunt);
            break;
        case 26:
            playOut(animLaugh);
            break;
        case 27: {
            const PlayerAnimationTiming t = timing(animPoint);
            const std::uint32_t f = frameOf(t), half = animationFrames(t) / 2;
            pd.animFrame = static_cast<std::uint8_t>(f);
            if (f >= half) {
                setPlayerAction(unit, 28, now);
                pd.animFrame = static_cast<std::uint8_t>(half);
            }
            break;
        }
        case 28: {
            const std::uint32_t half = animationFrames(timing(animPoint)) / 2;
            pd.animFrame = static_cast<std::uint8_t>(half);
            if (now - pd.actionStart > 20) {
                setPlayerAction(unit, 29, now);
                pd.animFrame = static_cast<std::uint8_t>(half);
            }
            break;
        }
        case 29: {
            const PlayerAnimationTiming t = timing(animPoint);
            pd.animFrame = static_cast<std::uint8_t>(frameOf(t) + animationFrames(t) / 2);
            if (pd.animFrame >= animationFrames(t))
                idle();
            break;
        }
        case 30: {
            const PlayerAnimationTiming t = timing(animRecoil);
            const std::uint32_t f = frameOf(t);
            pd.animFrame = static_cast<std::uint8_t>(f);
            if (f >= animationFrames(t))
                idle();
            break;
        }
        case 32: {
            const std::uint32_t half = animationFrames(timing(animHarpoonThrow)) / 2;
            pd.animFrame = static_cast<std::uint8_t>(half);
            if (now - pd.actionStart > 20) {
                setPlayerAction(unit, 33, now);
                pd.actionStart = now;
                pd.animFrame = static_cast<std::uint8_t>(half);
            }
            break;
        }
        case 33: {
            const PlayerAnimationTiming t = timing(animHarpoonThrow);
            pd.animFrame = static_cast<std::uint8_t>(frameOf(t) + animationFrames(t) / 2);
            if (pd.animFrame >= animationFrames(t))
                idle();
            break;
        }
        default:
            break;
    }

    if (next != Next::Region) {
        // 9. The input queued since the last frame.
        if (next == Next::Input)
            handlePlayerInput(unit, now, pd.runningNow != 0, ctx);
        // 10. Walk upkeep and the forced run.
        if (mayWalk && pd.action != 0 && pd.action != 5 &&
            seams->ability->abilityActive(*this, unit, abilityTreadLightly))
            seams->ability->endAbility(*this, unit, abilityTreadLightly);
        if (hasEnchantment(unit, enchantRun) && pd.action != 1)
            setPlayerAction(unit, 5, now);
    }

    // 11. Regions and secret areas.
    updatePlayerRegion(ctx, unit);

    // 12. The pull of the player's harpoon.
    if (pd.harpoonTarget != 0) {
        ServerObject* held = objectById(pd.harpoonTarget);
        if (!held || held->destroyed()) {
            seams->ability->releaseHarpoon(ctx, unit, true);
        } else {
            if (held->playerData) {
                held->playerData->harpoonedBy = unit.id;
                held->playerData->harpoonedAt = now;
            }
            if (seams->motion->takesContacts(*held))
                seams->motion->pushAway(*this, *held, unit.x, unit.y, -gameNumber("HarpoonForce"));
        }
    }

    // 13. The queue is spent, handled or not.
    pd.inputs.clear();
}

} // namespace qor::server
