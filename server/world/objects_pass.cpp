// The part of a world frame in which objects act, in its fixed order: each
// phase reads what the earlier ones wrote.

#include "server/world/mode_hooks.h"
#include "server/world/simulation.h"

#include <algorithm>

namespace qor::server {

using namespace object_flag;
using namespace object_class;

namespace {

// An object outside the contact step moves by its velocity from its
// committed position. Out of line, so that the walk over every object that
// calls it stays small enough to be inline.
[[gnu::noinline]] void moveByVelocity(World& w, ServerObject& o) {
    o.resendMask = -1;
    o.x = o.newX = o.frameStartX + o.vx;
    o.y = o.newY = o.frameStartY + o.vy;
    w.moveObject(o, nullptr, o.x, o.y);
}

} // namespace

void Simulation::gatherRestless() {
    World& w = *world;
    ObjectGrid& grid = w.objectGrid;
    std::vector<std::uint32_t>& ids = restlessIds;
    ids.assign(grid.restless.begin(), grid.restless.end());
    for (const std::uint32_t head : {grid.updateListHead, grid.missileListHead})
        for (std::uint32_t e = head; e != 0; e = grid.entries[e - 1].listNext)
            if (const ServerObject* o = grid.entries[e - 1].object)
                ids.push_back(o->id);
    for (const ServerObject* p : w.playersHeld())
        ids.push_back(p->id);
    ids.insert(ids.end(), w.newObjectIds.begin(), w.newObjectIds.end());
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}

void Simulation::updateObjects(std::uint32_t f) {
    World& w = *world;
    const WorldSeams& s = seams();
    const bool timing = profiling;
    auto now = [&] { return timing ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point{}; };
    auto since = now();
    auto lap = [&](std::size_t phase) {
        if (timing) {
            addTime(phase, since);
            since = now();
        }
    };
    Fight ctx = fight(f);

    // 1. The player list, with every position put back to the committed one.
    // Only objects that moved or act can be away from it: those are walked.
    gatherRestless();
    for (const std::uint32_t id : restlessIds)
        if (ServerObject* o = w.storedObject(id)) {
            o->x = o->newX = o->frameStartX;
            o->y = o->newY = o->frameStartY;
        }
    playerList.clear();
    for (ServerObject* p : w.playersHeld())
        if (p->playerData)
            playerList.push_back(p);
    // A stable insertion sort by slot: the list is a few dozen players, and
    // unlike std::stable_sort it needs no buffer every frame.
    for (std::size_t i = 1; i < playerList.size(); ++i) {
        ServerObject* p = playerList[i];
        std::size_t j = i;
        for (; j > 0 && playerList[j - 1]->playerData->slot > p->playerData->slot; --j)
            playerList[j] = playerList[j - 1];
        playerList[j] = p;
    }
    lap(6);

    // 2. Player pre-pass.
    for (ServerObject* p : playerList) {
        if (p->flags & DESTROYED)
            continue;
        s.item->itemModifierEffects(ctx, *p);
        const ServerObject* under = w.objectUnderCursor(*p);
        p->playerData->cursorTarget = under ? under->id : 0;
    }
    // 3. Several players in a solo or quest game.
    bool severalPlayers = false;
    if (w.flags & (world_flag::Solo | world_flag::Quest)) {
        int live = 0;
        for (ServerObject* p : playerList)
            live += (p->flags & DESTROYED) ? 0 : 1;
        severalPlayers = live > 1;
    }
    lap(7);

    // 4, 5. Object updates along the update list.
    w.framePlayers = &playerList;
    auto& grid = w.objectGrid;
    for (std::uint32_t e = grid.updateListHead; e != 0;) {
        ServerObject* op = grid.entries[e - 1].object;
        e = grid.entries[e - 1].listNext;
        if (!op)
            continue;
        ServerObject& o = *op;
        // Thousands of creatures lie far apart in memory, and a creature's
        // turn reads its mind's first lines, its action stack and its seen
        // list before much else. Asked for a turn ahead, so that the waits
        // overlap with this turn's work: the next object's mind (its own
        // lines were asked for a turn ago), and the lines of the one after.
        if (e != 0) {
            const GridEntry& ahead = grid.entries[e - 1];
            if (const ServerObject* next = ahead.object)
                if (const MonsterData* mind = next->monsterData.get()) {
                    __builtin_prefetch(mind);
                    __builtin_prefetch(&mind->stack);
                    __builtin_prefetch(&mind->sightRange);
                    __builtin_prefetch(&mind->seen);
                }
            if (ahead.listNext != 0)
                if (const ServerObject* after = grid.entries[ahead.listNext - 1].object) {
                    __builtin_prefetch(after);
                    __builtin_prefetch(reinterpret_cast<const char*>(after) + 128);
                    __builtin_prefetch(&after->monsterData);
                }
        }
        if ((o.flags & DESTROYED) || o.deleted || o.holderId != 0)
            continue;
        w.refreshReference(o);
        const auto t0 = now();
        std::size_t kind = 10;
        if (o.flags & NO_UPDATE) {
            if ((o.classes & PLAYER) && severalPlayers)
                o.resendMask = -1;
        } else if (o.classes & PLAYER) {
            kind = 8;
            if (o.playerData && o.playerData->observing) {
                s.team->observerFrame(ctx, o);
            } else {
                if (w.flags & world_flag::SuddenDeath)
                    s.team->suddenDeathDrain(ctx, o);
                s.player->updatePlayer(ctx, o, playerAnimations);
            }
        } else if (o.classes & DOOR) {
            s.motion->doorFrame(ctx, o);
        } else if (o.monsterData && o.updating) {
            kind = 9;
            s.creature->aiUpdate(ctx, o);
        } else if (o.updateAtom) {
            s.device->runUpdateHandler(ctx, o);
        }
        if (timing) {
            addTime(kind, t0);
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now() - t0).count();
            PhaseTime& byType = typeProfile[o.typeAtom];
            byType.seconds += static_cast<double>(ns) / 1e9;
            byType.count += 1;
        }
        if (o.classes & MONSTER)
            o.resendMask = -1;
        s.device->verticalStep(ctx, o);
        o.flags &= ~0x100000u;
        s.motion->settleOrRequest(w, o);
        if ((o.flags & 0x8000000u) && o.updating == 0)
            grid.leaveUpdateList(o);
    }
    lap(11);

