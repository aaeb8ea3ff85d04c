// The end of every world frame: the pending leave or autosave, the end of a
// timed pause, the next frame number, the map script's start events, a
// pending ability, saved walls, the level-up show's timer and the quest
// restart countdown, in this order.

#include "server/maps/map_rules.h"
#include "server/world/handler_atom.h"
#include "server/world/map_names.h"
#include "server/world/simulation.h"

#include "qor/map/xfer_fixtures.h"

#include <algorithm>

namespace qor::server {

using namespace object_flag;

namespace {

constexpr std::uint8_t hostSlot = 31;
constexpr std::uint32_t invulnerable = 23;

// Sets a world flag for the length of a scope, also when it is left by an exception.
class FlagScope {
public:
    FlagScope(World& world, std::uint32_t bit) : world_(world), bit_(bit) { world_.flags |= bit_; }
    ~FlagScope() { world_.flags &= ~bit_; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    World& world_;
    std::uint32_t bit_;
};

} // namespace

void MapRules::endFrame(Simulation& sim) {
    sim.endFrame();
}

void Simulation::endFrame() {
    if (frameEnd)
        frameEnd();
    World& w = *world;
    w.updateGrid();
    const std::uint32_t f = stepDivider.frame;

    if (w.pendingEvent.kind != 0) {
        ServerObject* player = w.localPlayer();
        if (player && w.mayLeave(*player, f)) {
            const std::uint32_t arg = w.pendingEvent.arg;
            ServerObject* exit = arg != 0 ? w.objectById(arg) : nullptr;
            auto stay = [&] {
                if (exit)
                    seams().map->teleport(w, *player, exit->exitPointX, exit->exitPointY, f);
                w.setPendingEvent(0, arg, 0, f);
            };
            if (player->flags & DEAD) {
                stay();
            } else {
                if (scriptHost) {
                    scriptHost->setFrame(f);
                    scriptHost->callEvent("MapShutdown");
                }
                bool saved = true;
                if (saveHook) {
                    FlagScope inHost(w, world_flag::InHostWork);
                    saved = saveHook(w.saveName, exit);
                }
                if (!saved) {
                    stay();
                } else {
                    if (exit) {
                        std::string name(atomName(exit->exitMap));
                        // The game travels by what its buffer holds of the name.
                        name = name.substr(0, std::min(name.find('\0'), qor::map::xfer::maxExitMapName));
                        // The map's exit names a map, never a path: anything
                        // else finds no working copy.
                        if (!savePath.empty() && isPlainMapName(name))
                            if (auto copy = seams().quest->saveWorkingCopy(savePath, name)) {
                                w.restoring = 1;
                                w.restoreMarked = 1;
                                w.restoredName = copy->string();
                            }
                        w.nextMapName = name;
                    }
                    w.setPendingEvent(0, arg, 0, f);
                }
            }
            // The pause of the map script's AutoSave ends with its save, made
            // or refused.
            if (w.saveHoldsPause && w.pendingEvent.kind == 0) {
                w.saveHoldsPause = 0;
                w.setPaused(false, 0);
            }
        }
    }

    w.pauseTick();
    clockRunning = (w.flags & world_flag::Paused) ? 0 : 1;
    w.frame = f + clockRunning;

    if (scriptHost) {
        scriptHost->setFrame(w.frame);
        const bool mayStart = clientReady || options.startEventsWithoutClient;
        if (mayStart && (runMapInitialize || runMapEntry)) {
            const auto players = w.playerObjects();
            if (!players->empty()) {
                if (w.flags & world_flag::Quest) {
                    Fight ctx = fight(w.frame);
                    seams().quest->questLevelStart(ctx);
                } else {
                    w.queueMessage({0xE4, 1, 1}, 1, 0);
                }
                // Everyone but the host's own player is kept from harm until
                // he first acts. The host's client is ready first, so this
                // would replace his arrival's few seconds with a protection
                // that lasts as long as he only walks.
                if ((w.flags & (world_flag::Arena | world_flag::ChatMap)) == world_flag::Arena)
                    for (auto& [id, o] : w.objects)
                        if (o.playerData && o.playerData->slot != hostSlot && !(o.playerData->inputLock & 1) &&
                            !(hostsOwnPlayer && hostsOwnPlayer(o)))
                            w.enchant(o, invulnerable, 0, 5);
            }
            // Each flag is cleared before its event, so a failing script
            // does not run the event twice.
            if (runMapInitialize) {
                runMapInitialize = 0;
                scriptHost->callEvent("MapInitialize");
            }
            if (runMapEntry) {
                runMapEntry = 0;
                scriptHost->callEvent("MapEntry");
            }
        }
    }

    if ((w.flags & world_flag::Solo) && !(w.flags & world_flag::SoundsOff) && w.pendingAbility != 0) {
        ServerObject* chosen = nullptr;
        for (auto& [id, o] : w.objects)
            if (o.playerData && !(o.flags & DESTROYED) && (!chosen || o.playerData->slot < chosen->playerData->slot))
                chosen = &o;
        if (chosen) {
            Fight ctx = fight(w.frame);
            seams().ability->startAbility(ctx, *chosen, w.pendingAbility);
            w.pendingAbility = 0;
        }
    }

    if (ServerObject* local = w.localPlayer())
        seams().spell->restoreSavedWalls(w, *local);

    Fight ctx = fight(w.frame);
    ctx.levelUpTick();

    if (w.questRestartPending && w.questRestartCountdown != 0 && --w.questRestartCountdown == 0) {
        w.flags = (w.flags & ~world_flag::ModeMask) | world_flag::Quest;
        seams().quest->questRestart(ctx);
        if (w.questRecords)
            if (auto next = seams().quest->questRestartMap(ctx))
                w.nextMapName = *next;
        w.questLevel = 0;
    }
}

} // namespace qor::server
