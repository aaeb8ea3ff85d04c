// The host's work between world steps: the player class upkeep of quests
// that force a class, and the positions clients of this system are sent
// after every movement sub-step so that they can draw the in-between frames.

#include "server/host/game_host.h"
#include "server/host/spell_grants.h"

#include "qor/core/byte_writer.h"

#include <algorithm>

namespace qor::server {

namespace {

constexpr std::uint8_t kSubstepCode = 0xF2;
constexpr std::uint8_t kMaxEntries = 100;
constexpr std::size_t kHeaderSize = 6;

// Takes part in the sub-step movement, is loose and whole, and moved.
bool movedThisStep(const ServerObject& o) {
    if (o.subStepMotion == 0 || o.destroyed() || o.holderId != 0)
        return false;
    return o.vx != 0 || o.vy != 0 || o.x != o.frameStartX || o.y != o.frameStartY;
}

} // namespace

void GameHost::playerClassUpkeep() {
    // A forced class belongs to the quest's stages; until a quest forces
    // one there is no class to give or to give back.
    if (!options.forceClass)
        return;
    World& w = world();
    const bool forced = forcedQuestClass(w).has_value();
    for (auto& [peer, client] : clients) {
        ServerObject* unit = w.objectById(client.objectId);
        if (!unit || !unit->playerData)
            continue;
        PlayerData& pd = *unit->playerData;
        // No class is forced now: each player gets the class it joined with back.
        if (!forced && client.joinedClass <= 2 && client.joinedClass != pd.characterClass) {
            Fight f = fight();
            setPlayerClass(f, *unit, client.joinedClass);
        }
        // Every client is told the player's class anew once it changed: a
        // new request, or a class given that clients were not told of.
        if (client.acceptBytes.size() < kAcceptDescriptionSize)
            client.acceptBytes.resize(kAcceptDescriptionSize, 0);
        std::uint8_t& told = client.acceptBytes[kAcceptClassOffset];
        if (pd.requestedClass != client.accepted.playerClass || told != pd.characterClass) {
            client.accepted.playerClass = pd.requestedClass;
            told = pd.characterClass;
            const std::vector<std::uint8_t> message = newPlayerMessage(client);
            sendReliable(peer, message);
            for (const auto& [other, c] : clients)
                if (other != peer && c.welcomed)
                    sendReliable(other, message);
        }
    }
}

void GameHost::sendSubsteps() {
    const World& w = world();
    std::vector<std::uint8_t>& message = scratch_.substep;
    const std::uint8_t index = static_cast<std::uint8_t>(sim_.stepPhase);
    const std::uint8_t steps = static_cast<std::uint8_t>(std::clamp<std::uint32_t>(sim_.stepsThisFrame, 1, 4));
    for (auto& entry : clients) {
        const std::uint8_t peer = entry.first;
        HostedPlayer& client = entry.second;
        if (!client.inGame || !peerHasExtension(peer))
            continue;
        message.assign({kSubstepCode, index, steps, 0});
        qor::appendU16(message, static_cast<std::uint16_t>(w.frame));
        bool sentOne = false;
        const auto add = [&](std::uint32_t id) {
            const ServerObject* o = w.objectById(id);
            if (!o || !movedThisStep(*o))
                return;
            qor::appendU16(message, static_cast<std::uint16_t>(id));
            qor::appendU16(message, static_cast<std::uint16_t>(static_cast<std::int32_t>(o->x)));
            qor::appendU16(message, static_cast<std::uint16_t>(static_cast<std::int32_t>(o->y)));
            if (++message[3] < kMaxEntries)
                return;
            sendUnreliable(peer, message);
            flushPeer(peer);
            message.resize(kHeaderSize);
            message[3] = 0;
            sentOne = true;
        };
        const std::uint32_t own = client.objectId;
        add(own);
        client.knownObjects.forEach([&](std::uint32_t id) {
            if (id != own)
                add(id);
        });
        if (message[3] != 0 || !sentOne) {
            sendUnreliable(peer, message);
            flushPeer(peer);
        }
    }
}

} // namespace qor::server