    // 6. Inputs were consumed by the updates.
    w.framePlayers = nullptr;
    for (ServerObject* p : playerList)
        if (!(p->flags & DESTROYED))
            p->playerData->inputs.clear();

    // 7. Projectiles.
    s.collision->projectileFrame(ctx);
    lap(12);

    // 8. Contacts.
    frameContacts.clear();
    s.motion->contactStep(ctx, frameContacts);
    lap(13);
    s.collision->runContacts(ctx, frameContacts);
    lap(14);

    // 9. Commit and speed.
    for (std::uint32_t e = grid.updateListHead; e != 0;) {
        ServerObject* op = grid.entries[e - 1].object;
        e = grid.entries[e - 1].listNext;
        if (!op || op->holderId != 0)
            continue;
        ServerObject& o = *op;
        o.pushX = o.pushY = 0;
        o.prevX = o.x;
        o.prevY = o.y;
        o.x = o.newX;
        o.y = o.newY;
        if (o.monsterData && o.monsterData->wantedDirection >= 0) {
            if (static_cast<std::int32_t>(o.facing) != o.monsterData->wantedDirection) {
                o.facing = static_cast<std::uint16_t>(o.monsterData->wantedDirection);
                o.resendMask = -1;
            }
            o.monsterData->wantedDirection = -1;
        }
        if (o.slowSteps > 4)
            o.slowSteps = 4;
        const std::uint8_t n = o.slowSteps;
        o.speed =
            static_cast<float>(static_cast<double>(o.baseSpeed + o.speedBonus) * (5 - n) * static_cast<double>(0.2f));
        if (o.enchantments & (1u << enchant::SLOWED))
            o.speed *= 0.5f;
        if (o.enchantments != 0 || n != 0 || o.poison != 0)
            s.combat->statusEffects(ctx, o);
    }
    lap(15);

