// The party's keys as one key ring: lent at a locked door, handed to the
// host's player (or left on the ground) when a member leaves, and taken
// from every member but the host at a chapter's start.

#include "modes/coop/coop_director.h"

#include "server/host/game_host.h"
#include "server/items/inventory.h"
#include "server/motion/wall_grid.h"
#include "server/world/fight.h"

#include <algorithm>
#include "server/world/handler_atom.h"
#include "server/world/world.h"

namespace qor::coop {

using qor::server::ServerObject;

namespace {

constexpr float kDropReach = 60.0f;
constexpr std::uint32_t kKeyPickupSound = 820;

std::string_view typeNameOf(const ServerObject& o) {
    return o.typeAtom ? std::string_view(o.typeAtom->name) : std::string_view();
}

bool isLiveKey(const ServerObject* o) {
    return o && !o->deleted && o->hasClass(qor::server::object_class::KEY);
}

} // namespace

ServerObject* CoopDirector::keyFor(qor::server::Fight& ctx, ServerObject&, ServerObject& player,
                                   std::string_view keyName) {
    if (!host_ || party_.size() <= 1)
        return nullptr;
    const std::vector<ServerObject*> units = partyObjects();
    if (std::find(units.begin(), units.end(), &player) == units.end())
        return nullptr;
    for (const ServerObject* unit : units) {
        if (unit == &player)
            continue;
        for (std::uint32_t id : unit->inventory) {
            ServerObject* item = ctx.world.objectById(id);
            if (isLiveKey(item) && typeNameOf(*item) == keyName)
                return item;
        }
    }
    return nullptr;
}

void CoopDirector::handOverKeys(PartyMember& member) {
    if (!host_)
        return;
    ServerObject* leaving = host_->playerObject(member.player);
    if (!leaving)
        return;
    qor::server::World& w = world();
    const qor::server::Items items = qor::server::Items::of(w);
    ServerObject* hostUnit = w.localPlayer();
    const bool toHost = hostUnit && hostUnit != leaving && !(hostUnit->flags & qor::server::object_flag::DEAD);
    const std::vector<std::uint32_t> carried = leaving->inventory;
    for (std::uint32_t id : carried) {
        ServerObject* key = w.objectById(id);
        if (!isLiveKey(key))
            continue;
        items.takeOutOfInventory(*leaving, *key);
        if (toHost) {
            items.putInInventory(*hostUnit, *key, false);
            items.inform(*hostUnit, "GeneralPrint:GainedKey");
            w.playSound(kKeyPickupSound, *hostUnit);
        } else {
            const qor::server::RayPoint spot = w.clearPointNear(rng_, leaving->x, leaving->y, kDropReach);
            items.placeOnGround(*key, spot.x, spot.y);
        }
    }
}

void CoopDirector::takeKeys(ServerObject& unit) {
    if (!host_)
        return;
    qor::server::World& w = world();
    const qor::server::Items items = qor::server::Items::of(w);
    const std::vector<std::uint32_t> carried = unit.inventory;
    for (std::uint32_t id : carried) {
        ServerObject* key = w.objectById(id);
        if (!isLiveKey(key))
            continue;
        items.takeOutOfInventory(unit, *key);
        w.deleteObject(*key);
    }
}

} // namespace qor::coop
