#include "server/maps/play_test_placement.h"

#include "qor/core/ascii_case.h"
#include "server/motion/free_spot.h"
#include "server/world/simulation.h"

#include <cmath>

namespace qor::server {

using namespace object_flag;

namespace {

constexpr std::uint32_t holdFrames = 90;
constexpr float moveLimit = 46;
constexpr float startReach = 60;
constexpr int searchRings = 12;

void putAt(Simulation& sim, ServerObject& player, float x, float y, std::uint32_t frame) {
    sim.seams().map->teleport(*sim.world, player, x, y, frame);
    if (player.playerData) {
        player.playerData->viewX = x;
        player.playerData->viewY = y;
    }
}

} // namespace

bool PlayTestPlacement::step(PlayTestHost& host) {
    if (!qor::equalsIgnoringCase(mapName, host.currentMapName()))
        return placed != 0;
    Simulation& sim = host.simulation();
    World& w = *sim.world;
    const std::uint32_t frame = sim.stepDivider.frame;

    if (!placed) {
        const auto clients = host.clientPlayers();
        ServerObject* player = nullptr;
        bool anyPlayer = false;
        for (const auto& c : clients) {
            if (c.objectId == 0)
                continue;
            anyPlayer = true;
            if (c.local || clients.size() == 1)
                if (ServerObject* o = w.objectById(c.objectId))
                    player = o;
        }
        if (!player && (w.flags & 0x200800) && anyPlayer)
            player = w.localPlayer();
        if (!player || (player->flags & (DEAD | DESTROYED)))
            return false;
        const bool observing = player->playerData && player->playerData->observing;
        if (observing) {
            if (w.flags & world_flag::Quest)
                return false;
            Fight ctx = sim.fight(frame);
            sim.seams().team->assignSmallestTeam(ctx, *player);
            sim.seams().team->backIntoPlay(ctx, *player);
            player->playerData->watchedId = 0;
        }
        // A player already standing in the map counts as a place where
        // players are, so the spot prefers cells he can walk to.
        std::vector<std::pair<float, float>> near;
        if (!observing)
            near.emplace_back(player->x, player->y);
        const FreeSpot spot = findFreeSpot(w, searchRings, near, x, y);
        const float sx = spot.found ? spot.x : player->x;
        const float sy = spot.found ? spot.y : player->y;
        putAt(sim, *player, sx, sy, frame);
        placed = 1;
        placedX = sx;
        placedY = sy;
        placedFrame = frame;
        objectId = player->id;
        lastX = player->x;
        lastY = player->y;
        return false;
    }

    ServerObject* player = w.objectById(objectId);
    if (!player || (player->flags & DESTROYED) || frame - placedFrame > holdFrames || (player->flags & DEAD))
        return true;
    const float dx = player->x - lastX, dy = player->y - lastY;
    if (std::sqrt(dx * dx + dy * dy) > moveLimit)
        for (const auto& named : host.namedMapObjects())
            if (named.name == "PlayerStart" && std::fabs(named.x - player->x) < startReach &&
                std::fabs(named.y - player->y) < startReach) {
                ++resets;
                putAt(sim, *player, placedX, placedY, frame);
                break;
            }
    lastX = player->x;
    lastY = player->y;
    return false;
}

} // namespace qor::server
