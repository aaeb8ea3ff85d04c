// The delayed moves: Blink, Swap, Teleport To Mark 1 to 4 and Teleport To
// Target check the cast when they start and move on the frame before their
// delay runs out, through the world's guarded teleport.

#include "server/spells/teleport_spells.h"

#include "server/creatures/sensing.h"
#include "server/players/awards.h"
#include "server/spells/lasting_spells.h"
#include "server/spells/spell_requests.h"
#include "server/world/fight.h"
#include "server/world/player_data.h"
#include "server/world/world.h"
#include "server/world/world_sounds.h"

#include "qor/core/float_to_int.h"
#include "qor/things/thing_db.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace qor::server {

using namespace object_flag;
using namespace object_class;

namespace {

constexpr std::uint32_t spellBlink = 4;
constexpr std::uint32_t spellSwap = 115;
constexpr std::uint32_t spellTeleportToMark1 = 122;
constexpr std::uint32_t spellTeleportToMark4 = 125;
constexpr std::uint32_t spellTeleportToTarget = 126;
constexpr std::uint32_t enchantAnchored = 14;
constexpr std::uint32_t soundFizzle = 231;
constexpr std::uint8_t fxTeleport = 0x89;
constexpr std::uint8_t fxBlueSparks = 0x81;
constexpr std::uint32_t rayClearSight = 9;
constexpr std::uint32_t noTargetSubclass = 0x4000; // a creature's NO_TARGET
constexpr float respawnSpotRadius = 60;

const qor::things::ThingDb* thingsOf(const Fight& fight) {
    return fight.things ? fight.things : fight.world.thingDb;
}

bool gone(const ServerObject* o) {
    return !o || o->hasFlag(DEAD | DESTROYED);
}

bool anchored(const ServerObject& o) {
    return (o.enchantments >> enchantAnchored) & 1;
}

bool invisible(const ServerObject& o) {
    return (o.enchantments >> enchant::INVISIBLE) & 1;
}

bool isTeleportToMark(std::uint32_t spell) {
    return spell >= spellTeleportToMark1 && spell <= spellTeleportToMark4;
}

// One move's effects and sounds, by the rules every one of these spells
// shares: an invisible mover shows no effect unless it is always sent, and
// hears the sound after its move alone.
struct Move {
    Fight& f;
    World& w;
    const DurationSpell& r;
    ServerObject& mover;

