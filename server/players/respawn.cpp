#include "server/players/respawn.h"
#include "server/players/player_rules.h"

#include "server/world/directions.h"
#include "server/world/mode_hooks.h"
#include "server/world/player_data.h"
#include "server/world/world.h"

#include "qor/core/random.h"
#include "qor/net/game_messages.h"
#include "qor/things/thing_db.h"

#include <limits>
#include <string>
#include <vector>

namespace qor::server {

namespace {

using namespace object_flag;

constexpr std::uint32_t poisonedFlag = 0x400;
constexpr std::uint8_t actionIdle = 13;
constexpr std::uint16_t invulnerableFrames = 150;
// A count of lives no client was told, so the next report goes out.
constexpr std::uint8_t untoldLives = 250;
constexpr float farFromEveryone = 10000000.0f;
constexpr float noStartX = 2000, noStartY = 2000;

bool isPlayerStart(const ServerObject& object) {
    return object.typeAtom && atomIs(object.typeAtom, "PlayerStart");
}

bool usableStart(const ServerObject& start, const ServerObject& player) {
    return !start.destroyed() && start.hasFlag(ENABLED) &&
           (start.team == player.team || start.team == 0 || player.team == 0);
}

void queueRespawn(World& world, const ServerObject& player, std::uint32_t frame, std::uint8_t resetKit) {
    const net::PlayerRespawn message{static_cast<std::uint16_t>(player.id), frame, 0xFF, resetKit};
    world.queueMessage(net::encodeToBytes(message), 1, 0);
}

// The bones of a dead player, laid out by its facing, until a part has no type.
void leaveBones(Fight& ctx, World& world, const ServerObject& player) {
    const DirectionStep step = directionStep(static_cast<std::uint8_t>(player.facing));
    const std::int32_t facing = (step.x + 1) + 3 * (step.y + 1);
    if (facing < 0 || facing >= static_cast<std::int32_t>(boneDirections.size()) || boneDirections[facing].empty())
        return;
    const float x = player.x, y = player.y;
    for (std::size_t part = 0; part < boneParts.size(); ++part) {
        std::string name = "Corpse";
        name += boneParts[part];
        name += boneDirections[facing];
        if (!ctx.things->find(name))
            break;
        const BoneOffset offset = boneOffsets[facing][part];
        ServerObject* bone = world.spawnObject(*ctx.things, name, ctx.frame, x + offset.x, y + offset.y);
        if (!bone)
            break;
        if (world.boneSwitchA && (world.flags & world_flag::Arena))
            bone->flags |= NO_COLLIDE;
        bone->resendMask = -1;
        bone->decayFrame = ctx.frame + 30u * static_cast<std::uint32_t>(qor::uniformInt(ctx.rng, 10, 20));
    }
}

} // namespace

void World::respawnPlayer(Fight& ctx, ServerObject& player, bool keepKit) {
    if (!player.playerData)
        return;
    const bool quest = (flags & world_flag::Quest) != 0;
    if (quest && seams->quest->questOver(*this, player))
        return;
    PlayerData& pd = *player.playerData;

    player.poison = 0;
    player.poisonStartFrame = 0;
    if (pd.stateFlags & poisonedFlag)
        setPlayerFlags(player, poisonedFlag, false);

    player.health = player.maxHealth;
    player.resendMask = -1;
    pd.reportedHealth = -1;
    seams->ability->cancelAbilities(*this, player);
    seams->player->resetCamper(*this, player, ctx.frame);
    // A new life waits at no quest exit or warp.
    pd.questObjectIds = {};
    seams->combat->clearEnchantments(*this, player);
    pd.harpoonTarget = pd.harpoonBolt = 0;
    player.flags &= ~(ALLOW_OVERLAP | SHORT | AIRBORNE | DEAD | IN_HOLE | ON_OBJECT);

    pd.previousAction = pd.action;
    pd.action = actionIdle;
    pd.actionStart = ctx.frame;
    player.referenceId = 0;
    pd.chantStart = 0;
    pd.chantHeld = 0;
    pd.chant.reset();
    pd.spellQueue = {};
    pd.spellQueueWord = 0;
    pd.spellQueueCount = pd.spellQueueByte = 0;

    if (quest) {
        queueRespawn(*this, player, ctx.frame, 0);
        // Its own client is told its extra lives again.
        pd.perClient[pd.slot & 31] = untoldLives;
        informText(player, "GeneralPrint:Respawn");
    } else if (keepKit || keepEquipment || keepCarried) {
        queueRespawn(*this, player, ctx.frame, 0);
    } else if (ctx.things) {
        seams->item->giveStartingOutfit(ctx, player);
    } else {
        queueRespawn(*this, player, ctx.frame, 1);
    }

    if (ctx.things && (!boneSwitchA || boneSwitchB))
        leaveBones(ctx, *this, player);

    const ServerObject* anchor = nullptr;
    if (quest)
        if (const std::uint32_t id = seams->quest->respawnAnchor(*this, player))
            anchor = objectById(id);
    std::optional<RespawnPoint> point;
    if (modeHooks)
        point = modeHooks->respawnPoint(ctx, player);
    if (!point) {
        if (anchor) {
            const auto spot = seams->quest->freeSpotNear(*this, ctx.rng, *anchor);
            point = spot ? RespawnPoint{spot->first, spot->second} : RespawnPoint{anchor->x, anchor->y};
        } else {
            const auto [x, y] = playerStart(player, ctx.rng);
            point = RespawnPoint{x, y};
        }
    }
    seams->map->placeObject(*this, player, point->x, point->y, ctx.frame);
    player.vx = player.vy = 0;

    playSound(quest ? soundQuestRespawn : soundTeleportIn, player);
    seams->quest->respawnRules(ctx, player);
    if (flags & world_flag::Arena)
        enchant(player, enchant::INVULNERABLE, invulnerableFrames, 5);
}

std::pair<float, float> World::playerStart(ServerObject& player, std::minstd_rand& random) {
    std::vector<const ServerObject*> usable;
    const ServerObject* lastStart = nullptr;
    for (const auto& [id, object] : objects) {
        if (!isPlayerStart(object) || object.destroyed())
            continue;
        lastStart = &object;
        if (usableStart(object, player))
            usable.push_back(&object);
    }
    if (usable.empty()) {
        if (lastStart)
            return {lastStart->x, lastStart->y};
        return {noStartX, noStartY};
    }
    std::vector<const ServerObject*> enemies;
    const auto players = playerObjects();
    for (ServerObject* other : *players)
        if (other && other != &player && isEnemy(player, *other))
            enemies.push_back(other);
    if (!enemies.empty()) {
        const ServerObject* best = nullptr;
        float bestDistance = 0;
        for (const ServerObject* start : usable) {
            float nearest = farFromEveryone;
            for (const ServerObject* enemy : enemies) {
                const double dx = static_cast<double>(enemy->x) - start->x;
                const double dy = static_cast<double>(enemy->y) - start->y;
                const auto d = static_cast<float>(dx * dx + dy * dy);
                if (d < nearest)
                    nearest = d;
            }
            if (nearest > bestDistance) {
                bestDistance = nearest;
                best = start;
            }
        }
        if (best)
            return {best->x, best->y};
    }
    const int n = qor::uniformInt(random, 0, static_cast<int>(usable.size()) - 1);
    return {usable[static_cast<std::size_t>(n)]->x, usable[static_cast<std::size_t>(n)]->y};
}

void PlayerRules::respawnPlayer(Fight& ctx, ServerObject& player) {
    ctx.world.respawnPlayer(ctx, player, false);
}

void PlayerRules::playerStart(Fight& ctx, ServerObject& player, float& x, float& y) {
    const auto [px, py] = ctx.world.playerStart(player, ctx.rng);
    x = px;
    y = py;
}

} // namespace qor::server
