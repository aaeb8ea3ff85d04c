// A map entering the simulation: the new world is built from the map's
// sections apart from the running one, and only when every section, the
// map information and the compiled script have been read does it replace
// the running world, take over the carried objects and the game's state,
// set up the mode, place the players and start the map's script.

#include "server/maps/buff_restore.h"
#include "server/maps/carried_objects.h"
#include "server/maps/map_rules.h"
#include "server/world/handler_atom.h"
#include "server/world/mode_hooks.h"
#include "server/world/player_record.h"
#include "server/world/prepared_map.h"
#include "server/world/simulation.h"

#include "qor/map/map_info.h"
#include "qor/map/script_data.h"
#include "qor/map/script_object.h"
#include "qor/things/thing_db.h"
#include "script/object_file.h"

#include <algorithm>

namespace qor::server {

using namespace object_flag;
using namespace object_class;

namespace {

// Game flags a solo map's switch to co-operative play and the mode set-up test.
constexpr std::uint32_t soloValues = 0x200000;
constexpr std::uint32_t teamsCarryBases = 0x8000;
// The imaginary caster of the map script's spells stands here.
constexpr float casterSpot = 2944;

// The world's player list, which the entry's later look for the local player
// takes from the same cache: one walk of a large map's objects, not two.
std::vector<std::uint32_t> playerIds(World& w) {
    const auto players = w.playerObjects();
    std::vector<std::uint32_t> ids;
    ids.reserve(players->size());
    for (const ServerObject* o : *players)
        ids.push_back(o->id);
    return ids;
}

ServerObject* present(World& w, std::uint32_t id) {
    return w.storedObject(id);
}

// The state of the game that outlives a map.
void carryGameState(const World& old, World& w) {
    w.questLevel = old.questLevel;
    w.questStage = old.questStage;
    w.questRun = old.questRun;
    w.generatorLevel = old.generatorLevel;
    w.questDamageFactor = old.questDamageFactor;
    w.playerDamageFactor = old.playerDamageFactor;
    w.creatureHealthFactor = old.creatureHealthFactor;
    w.questRestartPending = old.questRestartPending;
    w.questRestartCountdown = old.questRestartCountdown;
    w.previousMarkedPolygonCount = old.markedPolygonCount;
    w.stepCount = old.stepCount;
    w.pauseUntil = old.pauseUntil;
    w.levelUpShowing = old.levelUpShowing;
    w.levelUpPlayerId = old.levelUpPlayerId;
    w.levelUpEffectId = old.levelUpEffectId;
    w.levelUpKind = old.levelUpKind;
    w.levelUpStart = old.levelUpStart;
    w.levelUpTimed = old.levelUpTimed;
    w.pendingEvent = old.pendingEvent;
    w.pendingEventHasArg = old.pendingEventHasArg;
    w.flags |= old.flags & world_flag::Paused;
    w.saveName = old.saveName;
    w.saveHoldsPause = old.saveHoldsPause;
    w.creaturesFollow = old.creaturesFollow;
    w.restoring = old.restoring;
    w.restoreMarked = old.restoreMarked;
    w.restoredName = old.restoredName;
    w.skipAutosave = old.skipAutosave;
    w.lastSaveFrame = old.lastSaveFrame;
    w.pendingAbility = old.pendingAbility;
    // The class scales a quest sets at its start hold on each of its maps.
    w.healthPotionScale = old.healthPotionScale;
    w.manaPotionScale = old.manaPotionScale;
    w.strengthScale = old.strengthScale;
    w.speedScale = old.speedScale;
    w.arenaUsesProgress = old.arenaUsesProgress;
    w.chapter = old.chapter;
    w.gameVariables = old.gameVariables;
    w.joinValue = old.joinValue;
    w.keptByte = old.keptByte;
    w.loadedSaveNotice = old.loadedSaveNotice;
    w.loadedSavePath = old.loadedSavePath;
    w.friendlyFire = old.friendlyFire;
    w.playerProtection = old.playerProtection;
    w.noDeath = old.noDeath;
    // The edit session's switches hold in every map its game changes to.
    w.playersImmortal = old.playersImmortal;
    w.editHold = old.editHold;
    w.limitsOff = old.limitsOff;
    w.timerState = old.timerState;
    // The switches the host and its game mode set on the world hold on
    // every map of the game, not only the first.
    w.anyClassPickup = old.anyClassPickup;
    w.allowDuplicates = old.allowDuplicates;
    w.noMapRespawns = old.noMapRespawns;
    w.allClassPlayers = old.allClassPlayers;
    w.keepCarried = old.keepCarried;
    w.allRoundSight = old.allRoundSight;
    w.autoRespawn = old.autoRespawn;
}

} // namespace

void MapRules::enterMap(Simulation& sim, const qor::map::MapFile& map, std::string_view mapName) {
    sim.enterMap(map, mapName, nullptr, {});
}

void MapRules::placeObject(World& world, ServerObject& object, float x, float y, std::uint32_t frame) {
    // An immobile object that a map's device carries (a mover's spike block)
    // is still put where it is taken: the placement proper leaves immobile
    // objects alone.
    if (object.classes & object_class::IMMOBILE) {
        object.x = object.newX = object.prevX = object.frameStartX = x;
        object.y = object.newY = object.prevY = object.frameStartY = y;
        if (world.objectGrid.isLinked(object))
            world.moveObject(object, nullptr, x, y);
        return;
    }
    // The whole placement: the grid, the contact queue, the pixies that go
    // along, a harpoon's hold, a creature's route, the player's view and the
    // arena's note to his client.
    world.placeObject(object, frame, x, y);
}

void MapRules::carryContactQueue(World& /*old*/, World& next, const IdMap& ids) {
    for (const auto& [from, to] : ids)
        if (auto it = next.objects.find(to); it != next.objects.end())
            it->second.inContactQueue = 0;
}

Simulation::PreparedMap Simulation::prepareMap(const qor::map::MapFile& mapFile, const World* oldWorld) {
    PreparedMap p;
    p.scriptIdBase = oldWorld ? oldWorld->nextScriptId : world->nextScriptId;
    p.hasCaster = things.find("ImaginaryCaster") != nullptr;
    const bool restoring = oldWorld ? oldWorld->restoring != 0 : restoreRequested != 0;
    std::vector<std::uint32_t> kept = oldWorld ? keptObjectIds(*oldWorld) : std::vector<std::uint32_t>{};
    auto next = makeWorld();
    next->mapScript = nullptr;
    const std::uint32_t flags =
        oldWorld ? oldWorld->flags & ~(world_flag::Intermission | world_flag::SuddenDeath) : options.flags;
    const std::uint32_t firstScriptId = p.scriptIdBase + (p.hasCaster ? 1 : 0);
    next->nextScriptId = firstScriptId;
    next->readMapSections(mapFile, things, flags, options.gameData, options.modifiers, options.monsters, firstScriptId,
                          stepDivider.frame, std::move(kept));
    if (mapFile.section("MapInfo"))
        p.info = mapFile.readSection("MapInfo", qor::map::readMapInfo);
    if (mapFile.section("ScriptObject")) {
        p.hasScript = true;
        p.scriptBytes = mapFile.readSection("ScriptObject", qor::map::readScriptObject).bytes;
    }
    if (restoring && mapFile.section("ScriptData"))
        p.scriptData = mapFile.readSection("ScriptData", qor::map::readScriptData);
    p.host = seams().script->makeScriptHost(*next, p.scriptBytes, options.seed);
    // The new world never points at the host of the world it replaces.
    next->mapScript = p.host.get();
    p.world = std::move(next);
    return p;
}

void Simulation::enterMap(const qor::map::MapFile& mapFile, std::string_view mapName, std::unique_ptr<World> oldWorld,
                          std::string_view entryWaypoint) {
    PreparedMap prepared = prepareMap(mapFile, oldWorld.get());
    enterPrepared(std::move(prepared), mapFile, mapName, std::move(oldWorld), entryWaypoint);
}

void Simulation::enterPrepared(PreparedMap&& p, const qor::map::MapFile& mapFile, std::string_view mapName,
                               std::unique_ptr<World> old, std::string_view entryWaypoint) {
    if (&mapFile != &map)
        map = mapFile;
    idRemap.clear();
    const std::uint32_t frameNow = stepDivider.frame;
    CarriedObjects carried;
    if (old) {
        Fight oldCtx{*old, rng, frameNow, &things, options.modifiers, modeHooks};
        carried = dropUncarried(oldCtx);
    }
    // The old script host refers to the world it ran in: it goes first.
    const std::uint32_t nextTimerId = scriptHost ? scriptHost->nextTimerId() : 1;
    scriptHost.reset();
    replaceWorld(std::move(p.world));
    World& w = *world;
    Fight ctx = fight(frameNow);

    if (old)
        w.clientMessages.insert(w.clientMessages.begin(), std::make_move_iterator(old->clientMessages.begin()),
                                std::make_move_iterator(old->clientMessages.end()));
    w.strings = options.strings;
    w.rng = &rng;
    w.hostClient = effectiveHostClient();
    w.modeHooks = modeHooks;
    if (old) {
        w.teamRules = old->teamRules;
        w.scoreLimits = old->scoreLimits;
        w.teamAssignment = old->teamAssignment;
        w.timeLimits = old->timeLimits;
        w.ruleFlags = old->ruleFlags;
        w.ruleByteA = old->ruleByteA;
        w.ruleByteA2 = old->ruleByteA2;
        w.ruleByteB = old->ruleByteB;
    }
    w.questRecords = &questRecords;
    w.questPlayerHook = questPlayerHook;
    w.idlePlayerHook = idlePlayerHook;
    restoreCreatureBuffs(w, things);
    w.markedPolygonCount = static_cast<std::uint32_t>(
        std::count_if(w.polygons.begin(), w.polygons.end(), [](const MapPolygon& q) { return (q.flags & 1) != 0; }));
    if (p.info) {
        w.questIntro = p.info->questTitle;
        w.questPicture = p.info->questPicture;
        w.mapFlags = p.info->gameTypes;
    }
    if (old)
        carryGameState(*old, w);
    w.mapName = std::string(mapName);

    if (!(w.flags & world_flag::Quest) && !options.noRespawnRecords)
        w.forEachStoredObject([&](ServerObject& o) {
            if (o.holderId == 0 && (o.flags & RESPAWN) && !(o.classes & PLAYER))
                seams().quest->makeRespawnRecord(ctx, o);
        });

    if (old) {
        carryObjects(*old, w, carried);
        idRemap = carried.ids;
        // Objects made while the map was left (its exit event runs after the
        // next map was read) took script ids the next map's objects count
        // from too: they take the next of the new world's sequence.
        for (std::uint32_t id : carried.newIds)
            if (ServerObject* o = present(w, id); o && o->scriptId >= p.scriptIdBase && o->scriptId < old->nextScriptId)
                o->scriptId = w.nextScriptId++;
        seams().team->restoreChosenClasses(ctx);
    } else if (restoreRequested) {
        restoreRequested = 0;
        w.restoring = 1;
        w.restoreMarked = 1;
        w.restoredName = restoreName;
        w.skipAutosave = 1;
    }

    if (p.hasCaster) {
        const std::uint32_t saved = w.nextScriptId;
        if (ServerObject* caster = w.spawnObject(things, "ImaginaryCaster", frameNow, casterSpot, casterSpot)) {
            // The number kept free for it is its extent too: the counter
            // goes back, and the next object made takes the value it had.
            caster->scriptId = caster->linkId = p.scriptIdBase;
            w.imaginaryCasterId = caster->id;
        }
        w.nextScriptId = saved;
    }

    if (!(w.flags & world_flag::Arena) && ((w.flags & world_flag::Solo) || (w.teamRules & 0x4)))
        for (std::uint32_t id : w.mapPlacedIds)
            if (ServerObject* o = present(w, id); o && o->team != 0 && o->holderId == 0 &&
                                                  (!(o->classes & FLAG) || static_cast<std::int32_t>(w.mapFlags) >= 0))
                seams().team->joinTeam(ctx, o->team, *o);

    bool switchedToSolo = false;
    if (!(w.flags & (world_flag::Arena | soloValues)) && (w.mapFlags & 1)) {
        w.flags &= ~world_flag::ModeMask;
        w.setUpCoop(rng, frameNow);
        w.flags |= world_flag::Solo;
        switchedToSolo = true;
    }
    if (w.flags & world_flag::Solo)
        seams().quest->clearRespawnRecords(w);

    const std::vector<std::uint32_t> players = playerIds(w);
    auto eachPlayer = [&](auto&& act) {
        for (std::uint32_t id : players)
            if (ServerObject* o = present(w, id))
                act(*o);
    };
    bool placed = false;
    if (old) {
        const std::uint32_t flagWord = entryWaypoint.empty() ? w.mapFlags : old->mapFlags;
        eachPlayer([&](ServerObject& o) { playerEntersMap(ctx, o, (flagWord & 0x2) != 0); });
        if (!(w.flags & world_flag::Arena)) {
            eachPlayer([&](ServerObject& o) { placeAtStart(o, false); });
            placed = true;
        }
    }
    if (!placed && (w.flags & world_flag::Arena) && !(w.flags & soloValues)) {
        const std::uint32_t modeFlags = p.info ? p.info->gameTypes : 0;
        seams().team->joinMapTeams(ctx, modeFlags);
        std::uint32_t modeWord = old ? old->modeWord : options.flags & world_flag::ModeMask;
        if (modeWord == 0)
            modeWord = world_flag::Deathmatch;
        w.modeWord = modeWord;
        seams().mode->setUpMode(ctx, modeFlags, modeWord);
        if (old) {
            if (!(w.flags & world_flag::ChatMap)) {
                w.timeLimitEnd = old->timeLimitEnd;
                seams().team->sendTimerStatus(ctx);
                w.timeLimitEnd = frameNow + modeTimeLimit(w) * 1800;
            }
            eachPlayer([&](ServerObject& o) { placeAtStart(o, true); });
        }
        if ((w.teamRules & 0x4) || (w.flags & teamsCarryBases)) {
            seams().team->resetTeamScores(ctx);
            if ((w.flags & world_flag::KingOfTheRealm) && (w.teamRules & 0x4))
                seams().mode->setUpCrowns(ctx);
        }
        if (w.flags & world_flag::Quest)
            seams().quest->setUpQuest(ctx, mapName);
        seams().team->readSuddenDeath(ctx);
        if (old && !(w.flags & world_flag::Arena))
            eachPlayer([&](ServerObject& o) { placeAtStart(o, false); });
    }

    ServerObject* local = w.localPlayer();
    // The entry clears the saved-copy mark; the script still resumes from it.
    const bool restoring = w.restoring != 0;
    if (local) {
        w.flags |= world_flag::InHostWork;
        seams().quest->settleLocalPlayerObjects(*this, w.restoring != 0, carried.newIds);
        w.flags &= ~world_flag::InHostWork;
    }
    settlePending = (!local && !old) ? 1 : 0;
    settleSwitchedToSolo = settlePending && switchedToSolo ? 1 : 0;

    if (!entryWaypoint.empty())
        if (const Waypoint* wp = w.waypointByName(entryWaypoint))
            eachPlayer([&](ServerObject& o) { seams().map->placeObject(w, o, wp->x, wp->y, frameNow); });

    if (old && w.creaturesFollow) {
        bringFollowers(ctx);
        w.creaturesFollow = 0;
    }

    if ((w.flags & world_flag::Solo) && !w.skipAutosave) {
        w.saveName = "AUTOSAVE";
        w.setPendingEvent(1, 0, 30, frameNow);
    }
    w.skipAutosave = 0;

    // The script of the map being played; a map without one runs none.
    scriptBytes = std::move(p.scriptBytes);
    w.forEachStoredObject([&](ServerObject& o) {
        if (o.monsterData && !(o.flags & DESTROYED))
            seams().creature->aiStart(ctx, o);
    });
    scriptHost = std::move(p.host);
    scriptHost->setNextTimerId(nextTimerId);
    scriptHost->setFrame(frameNow);
    w.mapScript = scriptHost.get();
    if (restoring) {
        if (p.scriptData)
            scriptHost->restoreVariables(*p.scriptData, frameNow);
        scriptHost->setConstants();
        if (local)
            scriptHost->resolveTimers();
    } else {
        scriptHost->setConstants();
        scriptHost->initialise();
    }
    runMapEntry = 1;
    runMapInitialize = restoring ? 0 : 1;

    if (w.flags & world_flag::Solo)
        w.pauseFor(30);
    clockRunning = (w.flags & world_flag::Paused) ? 0 : 1;

    if (modeHooks)
        modeHooks->mapLoaded(*this);
}

void Simulation::placeAtStart(ServerObject& player, bool teamBase) {
    World& w = *world;
    const std::uint32_t frameNow = stepDivider.frame;
    Fight ctx = fight(frameNow);
    // The glyphs a player brings along in its inventory count against its
    // limit on the new map (a solo map leaves the count as it is).
    if (!(w.flags & world_flag::Solo)) {
        std::uint8_t glyphs = 0;
        for (std::uint32_t id : player.inventory)
            if (const ServerObject* item = w.objectById(id); item && atomIs(item->typeAtom, "Glyph"))
                ++glyphs;
        if (player.playerData)
            player.playerData->trapCount = glyphs;
    }
    float x = player.x, y = player.y;
    seams().player->playerStart(ctx, player, x, y);
    if (teamBase && (w.flags & world_flag::ChatMap) && seams().team->anyTeam(w) && !(w.teamRules & 0x2) &&
        !(w.flags & teamsCarryBases))
        if (const std::uint32_t baseId = seams().team->teamBaseObject(w, player))
            if (ServerObject* base = present(w, baseId)) {
                x = base->x;
                y = base->y;
                seams().motion->clearPointNear(w, rng, x, y, 50);
            }
    seams().map->placeObject(w, player, x, y, frameNow);
    // Outside co-operative play a player starts the map with no score and no
    // deaths, and every client is told so.
    if (!(w.flags & world_flag::CoopTeams)) {
        if (player.playerData) {
            player.playerData->scores[0] = 0;
            player.playerData->deaths = 0;
        }
        seams().team->reportLessons(ctx, player);
    }
}

std::uint32_t modeTimeLimit(const World& w) {
    if (w.limitsOff)
        return 0;
    std::size_t index = 0;
    if (w.flags & world_flag::Quest)
        index = 5;
    else if (w.flags & world_flag::Flagball)
        index = 4;
    else if (w.flags & world_flag::KingOfTheRealm)
        index = 3;
    else if (w.flags & world_flag::CaptureTheFlag)
        index = 2;
    else if (w.flags & world_flag::Elimination)
        index = 1;
    return w.timeLimits[index];
}

} // namespace qor::server