    void effectAt(float x, float y, bool always) const {
        if (always || !invisible(mover))
            w.queuePointMessage(fxTeleport, x, y);
    }
    std::string_view sound(std::uint32_t which) const {
        const qor::things::ThingDb* things = thingsOf(f);
        return things ? spellSound(*things, r.spell, which) : std::string_view{};
    }
    void soundAt(const ServerObject& at, std::uint32_t which) const { w.playSoundNamed(sound(which), at); }
    // The sound after the move.
    void secondSound(const ServerObject& at, std::uint32_t which) const {
        if (!invisible(at)) {
            w.playSoundNamed(sound(which), at);
            return;
        }
        if (at.classes & PLAYER)
            w.playSoundNamed(sound(which), at, 2, at.id);
    }
    void wakeToward(float x, float y) const {
        const qor::things::ThingDb* things = thingsOf(f);
        if (things && things->find("TeleportWake"))
            w.spawnTeleportWake(*things, mover, f.frame, x, y);
    }
    void noteMover(const ServerObject* caster) const {
        if (caster && !caster->destroyed())
            w.recordMover(caster, &mover, f.frame);
    }
};

int toMark(Fight& fight, DurationSpell& r, ServerObject* caster, ServerObject& mover) {
    World& w = fight.world;
    ServerObject* owner = w.objectById(r.ownerId);
    if (!owner || owner->destroyed() || !owner->playerData)
        return 1;
    if (!r.fromGlyph && &mover != owner)
        return 1;
    const std::size_t n = r.spell - spellTeleportToMark1;
    PlayerData& p = *owner->playerData;
    ServerObject* mark = p.markerIds[n] ? w.objectById(p.markerIds[n]) : nullptr;
    if (!mark)
        return 1;
    const Move move{fight, w, r, mover};
    const float oldX = mover.x, oldY = mover.y;
    move.wakeToward(mark->x, mark->y);
    move.soundAt(mover, 1);
    w.teleportObject(mover, fight.frame, mark->x, mark->y);
    move.effectAt(oldX, oldY, false);
    move.effectAt(mover.x, mover.y, false);
    move.secondSound(mover, 1);
    mark->lastUse = fight.frame;
    // A mark of unknown uses (0) is never used up.
    const std::uint8_t uses = p.markerUses[n];
    if (uses > 0)
        p.markerUses[n] = static_cast<std::uint8_t>(uses - 1);
    if (uses == 1) {
        w.queuePointMessageAt(*mark, fxBlueSparks);
        w.deleteObject(*mark);
        p.markerIds[n] = 0;
    }
    move.noteMover(caster);
    return 1;
}

int swap(Fight& fight, DurationSpell& r, ServerObject& caster, ServerObject& target) {
    World& w = fight.world;
    if (anchored(target) || anchored(caster)) {
        w.playSound(soundFizzle, anchored(target) ? target : caster);
        return 1;
    }
    if (!r.fromGlyph) {
        bool seen = canSeeObject(w, caster, target);
        if (seen && caster.playerData)
            seen = std::fabs(target.x - caster.x) <= caster.playerData->viewHalfWidth &&
                   std::fabs(target.y - caster.y) <= caster.playerData->viewHalfHeight;
        if (!seen) {
            if (caster.playerData)
                Spells::sendTo(w, caster, informStringMessage("ExecDur.c:NeedClearLOSForSwap", 29));
            return 1;
        }
    }
    const float cx = caster.x, cy = caster.y, tx = target.x, ty = target.y;
    w.teleportObject(target, fight.frame, cx, cy);
    w.teleportObject(caster, fight.frame, tx, ty);
    if (!invisible(target) && !invisible(caster)) {
        w.queuePointMessage(fxTeleport, target.x, target.y);
        w.queuePointMessage(fxTeleport, caster.x, caster.y);
    }
    const Move move{fight, w, r, caster};
    move.soundAt(target, 0);
    move.secondSound(caster, 0);
    w.recordMover(&caster, &target, fight.frame);
    return 1;
}

int toTarget(Fight& fight, DurationSpell& r, ServerObject* caster, ServerObject& mover) {
    World& w = fight.world;
    const Move move{fight, w, r, mover};
    move.effectAt(mover.x, mover.y, true);
    move.soundAt(mover, 0);
    move.wakeToward(r.targetX, r.targetY);
    w.teleportObject(mover, fight.frame, r.targetX, r.targetY);
    move.effectAt(mover.x, mover.y, false);
    move.secondSound(mover, 0);
    move.noteMover(caster);
    return 1;
}

int blink(Fight& fight, DurationSpell& r, ServerObject* caster, ServerObject& mover) {
    World& w = fight.world;
    float x = mover.x, y = mover.y;
    bool found = false;
    if ((w.flags & world_flag::Quest) && (mover.classes & PLAYER) && mover.playerData) {
        if (ServerObject* anchor = w.objectById(w.seams->quest->respawnAnchor(w, mover))) {
            x = anchor->x;
            y = anchor->y;
            w.seams->motion->clearPointNear(w, fight.rng, x, y, respawnSpotRadius);
            found = true;
        }
    } else {
        found = w.randomTeleportPoint(fight.rng, &mover, x, y) != 0;
    }
    if (!found) {
        const auto [sx, sy] = w.playerStart(mover, fight.rng);
        x = sx;
        y = sy;
    }
    const Move move{fight, w, r, mover};
    move.wakeToward(x, y);
    move.effectAt(mover.x, mover.y, false);
    move.soundAt(mover, 0);
    if (!invisible(mover)) {
        w.queuePointMessage(fxTeleport, mover.x, mover.y);
        w.queuePointMessage(fxTeleport, x, y);
    }
    w.teleportObject(mover, fight.frame, x, y);
    move.effectAt(mover.x, mover.y, false);
    move.secondSound(mover, 0);
    move.noteMover(caster);
    return 1;
}

} // namespace

