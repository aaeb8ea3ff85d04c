// The pause of a solo game and its timed form, the pending event and the
// permissions to leave and to save, the local player, the co-operative
// set-up, the level-up show, and the two tests that choose the creatures
// and pixies a map change carries.

#include "server/world/fight.h"
#include "server/world/handler_atom.h"
#include "server/world/host_client.h"
#include "server/world/mode_hooks.h"
#include "server/world/world.h"

namespace qor::server {

using namespace object_flag;
using namespace object_class;

namespace {

constexpr std::uint8_t hostSlot = 31;
constexpr std::uint8_t whiteFlash = 154;
constexpr std::uint32_t levelUpSound = 902;
constexpr std::uint8_t recoilAction = 30;
constexpr std::uint8_t idleAction = 13;

ServerObject* liveById(const World& world, std::uint32_t id) {
    return id != 0 ? world.objectById(id) : nullptr;
}

} // namespace

void World::setPaused(bool on, std::uint32_t reason) {
    if (!(flags & world_flag::Solo))
        return;
    if (on) {
        if (modeHooks && !modeHooks->mayPause(reason))
            return;
        flags |= world_flag::Paused;
        return;
    }
    if (modeHooks && !modeHooks->mayResume(reason))
        return;
    // A timed pause holds against every resume until it is due.
    if (pauseUntil != 0)
        return;
    flags &= ~world_flag::Paused;
}

void World::pauseFor(std::uint32_t frames) {
    if (frames == 0) {
        pauseUntil = 0;
        return;
    }
    if ((flags & world_flag::Solo) && !(modeHooks && !modeHooks->mayPause(1)))
        flags |= world_flag::Paused;
    pauseUntil = stepCount + frames;
}

void World::pauseTick() {
    if (pauseUntil == 0 || stepCount < pauseUntil)
        return;
    pauseUntil = 0;
    if (hostClient && hostClient->holdsPause())
        return;
    setPaused(false, 1);
}

void World::setPendingEvent(std::uint8_t kind, std::uint32_t arg, std::uint32_t delay, std::uint32_t startFrame) {
    pendingEvent = PendingEvent{kind, arg, startFrame, delay};
    pendingEventHasArg = arg != 0 ? 1 : 0;
}

void World::requestLevelEnd(std::uint8_t kind, std::uint32_t id, std::uint32_t value, std::uint32_t atFrame) {
    setPendingEvent(kind, id, value, atFrame);
}

std::uint8_t World::pendingEventKind() const {
    if (pendingEvent.kind != 0)
        return pendingEvent.kind;
    return pendingEvent.delay != 0 ? 1 : 0;
}

bool World::mayLeave(const ServerObject& player, std::uint32_t atFrame) const {
    if (pendingEvent.delay != 0 &&
        static_cast<std::uint64_t>(atFrame) < std::uint64_t{pendingEvent.startFrame} + pendingEvent.delay)
        return false;
    // A player in a dialog stays until the dialog is closed.
    if (player.playerData && player.playerData->talkingTo != 0)
        return false;
    if (player.flags & (NO_UPDATE | DEAD))
        return false;
    return !(hostClient && hostClient->playerMustStay());
}

ServerObject* World::localPlayer() {
    const auto players = playerObjects();
    for (ServerObject* p : *players)
        if (p && !(p->flags & DESTROYED) && p->playerData && p->playerData->slot == hostSlot)
            return p;
    return nullptr;
}

bool World::maySave(std::uint32_t atFrame) {
    if (!(flags & world_flag::Solo))
        return true;
    ServerObject* player = localPlayer();
    if (!player)
        return false;
    if (pendingEvent.kind != 0 || pendingEvent.delay != 0 || pauseUntil != 0)
        return false;
    if (atFrame - lastSaveFrame <= 29)
        return false;
    if (hostClient && hostClient->saveMustWait())
        return false;
    if (player->flags & AIRBORNE)
        return false;
    return mayLeave(*player, atFrame);
}

void World::setUpCoop(std::minstd_rand& random, std::uint32_t atFrame) {
    flags |= world_flag::CoopTeams;
    Fight ctx{*this, random, atFrame, thingDb, modifierTable, modeHooks};
    seams->team->setUpCoopTeam(ctx, localPlayer());
    teamRules &= ~0x1u;
}

std::optional<bool> World::migrates(const ServerObject& object) const {
    if (flags & world_flag::Arena)
        return std::nullopt;
    return (object.classes & MONSTER) && (object.subclasses & monster_subclass::MIGRATE);
}

bool World::isPlayersPixie(const ServerObject& object) const {
    if (!(object.classes & MISSILE) || !(flags & world_flag::Solo) || atomName(object.typeAtom) != "Pixie")
        return false;
    const ServerObject* at = &object;
    for (int steps = 0; !(at->classes & PLAYER) && at->ownerId != 0 && steps < 16; ++steps) {
        auto it = objects.find(at->ownerId);
        if (it == objects.end())
            return false;
        at = &it->second;
    }
    return (at->classes & PLAYER) != 0;
}

void Fight::levelUpShow(ServerObject* player, std::uint32_t kind) {
    World& w = world;
    if (w.levelUpShowing || (w.flags & world_flag::Paused))
        return;
    if (player)
        w.levelUpPlayerId = player->id;
    w.levelUpEffectId = 0;
    if (ServerObject* unit = liveById(w, w.levelUpPlayerId)) {
        const std::uint32_t unitId = unit->id;
        if (kind <= 1) {
            if (things) {
                const char* effect = kind == 0 ? "LevelUp" : "OblivionUp";
                if (ServerObject* made = w.spawnObject(*things, effect, frame, unit->x, unit->y))
                    w.levelUpEffectId = made->id;
                unit = w.objectById(unitId);
            }
            if (unit)
                w.queuePointMessage(whiteFlash, unit->x, unit->y);
        }
        if (unit && kind == 0) {
            // Only the player who rose hears the fanfare.
            w.playSound(levelUpSound, *unit, 2, unit->networkNumber());
            w.informText(*unit, "expLevel.c:LevelUP");
        }
        if (unit && unit->playerData && w.setPlayerAction(*unit, recoilAction, frame))
            unit->playerData->animFrame = 4;
    }
    w.levelUpTimed = kind < 2 ? 1 : 0;
    w.levelUpKind = kind;
    w.levelUpShowing = 1;
    w.setPaused(true, kind < 2 ? 2 : 3);
    w.levelUpStart = w.stepCount;
}

void Fight::levelUpTick() {
    World& w = world;
    // From 151 steps on.
    if (w.levelUpShowing && w.levelUpTimed && (w.stepCount - w.levelUpStart) * 1000 > 150031)
        levelUpEnd();
}

void Fight::levelUpEnd() {
    World& w = world;
    if (!w.levelUpShowing)
        return;
    ServerObject* unit = liveById(w, w.levelUpPlayerId);
    if (unit && w.levelUpKind < 2)
        w.queuePointMessage(whiteFlash, unit->x, unit->y);
    if (ServerObject* effect = liveById(w, w.levelUpEffectId))
        w.deleteObject(*effect);
    w.levelUpEffectId = 0;
    if (unit && unit->playerData)
        w.setPlayerAction(*unit, idleAction, frame);
    w.levelUpPlayerId = 0;
    if (w.hostClient && w.hostClient->playerMustStay()) {
        w.levelUpShowing = 0;
        return;
    }
    w.setPaused(false, w.levelUpKind < 2 ? 2 : 3);
    w.levelUpShowing = 0;
}

} // namespace qor::server
