// Quest loot in the world: the reward markers of a quest map turned into the
// level's extra life and its rolled rewards, the red potions thinned by the
// number of players, the chests filled, and a boss's loot rolled into its
// inventory.

#include "server/items/inventory.h"
#include "server/items/quest_loot.h"
#include "server/motion/wall_grid.h"
#include "server/world/fight.h"
#include "server/world/handler_atom.h"
#include "server/world/server_object.h"
#include "server/world/world.h"

#include "qor/core/random.h"
#include "qor/things/thing_db.h"
#include "qor/things/thing_type.h"

#include <cmath>
#include <utility>
#include <vector>

namespace qor::server {

using namespace object_class;

namespace {

bool isMarker(const ServerObject& o) {
    const std::string_view type = atomName(o.typeAtom);
    return type == "RewardMarker" || type == "RewardMarkerPlus";
}

bool isChest(const qor::things::ThingDb& things, const ServerObject& o) {
    const qor::things::ThingType* type = things.find(atomName(o.typeAtom));
    if (type == nullptr)
        return false;
    const auto init = type->field("INIT");
    return init && *init == "ChestInit";
}

bool isBowOrCrossbow(const ServerObject* item) {
    return item != nullptr && item->hasClass(WEAPON) && (item->subclasses & item_mask::BowOrCrossbow) != 0;
}

void shuffle(std::minstd_rand& rng, std::vector<ServerObject*>& list) {
    for (std::size_t i = list.size(); i-- > 1;)
        std::swap(list[i], list[static_cast<std::size_t>(qor::uniformInt(rng, 0, static_cast<int>(i)))]);
}

// How many of n to keep at share f, rounded half up.
std::size_t share(std::size_t n, double f) {
    return static_cast<std::size_t>(std::trunc(static_cast<double>(n) * f + 0.5));
}

// The share of optional markers and red potions a level keeps: half in the
// first level, otherwise by the number of players in the quest.
double shareByPlayers(World& world) {
    if (world.questLevel == 1)
        return 0.5;
    int players = 0;
    for (const ServerObject* o : world.playersHeld())
        if (o->playerData && !o->destroyed() && o->playerData->questState == 1)
            ++players;
    switch (players) {
        case 1:
        case 2:
            return 0.4;
        case 3:
        case 4:
            return 0.7;
        case 5:
        case 6:
            return 1.0;
        default:
            return 0;
    }
}

void removeWithEntry(World& world, ServerObject& object) {
    world.deleteObject(object);
    world.seams->quest->removeRuleEntry(world, object.id);
}

} // namespace

std::vector<ServerObject*> World::groundMapObjects() {
    std::vector<ServerObject*> out;
    out.reserve(mapPlacedIds.size());
    for (std::uint32_t id : mapPlacedIds)
        if (ServerObject* o = objectById(id); o && !o->deleted && o->holderId == 0)
            out.push_back(o);
    return out;
}

void Fight::placeQuestLoot() {
    const std::uint32_t stage = static_cast<std::uint32_t>(world.questLevel);

    // The extra life: one of the markers that may give rare treasure.
    std::vector<ServerObject*> lifeMarkers;
    for (ServerObject* o : world.groundMapObjects())
        if (isMarker(*o) && o->rewardData && (o->rewardData->kinds & reward_category::RareTreasure))
            lifeMarkers.push_back(o);
    if (!lifeMarkers.empty()) {
        ServerObject& marker =
            *lifeMarkers[static_cast<std::size_t>(qor::uniformInt(rng, 0, static_cast<int>(lifeMarkers.size()) - 1))];
        if (things && world.createObject(*things, "Ankh", marker.x, marker.y))
            removeWithEntry(world, marker);
    }

    const double f = shareByPlayers(world);

    std::vector<ServerObject*> candidates, potions;
    for (ServerObject* o : world.groundMapObjects()) {
        const std::string_view type = atomName(o->typeAtom);
        if (type == "RewardMarkerPlus" && o->rewardData) {
            o->rewardData->flags |= marker_flag::Chosen;
        } else if (type == "RewardMarker" && o->rewardData) {
            if (o->rewardData->flags & marker_flag::AlwaysUsed)
                o->rewardData->flags |= marker_flag::Chosen;
            else
                candidates.push_back(o);
        } else if (type == "RedPotion") {
            potions.push_back(o);
        }
    }
    shuffle(rng, candidates);
    const std::size_t chosen = share(candidates.size(), f);
    for (std::size_t i = 0; i < chosen && i < candidates.size(); ++i)
        candidates[i]->rewardData->flags |= marker_flag::Chosen;
    shuffle(rng, potions);
    for (std::size_t i = share(potions.size(), f); i < potions.size(); ++i)
        removeWithEntry(world, *potions[i]);

    const Items items = Items::of(*this);
    for (ServerObject* o : world.groundMapObjects()) {
        if (isMarker(*o)) {
            if (o->rewardData && (o->rewardData->flags & marker_flag::Chosen)) {
                ServerObject* reward = makeQuestReward(*o, stage, o->x, o->y);
                if (isBowOrCrossbow(reward) && things) {
                    const RayPoint spot = world.clearPointNear(rng, reward->x, reward->y, 30);
                    world.createObject(*things, "Quiver", spot.x, spot.y);
                }
            }
            removeWithEntry(world, *o);
        } else if (things && isChest(*things, *o)) {
            // Chests roll one stage higher and use every marker they hold.
            const std::vector<std::uint32_t> held = o->inventory;
            for (std::uint32_t id : held) {
                ServerObject* marker = world.objectById(id);
                if (marker == nullptr || marker->deleted || !isMarker(*marker))
                    continue;
                ServerObject* reward = makeQuestReward(*marker, stage + 1, o->x, o->y);
                items.takeOutOfInventory(*o, *marker);
                removeWithEntry(world, *marker);
                if (reward == nullptr)
                    continue;
                items.putInInventory(*o, *reward, false);
                if (isBowOrCrossbow(reward))
                    if (ServerObject* quiver = world.createObject(*things, "Quiver", o->x, o->y))
                        items.putInInventory(*o, *quiver, false);
            }
        }
    }
}

void World::giveBossRewards(ServerObject& holder, std::uint32_t stage, std::int32_t count) {
    if (thingDb == nullptr || rng == nullptr)
        return;
    Fight ctx{*this, *rng, frame, thingDb, modifierTable, modeHooks};
    // A marker of every category that is never placed in the world.
    ServerObject marker;
    marker.typeAtom = handlerAtom("RewardMarker");
    marker.rewardData.make().kinds = 0xFF;
    const Items items = Items::of(ctx);
    for (std::int32_t i = 0; i < count; ++i)
        if (ServerObject* reward = ctx.makeQuestReward(marker, stage, holder.x, holder.y))
            items.putInInventory(holder, *reward, false);
}

} // namespace qor::server
