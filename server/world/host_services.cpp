// The few rules operations the game host, the front end and the game modes
// start themselves, each over a rules context of the simulation, and the
// settling of the local player that a fresh load had to leave for later.

#include "server/world/mode_hooks.h"
#include "server/world/simulation.h"

namespace qor::server {

HostClient* Simulation::effectiveHostClient() const {
    return modeHooks ? modeHooks->hostClient(hostClient) : hostClient;
}

void Simulation::startAbility(ServerObject& unit, std::uint32_t ability) {
    Fight ctx = fight(stepDivider.frame);
    seams().ability->startAbility(ctx, unit, ability);
}

void Simulation::flightBegins(std::uint32_t kind) {
    if (!(world->flags & world_flag::Solo))
        return;
    Fight ctx = fight(stepDivider.frame);
    ctx.levelUpShow(nullptr, kind);
}

void Simulation::flightLands() {
    if (!(world->flags & world_flag::Solo))
        return;
    Fight ctx = fight(stepDivider.frame);
    ctx.levelUpEnd();
    world->setPaused(false, 3);
}

void Simulation::giveStartingOutfit(ServerObject& unit) {
    Fight ctx = fight(stepDivider.frame);
    seams().item->giveStartingOutfit(ctx, unit);
}

bool Simulation::pickUp(ServerObject& unit, ServerObject& item) {
    Fight ctx = fight(stepDivider.frame);
    return seams().item->playerPickUp(ctx, unit, item, true);
}

bool Simulation::settleLocalPlayer() {
    World& w = *world;
    ServerObject* local = w.localPlayer();
    if (settlePending != 1 || !local)
        return false;
    settlePending = 0;
    if (settleSwitchedToSolo)
        w.setUpCoop(rng, stepDivider.frame);
    std::vector<std::uint32_t> ids{local->id};
    ids.insert(ids.end(), local->inventory.begin(), local->inventory.end());
    const bool restoring = w.restoring != 0;
    w.flags |= world_flag::InHostWork;
    seams().quest->settleLocalPlayerObjects(*this, restoring, ids);
    if (restoring && scriptHost)
        scriptHost->resolveTimers();
    w.flags &= ~world_flag::InHostWork;
    return true;
}

} // namespace qor::server