namespace Spells {

bool isTeleportSpell(std::uint32_t spell) noexcept {
    return spell == spellBlink || spell == spellSwap || isTeleportToMark(spell) || spell == spellTeleportToTarget;
}

void setTeleportDelay(Fight& fight, DurationSpell& r) {
    World& w = fight.world;
    if (w.flags & world_flag::Solo) {
        const auto index = static_cast<std::uint64_t>(r.level > 1 ? r.level - 1 : 0);
        // The move comes on the frame before the time-out, so a delay below
        // one frame (a table or a pack without the rule, or a negative one)
        // waits one frame as outside solo: at the cast's own frame the move
        // would never come and the record, ending where it began, would
        // never time out.
        const std::int32_t delay = qor::floatToInt32(w.gameNumber("TeleportDelay", index));
        r.endFrame = fight.frame + static_cast<std::uint32_t>(std::max(delay, 1));
    } else {
        r.endFrame = fight.frame + 1;
    }
}

int teleportBegin(Fight& fight, DurationSpell& r) {
    World& w = fight.world;
    ServerObject* caster = w.objectById(r.casterId);
    if (r.spell == spellBlink) {
        if ((w.flags & world_flag::Quest) && r.fromGlyph)
            return 1;
    } else if (r.spell == spellSwap) {
        ServerObject* target = w.objectById(r.targetId);
        if (gone(target) || !caster || target == caster)
            return 1;
        if ((target->classes & MONSTER) && (target->subclasses & noTargetSubclass))
            return 1;
    } else if (isTeleportToMark(r.spell)) {
        const ServerObject* owner = w.objectById(r.ownerId);
        if (owner && (owner->classes & PLAYER)) {
            const std::size_t n = r.spell - spellTeleportToMark1;
            if (!owner->playerData || owner->playerData->markerIds[n] == 0)
                return 1;
        }
    } else if (r.spell == spellTeleportToTarget) {
        if (r.targetId == 0)
            r.targetId = r.casterId;
        ServerObject* mover = w.objectById(r.targetId);
        if (!mover)
            return 1;
        // A point that is no point (NaN, infinite) is nowhere to go.
        if (!std::isfinite(r.targetX) || !std::isfinite(r.targetY))
            return 1;
        if (w.seams->motion->tileBit(w, r.targetX, r.targetY)) {
            if (mover->playerData)
                w.informText(*mover, "ExecDur.c:UnseenTarget");
            w.playSound(soundFizzle, *mover);
            return 1;
        }
        if (caster && !w.seams->motion->traceRay(w, rayClearSight, mover->x, mover->y, r.targetX, r.targetY)) {
            if (caster->playerData)
                sendResult(w, *caster, spell_result::UnseenTarget);
            return 1;
        }
    } else {
        return 0;
    }
    setTeleportDelay(fight, r);
    return 0;
}

int teleportStep(Fight& fight, DurationSpell& r, ServerObject* caster, ServerObject* target) {
    World& w = fight.world;
    if (gone(target))
        return 1;
    const bool needsCaster = r.spell == spellSwap || r.spell == spellTeleportToTarget;
    if (needsCaster && gone(caster))
        return 1;
    if (r.endFrame != fight.frame + 1)
        return 0;
    if (anchored(*target)) {
        w.playSound(soundFizzle, *target);
        return 1;
    }
    if (isTeleportToMark(r.spell))
        return toMark(fight, r, caster, *target);
    if (r.spell == spellSwap)
        return swap(fight, r, *caster, *target);
    if (r.spell == spellTeleportToTarget)
        return toTarget(fight, r, caster, *target);
    if (r.spell == spellBlink)
        return blink(fight, r, caster, *target);
    return 1;
}

int teleportFrame(Fight& fight, DurationSpell& r) {
    World& w = fight.world;
    return teleportStep(fight, r, w.objectById(r.casterId), w.objectById(r.targetId));
}

} // namespace Spells
} // namespace qor::server