    // 10. Expiry and free motion, over what moved or acts, in id order. What
    // still drifts or waits to decay is walked again next frame.
    expiredObjects.clear();
    gatherRestless();
    grid.restless.clear();
    auto expiryAndMotion = [&](ServerObject& o) {
        if (o.decayFrame != 0 && o.decayFrame <= f) {
            if (o.holderId != 0)
                return;
            expiredObjects.push_back(&o);
            if (o.flags & DESTROYED)
                return;
        } else if ((o.flags & DESTROYED) || o.holderId != 0) {
            return;
        }
        // The velocity first: most objects stand, and spare the rules' call.
        if (!(o.vx == 0 && o.vy == 0) && !(o.classes & MISSILE) && !s.motion->takesContacts(o))
            moveByVelocity(w, o);
        o.frameStartX = o.x;
        o.frameStartY = o.y;
    };
    for (const std::uint32_t id : restlessIds)
        if (ServerObject* o = w.storedObject(id)) {
            expiryAndMotion(*o);
            if (o->decayFrame != 0 || o->vx != 0 || o->vy != 0)
                grid.restless.push_back(id);
        }
    lap(16);

    // 11, 12. Secret walls; the expired objects are deleted.
    s.motion->updateSecretWalls(w);
    for (ServerObject* o : expiredObjects)
        noteDeletion(w, *o);
    expiredObjects.clear();

    // 13 to 16. Mode rules, lasting spells, abilities, map-script timers.
    s.mode->modeRulesFrame(ctx);
    s.quest->respawnFrame(ctx);
    if (w.flags & world_flag::Quest)
        s.quest->questRescale(ctx);
    lap(17);
    s.lasting->spellsFrame(ctx);
    lap(18);
    s.ability->abilitiesFrame(ctx);
    lap(19);
    if (scriptHost) {
        scriptHost->setFrame(f);
        scriptHost->runTimers(f);
    }
    lap(20);

    // 17. Deletions: the deleted objects leave the world, found from the
    // world's list of pending deletions rather than a walk of every object.
    w.collectDeletedIds(deletedIds);
    bool watchedDestroyed = false;
    bool teamChanged = false;
    for (std::size_t i = 0; i < deletedIds.size(); ++i) {
        const std::uint32_t id = deletedIds[i];
        ServerObject* stored = w.storedObject(id);
        if (!stored || !stored->deleted) // a hook took it out or brought it back
            continue;
        ServerObject& o = *stored;
        const std::uint32_t countBefore = w.deletionCount;
        if (modeHooks && (o.watchBits & watch_bit::Destroyed)) {
            modeHooks->objectDestroyed(w, o);
            watchedDestroyed = true;
        }
        if (o.team != 0) {
            s.team->leaveTeam(w, o);
            teamChanged = true;
        }
        if (scriptHost)
            scriptHost->forgetObject(id);
        // What these deleted in turn is met later in the same pass when its
        // id comes after this one, as a walk in id order would meet it.
        if (w.deletionCount != countBefore) {
            w.collectDeletedIds(laterDeletedIds);
            deletedIds.resize(i + 1);
            for (std::uint32_t later : laterDeletedIds)
                if (later > id)
                    deletedIds.push_back(later);
        }
    }
    s.map->removeDeleted(w, rng, teamChanged ? nullptr : &deletedIds, !watchedDestroyed);
    lap(21);
    w.framePlayers = nullptr;
}

} // namespace qor::server
