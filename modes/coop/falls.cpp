// Falls and returns: while anyone else of the party stands, a fallen member
// comes back beside the party 10 seconds later; when the last one falls the
// party waits for the host to load a saved game. Also the countdown of an
// open gathering at a way on.

#include "modes/coop/coop_director.h"

#include "server/host/game_host.h"
#include "server/items/inventory.h"
#include "server/motion/wall_grid.h"
#include "server/world/world.h"

#include <fmt/format.h>
#include <algorithm>

namespace qor::coop {

using qor::server::ServerObject;
namespace object_flag = qor::server::object_flag;

namespace {

constexpr std::uint64_t kReturnFrames = 300;
constexpr float kReturnRadius = 50;
constexpr std::uint64_t kWayOnIdle = 60;
constexpr std::uint64_t kWayOnWarning = 599;
// A touch this recent still counts as standing on the way on.
constexpr std::uint64_t kTouchFrames = 2;

bool dead(const ServerObject& o) {
    return (o.flags & object_flag::DEAD) != 0;
}

} // namespace

bool CoopDirector::playerDied(qor::server::Fight& ctx, ServerObject& player, bool fromUpdate) {
    if (!host_ || party_.size() <= 1)
        return true;
    if (fromUpdate) {
        if (partyFallen_ && wipeBy_ == player.id && !deathEventSent_) {
            deathEventSent_ = true;
            return true;
        }
        return false;
    }
    qor::server::World& w = world();
    const std::vector<ServerObject*> units = partyObjects();
    const bool othersStand =
        std::any_of(units.begin(), units.end(), [&](const ServerObject* o) { return o != &player && !dead(*o); });
    if (othersStand) {
        if (PartyMember* fallen = memberOf(&player)) {
            fallen_[fallen->player] = w.stepCount + kReturnFrames;
            const std::uint8_t id = fallen->player;
            log(fmt::format("{} fell", fallen->name));
            tellMember(*fallen, kPartyNotice, "You fell: you'll be back by the party in 10 seconds.");
            const std::string text = playerName(player) + " fell, and will be back in 10 seconds.";
            for (PartyMember& m : party_)
                if (m.player != id)
                    tellMember(m, kPartyNotice, text);
        }
        rosterDirty_ = true;
        return false;
    }
    partyFallen_ = true;
    deathEventSent_ = false;
    wipeBy_ = player.id;
    fallen_.clear();
    log("the party has fallen");
    for (PartyMember& m : party_)
        if (!m.isHost)
            tellMember(m, kPartyNotice, "The party has fallen. Waiting for the host to load a saved game.");
    // As a stock death ends the level's timed sequence.
    w.requestLevelEnd(0, 0, 0, ctx.frame);
    return false;
}

void CoopDirector::returnFallen() {
    if (partyFallen_ || fallen_.empty())
        return;
    const std::uint64_t now = world().stepCount;
    for (auto it = fallen_.begin(); it != fallen_.end();) {
        ServerObject* unit = host_->playerObject(it->first);
        if (unit && unit->playerData && dead(*unit)) {
            if (now < it->second) {
                ++it;
                continue;
            }
            rejoinParty(*unit);
            if (PartyMember* m = memberOf(unit)) {
                log(fmt::format("{} is back with the party", m->name));
                tellMember(*m, kPartyNotice, "Back with the party.");
            }
        }
        it = fallen_.erase(it);
    }
}

void CoopDirector::rejoinParty(ServerObject& player) {
    qor::server::World& w = world();
    qor::server::Fight ctx = host_->simulation().fight(w.frame);
    w.respawnPlayer(ctx, player, true);
    if (ctx.things) {
        const qor::server::Items items = qor::server::Items::of(ctx);
        for (std::uint32_t id : player.inventory)
            if (const ServerObject* item = w.objectById(id); item && (item->flags & object_flag::EQUIPPED))
                items.reportEquip(player, *item);
    }
    std::optional<std::array<float, 2>> point;
    if (partyPointKnown_)
        point = partyPoint_;
    else if (const ServerObject* hostUnit = w.localPlayer(); hostUnit && hostUnit != &player)
        point = std::array<float, 2>{hostUnit->x, hostUnit->y};
    if (point) {
        const qor::server::RayPoint spot = w.clearPointNear(rng_, (*point)[0], (*point)[1], kReturnRadius);
        w.teleportObject(player, w.frame, spot.x, spot.y);
    }
    rosterDirty_ = true;
}

void CoopDirector::checkWayOnWait() {
    std::optional<WayOn>& wayOn = gather_.wayOn_;
    if (!wayOn) {
        goNow_ = false;
        return;
    }
    const std::uint64_t now = world().stepCount;
    if (now > wayOn->lastTouchAt && now - wayOn->lastTouchAt > kWayOnIdle) {
        wayOn.reset();
        goNow_ = false;
        for (PartyMember& m : party_)
            tellMember(m, kPartyNotice, "Nobody's at the way on: the party stays.");
        return;
    }
    if (!wayOn->warned && now > wayOn->openedAt && now - wayOn->openedAt > kWayOnWarning) {
        wayOn->warned = true;
        for (PartyMember& m : party_)
            tellMember(m, kPartyNotice, "The party goes on in 10 seconds.");
    }
    // A member held on an exit may stand quite still there, and the world
    // looks again for the contacts only of what moves: each one who touched
    // the way on lately is looked at in the next frame too, so that standing
    // on it keeps the touch (and stepping off it ends it).
    for (ServerObject* unit : partyObjects()) {
        const auto at = wayOn->arrivals.find(unit->id);
        if (at != wayOn->arrivals.end() && !dead(*unit) && at->second + kTouchFrames >= now)
            world().queueContact(*unit);
    }
}

} // namespace qor::coop
