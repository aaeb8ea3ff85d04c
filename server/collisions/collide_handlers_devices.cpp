// The collide handlers of the map's devices: traps, glyphs, triggers, trap
// doors, teleport wakes, exits, bombers, Turn Undead, damaging and
// mana-draining scenery.

#include "server/collisions/collide_handlers.h"

#include "server/spells/glyphs.h"
#include "server/spells/lasting_spells.h"
#include "server/world/fight.h"
#include "server/world/handler_atom.h"
#include "server/world/mode_hooks.h"
#include "server/world/monster_data.h"
#include "server/world/object_records.h"
#include "server/world/server_object.h"
#include "server/world/world.h"

#include <algorithm>

namespace qor::server {

using namespace object_flag;
using namespace object_class;

namespace {

constexpr std::uint32_t enchantHeld = 5;
constexpr std::uint32_t enchantAnchored = 14;
constexpr std::uint32_t abilityTreadLightly = 4;
constexpr int damageDispelUndead = 6;
constexpr std::uint8_t fxTeleport = 0x89;
constexpr std::uint8_t fxSmokeBlast = 0x8A;
constexpr std::uint32_t questWarpExit = 1u << 1; // the EXIT subclass QUEST_WARP_EXIT

bool enchanted(const ServerObject& o, std::uint32_t bit) {
    return (o.enchantments & (1u << bit)) != 0;
}

ServerObject* topPlayer(World& w, ServerObject& object) {
    ServerObject* top = w.owningPlayer(&object);
    return top ? top : &object;
}

// The first object of the world (in id order) with a player record.
const ServerObject* firstPlayerObject(const World& w) {
    for (const auto& [id, o] : w.objects)
        if (o.playerData)
            return &o;
    return nullptr;
}

bool soloPlayerPaused(const World& w) {
    if (!(w.flags & world_flag::Solo))
        return false;
    const ServerObject* p = firstPlayerObject(w);
    return p && p->hasFlag(NO_UPDATE);
}

} // namespace

void trapCollide(Fight& ctx, ServerObject& trap, ServerObject* other, bool bearTrap) {
    World& w = ctx.world;
    if (!other || !ctx.things || !Spells::glyphTriggeredBy(ctx.world, trap, *other))
        return;
    ServerObject* made =
        w.spawnObject(*ctx.things, bearTrap ? "ClosedBearTrap" : "ToxicCloud", ctx.frame, trap.x, trap.y);
    if (!made)
        return;
    made->ownerId = trap.ownerId;
    w.deleteObject(trap);
    if (bearTrap) {
        w.enchant(*other, enchantHeld, 90, 5);
        w.enchant(*other, enchantAnchored, 90, 5);
        w.seams->sound->playSound(w, trap, contact_sound::BearTrapTriggered);
    } else {
        made->param = static_cast<std::int32_t>(w.gameNumber("ToxicCloudLifetime") * 30);
        w.seams->sound->playSound(w, trap, contact_sound::PoisonTrapTriggered);
    }
}

void glyphCollide(Fight& ctx, ServerObject& glyph, ServerObject* other) {
    if (other && ctx.things && Spells::glyphTriggeredBy(ctx.world, glyph, *other))
        ctx.world.seams->spell->springGlyph(ctx, glyph, other);
}

void triggerCollide(Fight& ctx, ServerObject& trigger, ServerObject* other) {
    World& w = ctx.world;
    TriggerData& t = trigger.triggerData ? *trigger.triggerData : trigger.triggerData.make();
    if (!trigger.hasFlag(ENABLED)) {
        t.flags &= ~1u;
        t.toucherId = 0;
        return;
    }
    if (t.state == 5 || !other || !(other->mass > 0))
        return;
    if (t.allowedClasses != 0 && (t.allowedClasses & other->classes) == 0)
        return;
    if ((t.ignoredClasses & other->classes) != 0)
        return;
    if (t.allowedTeam != 0 && t.allowedTeam != other->team)
        return;
    if (t.ignoredTeam != 0 && t.ignoredTeam == other->team)
        return;
    if (w.mapScript && t.touch.atom && w.seams->script->scriptHasFunction(w, atomName(t.touch.atom))) {
        const std::optional<std::int32_t> result = w.seams->script->runTouchScript(ctx, t.touch, other->id, trigger.id);
        if (!result || *result == 0)
            return;
    }
    t.flags |= 1u;
    t.toucherId = other->id;
}

void undeadKillerCollide(Fight& ctx, ServerObject& object, ServerObject* other) {
    World& w = ctx.world;
    if (!other) {
        w.deleteObject(object);
        return;
    }
    if (!other->hasClass(MONSTER) || !(other->subclasses & monster_subclass::UNDEAD))
        return;
    DurationSpell* spell = w.lastingSpells.find(static_cast<std::uint32_t>(object.param));
    if (!spell) {
        w.deleteObject(object);
        return;
    }
    const std::int32_t h = other->health;
    std::int32_t& p = spell->value;
    if (h < p) {
        w.damage(ctx, *other, topPlayer(w, object), object.id, h, damageDispelUndead);
        p -= h;
    } else if (p == 0) {
        w.deleteObject(object);
    } else {
        w.damage(ctx, *other, topPlayer(w, object), object.id, p, damageDispelUndead);
        w.deleteObject(object);
        p = 0;
    }
}

void teleportWakeCollide(Fight& ctx, ServerObject& wake, ServerObject* other) {
    World& w = ctx.world;
    if (!other || enchanted(*other, enchantAnchored))
        return;
    if (w.flags & world_flag::Quest) {
        const ServerObject* owner = w.objectById(wake.ownerId);
        if (owner && !owner->playerData)
            return;
    }
    if (!other->hasClass(MONSTER | PLAYER | FOOD | WAND | WEAPON | ARMOR))
        return;
    const bool visible = !enchanted(*other, enchant::INVISIBLE);
    if (visible)
        w.queuePointMessage(fxSmokeBlast, other->x, other->y);
    w.seams->sound->playSound(w, *other, contact_sound::TeleportOut);
    w.teleportObject(*other, ctx.frame, wake.destX, wake.destY);
    if (visible)
        w.queuePointMessage(fxTeleport, other->x, other->y);
    w.seams->sound->playSound(w, *other, contact_sound::TeleportOut);
}

void trapDoorCollide(Fight& ctx, ServerObject& door, ServerObject* other) {
    World& w = ctx.world;
    if (!other || other->hasClass(DOOR))
        return;
    TrapDoorData& hole = door.trapDoorData ? *door.trapDoorData : door.trapDoorData.make();
    if (door.hasFlag(ENABLED)) {
        bool fits = true;
        if (other->shapeKind == 3)
            fits = other->shapeWidth <= door.shapeWidth && other->shapeHeight <= door.shapeHeight;
        else if (other->shapeKind == 2)
            fits = 2 * other->shapeRadius <= door.shapeWidth && 2 * other->shapeRadius <= door.shapeHeight;
        if (fits && w.seams->motion->boxCrossesSegment(door, door.x, door.y, other->x, other->y)) {
            other->flags |= FALLING | IN_HOLE;
            other->targetX = door.x;
            other->targetY = door.y;
            other->exitX = hole.fallX;
            other->exitY = hole.fallY;
        }
        return;
    }
    if (hole.stepped)
        return;
    if (other->hasClass(PLAYER) && w.seams->ability->abilityActive(w, *other, abilityTreadLightly))
        return;
    if (hole.timing2 != 0)
        hole.timing1 = ctx.frame + hole.timing2;
    if (w.mapScript) {
        // The record keeps its leading slot as loose fields.
        ScriptHandlerSlot slot{hole.argument, hole.running, hole.steppedOn};
        w.seams->script->runScriptHandler(ctx, slot, other->id, door.id);
        if (TrapDoorData* again = door.trapDoorData.get()) {
            again->argument = slot.argument;
            again->running = slot.running;
        }
    }
    if (TrapDoorData* again = door.trapDoorData.get())
        again->stepped = 1;
}

void bombCollide(Fight& ctx, ServerObject& bomber, ServerObject* other) {
    World& w = ctx.world;
    if (soloPlayerPaused(w) || !bomber.monsterData)
        return;
    if (w.mapScript)
        w.seams->script->runScriptHandler(ctx, bomber.monsterData->handlers[6], other ? other->id : 0, bomber.id);
    if (!other)
        return;
    if (other->hasClass(MONSTER | PLAYER) && (bomber.team == 0 || bomber.team != other->team) &&
        !other->hasFlag(DEAD) && bomber.monsterData) {
        bomber.monsterData->bomberSetter = other->id;
        w.killObject(ctx, bomber, 999);
    }
}

void exitCollide(Fight& ctx, ServerObject& exit, ServerObject* other) {
    World& w = ctx.world;
    if (!other || !other->playerData)
        return;
    PlayerData& pd = *other->playerData;
    const bool quest = (w.flags & world_flag::Quest) != 0;
    const bool solo = (w.flags & world_flag::Solo) != 0;
    if (quest && (pd.questObjectIds[0] != 0 || pd.questObjectIds[1] != 0))
        return;
    if ((exit.subclasses & questWarpExit) && !w.warpOpen)
        return;
    if (w.levelEnding() || !w.mayLeave(*other, ctx.frame))
        return;
    if (w.flags & world_flag::Paused)
        return;
    const std::string_view mapName = atomName(exit.exitMap);
    if (mapName.empty() && !quest)
        return;
    if (ctx.modeHooks && !ctx.modeHooks->mayExit(ctx, exit, *other))
        return;
    if (pd.characterClass == 1 || (pd.characterClass != 2 && pd.allClasses)) {
        for (auto& [id, o] : w.objects) {
            if (o.ownerId != other->id || !atomIs(o.typeAtom, "Glyph") || o.holderId != 0 || o.deleted)
                continue;
            w.deleteObject(o);
            if (pd.trapCount > 0)
                --pd.trapCount;
        }
    }
    w.exitReached = 1;
    if (solo) {
        // The level end saves the map being left under this name.
        w.saveName = "WORKING";
        w.seams->quest->requestLevelEnd(w, 1, exit.id, 0, ctx.frame);
    } else if (quest) {
        w.seams->quest->questExit(ctx, exit, *other);
    } else {
        w.mapChangeName = std::string(mapName);
        w.mapChangePending = 1;
    }
}

void damageCollide(Fight& ctx, ServerObject& object, ServerObject* other) {
    if (!other || other->maxHealth == 0)
        return;
    World& w = ctx.world;
    const std::int32_t n = object.collideNumber1;
    const std::int32_t amount = n == 1 ? static_cast<std::int32_t>(ctx.frame & 1u) : (n >> 1);
    w.damage(ctx, *other, topPlayer(w, object), object.id, amount, object.collideDamageType);
}

void manaDrainCollide(Fight& ctx, ServerObject& drainer, ServerObject* other) {
    if (!other || !other->hasClass(PLAYER) || !other->playerData || other->playerData->mana == 0)
        return;
    World& w = ctx.world;
    PlayerData& pd = *other->playerData;
    const std::int64_t left = std::int64_t{pd.mana} - drainer.collideNumber1;
    pd.mana = static_cast<std::uint16_t>(std::clamp<std::int64_t>(left, 0, pd.mana));
    const auto passed = static_cast<std::uint16_t>(static_cast<std::uint16_t>(ctx.frame) - drainer.soundStamp);
    if (passed > 15) {
        w.seams->sound->playSound(w, drainer, contact_sound::BlueFireDamage);
        drainer.soundStamp = static_cast<std::uint16_t>(ctx.frame);
    }
}

} // namespace qor::server
