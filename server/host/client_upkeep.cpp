// The host's work for its clients in every full world frame: silent clients
// timed out, the world's messages of the frame delivered, and each client
// served: those in the game get their frame, sounds and status reports,
// those still joining a timestamp and what may reach them.

#include "server/host/game_host.h"

#include "server/world/world_sounds.h"

#include "qor/core/byte_writer.h"
#include "qor/net/message_codec.h"

#include <cstring>

namespace qor::server {

namespace {

// A client as the sound choice hears it: at its view, as wide as it, in the
// area of its own unit, or, while it watches or observes, in the area of
// what it watches (a player's own, anything else's by where it stands).
SoundListener soundListenerOf(World& w, const HostedPlayer& client, const ServerObject& player) {
    const PlayerData& pd = *player.playerData;
    SoundListener listener;
    listener.id = player.id;
    listener.team = player.team;
    listener.x = pd.viewX;
    listener.y = pd.viewY;
    listener.regionTag = pd.regionTag;
    listener.panExtent = client.viewHalfWidth;
    listener.chantHeld = pd.chantHeld;
    if ((pd.stateFlags & 0x3) && pd.watchedId != 0)
        if (const ServerObject* watched = w.objectById(pd.watchedId)) {
            if (watched->playerData) {
                listener.regionTag = watched->playerData->regionTag;
            } else {
                const std::uint32_t area =
                    w.polygonAt(static_cast<std::int32_t>(watched->x), static_cast<std::int32_t>(watched->y), 0, false);
                listener.regionTag = area == 0 ? 0 : w.polygons[area - 1].minimapGroup;
            }
        }
    return listener;
}

} // namespace

void GameHost::updateClients() {
    World& w = world();
    const std::uint32_t frame = w.frame;

    // 1. Silent clients. One without a player record times out as well, so
    // that its slot is not held for good.
    std::vector<std::uint8_t> silent;
    for (const auto& [peer, c] : clients) {
        const ServerObject* unit = w.objectById(c.objectId);
        const bool ready = unit && unit->playerData && (unit->playerData->stateFlags & 0x10);
        const std::uint32_t limit = ready ? kSilentReady : kSilentJoining;
        if (frame - c.lastHeardFrame > limit)
            silent.push_back(peer);
    }
    for (std::uint8_t peer : silent) {
        auto it = clients.find(peer);
        if (it == clients.end())
            continue;
        std::vector<std::uint8_t> inform{0xA9, 0x03};
        for (int i = 0; i < 4; ++i)
            inform.push_back(static_cast<std::uint8_t>(it->second.objectId >> (8 * i)));
        for (const auto& [other, c] : clients)
            if (std::find(silent.begin(), silent.end(), other) == silent.end())
                sendUnreliable(other, inform);
        const std::uint8_t timeout = 0xC6;
        sendReliableAt(peer, std::span<const std::uint8_t>(&timeout, 1), lastFrameMs);
        disconnectClient(peer, 3);
    }

    // 2. A change of the game flags reaches everybody.
    const std::uint32_t flags = w.flags & 0x7FFF0;
    if (!lastGameFlagsValid || flags != lastGameFlags) {
        if (lastGameFlagsValid)
            sendGameSettings(false);
        lastGameFlags = flags;
        lastGameFlagsValid = true;
    }

    // 3. The world's queues of the frame.
    // Swapped with the host's spares, so that both sides keep their capacity.
    std::vector<OutgoingMessage>& messages = messagesTaken_;
    messages.clear();
    std::swap(messages, w.clientMessages);
    std::vector<WallMessage>& slotMessages = slotMessagesTaken_;
    slotMessages.clear();
    std::swap(slotMessages, w.wallMessages);

    // 4. Objects the last sweep removed.
    for (const World::Removal& r : w.removals) {
        if (!r.object)
            continue;
        const std::uint32_t id = r.object->id;
        for (auto& [peer, c] : clients)
            if (c.knownObjects.erase(id)) {
                std::vector<std::uint8_t>& m = scratch_.message;
                m = {0x31};
                qor::appendU16(m, id);
                sendToPlayer(peer, m, true);
            }
        healthTold_.erase(id);
    }
    // Fixed objects gone: every client in the game draws them from its map.
    // Those still joining are told when they are ready.
    for (const std::uint16_t wire : w.goneStaticsToTell)
        for (auto& [peer, c] : clients)
            if (c.inGame) {
                const std::uint8_t gone[3] = {0x31, static_cast<std::uint8_t>(wire),
                                              static_cast<std::uint8_t>(wire >> 8)};
                sendReliable(peer, gone);
            }
    w.goneStaticsToTell.clear();

    // 5. Reliable world messages for clients still joining.
    for (auto& [peer, c] : clients) {
        if (c.inGame)
            continue;
        for (const OutgoingMessage& m : messages) {
            if (!m.reliable || !(m.target == c.objectId || (m.target == 0 && c.welcomed)))
                continue;
            std::optional<std::vector<std::uint8_t>> replaced;
            if (options.rewriteMessage)
                replaced = options.rewriteMessage(*this, peer, m.bytes);
            queuePending(c, replaced ? *replaced : m.bytes, false);
        }
    }

    // 6. Messages for a set of client slots.
    for (const WallMessage& m : slotMessages)
        for (auto& [peer, c] : clients)
            if (m.clients & (1u << (c.slot & 31)))
                sendToPlayer(peer, m.bytes, true);

    // 7. View resets: everything in view is sent anew, moving objects as new.
    if (!w.viewResets.empty()) {
        std::vector<std::uint32_t> resets;
        std::swap(resets, w.viewResets);
        for (std::uint32_t playerId : resets)
            for (auto& [peer, c] : clients)
                if (c.objectId == playerId)
                    resetView(c);
    }

    // 9. Each client.
    std::vector<std::uint8_t>& peers = peersScratch_;
    peers.clear();
    for (const auto& [peer, c] : clients)
        peers.push_back(peer);
    // The sounds of every client in the game are chosen at once, before any
    // client is served, in the order they are served: nothing the loop does
    // before a client's sounds changes what they are chosen from (the
    // frame's events, the polygons and the ray's turn, the makers' tags, the
    // clients' views, teams, tags and widths, which clients are in the game
    // with a player unit), so each client hears what the choice at its own
    // turn gave it. The host's hooks could change any of that: with one
    // set, each client's sounds are chosen at its turn. (A watcher's area,
    // found by where what it watches stands, turns the polygon test's ray
    // as well: the turn decides only for a point on a polygon's edge.)
    FrameScratch& s = scratch_;
    const bool soundsAtOnce = !options.rewriteMessage && !options.onObjectShown;
    s.listeners.clear();
    s.heardBy.clear();
    if (soundsAtOnce) {
        const auto since = sim_.profiling ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point{};
        for (std::uint8_t peer : peers) {
            auto it = clients.find(peer);
            const ServerObject* unit = it == clients.end() ? nullptr : w.objectById(it->second.objectId);
            if (!unit || !unit->playerData || !it->second.inGame) {
                s.heardBy.push_back(-1);
                continue;
            }
            s.heardBy.push_back(static_cast<std::int32_t>(s.listeners.size()));
            s.listeners.push_back(soundListenerOf(w, it->second, *unit));
        }
        if (s.heard.size() < s.listeners.size())
            s.heard.resize(s.listeners.size());
        w.soundsForListeners(s.listeners, s.heard);
        if (sim_.profiling)
            addPhaseTime(25, since);
    }
    for (std::size_t served = 0; served < peers.size(); ++served) {
        const std::uint8_t peer = peers[served];
        auto it = clients.find(peer);
        if (it == clients.end())
            continue;
        HostedPlayer& c = it->second;
        setPeerHold(peer, false);
        if (c.inGame) {
            flushClientMessages(c);
            for (const OutgoingMessage& m : messages) {
                if (m.target != 0 && m.target != c.objectId)
                    continue;
                if (m.reliable) {
                    std::optional<std::vector<std::uint8_t>> replaced;
                    if (options.rewriteMessage)
                        replaced = options.rewriteMessage(*this, peer, m.bytes);
                    sendReliable(peer, replaced ? *replaced : m.bytes);
                } else {
                    sendUnreliable(peer, m.bytes);
                }
            }
            const auto since =
                sim_.profiling ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point{};
            sendClientFrame(c);
            if (sim_.profiling)
                addPhaseTime(24, since);
            ServerObject* unit = w.objectById(c.objectId);
            if (unit && unit->playerData) {
                if (soundsAtOnce && s.heardBy[served] >= 0) {
                    const std::vector<std::uint8_t>& heard = s.heard[static_cast<std::size_t>(s.heardBy[served])];
                    if (!heard.empty())
                        sendUnreliable(c.peer, heard);
                } else {
                    const auto audioSince =
                        sim_.profiling ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point{};
                    sendPlayerAudio(c, *unit);
                    if (sim_.profiling)
                        addPhaseTime(25, audioSince);
                }
                sendPlayerStatus(c, *unit);
            }
        } else {
            for (const OutgoingMessage& m : messages)
                if (!m.reliable && (m.target == 0 || m.target == c.objectId))
                    sendUnreliable(peer, m.bytes);
            const std::uint8_t stamp[3] = {0x27, static_cast<std::uint8_t>(frame),
                                           static_cast<std::uint8_t>(frame >> 8)};
            sendUnreliable(peer, stamp);
            flushPeer(peer);
        }
    }
    w.soundEvents.clear();
    messages.clear();
    slotMessages.clear();
}

std::vector<std::uint8_t> memberHealthMessage(const ServerObject& player) {
    std::vector<std::uint8_t> m{0xC4, 0x0C};
    qor::appendU16(m, player.id);
    m.push_back(player.maxHealth == 0 ? 0 : static_cast<std::uint8_t>(player.health * 100u / player.maxHealth));
    return m;
}

void GameHost::sendQuestMarks(std::uint8_t peer, std::uint8_t slot) {
    World& w = world();
    // Told per client slot: the extra lives, then the silver and gold keys.
    for (ServerObject* p : w.playersHeld()) {
        if (p->destroyed() || !p->playerData)
            continue;
        PlayerData& pd = *p->playerData;
        std::uint8_t keys = 0;
        for (std::uint32_t id : p->inventory)
            if (const ServerObject* item = w.objectById(id)) {
                const std::uint16_t type = atomId(item->typeAtom);
                keys |= type == atom::SilverKey ? 1 : type == atom::GoldKey ? 2 : 0;
            }
        const std::uint8_t values[3] = {static_cast<std::uint8_t>(pd.extraLives), static_cast<std::uint8_t>(keys & 1),
                                        static_cast<std::uint8_t>(keys >> 1)};
        const std::uint8_t subCodes[3] = {0x04, 22, 23};
        for (int i = 0; i < 3; ++i) {
            std::uint8_t& told = pd.perClient[static_cast<std::size_t>(32 * i + slot)];
            if (told == values[i])
                continue;
            const std::uint8_t m[5] = {0xF0, subCodes[i], values[i], static_cast<std::uint8_t>(p->id),
                                       static_cast<std::uint8_t>(p->id >> 8)};
            sendReliable(peer, m);
            told = values[i];
        }
    }
}

void GameHost::resetView(HostedPlayer& client) {
    using namespace object_class;
    const std::uint32_t bit = 1u << (client.slot & 31);
    for (auto& [id, o] : world().objects) {
        o.resendMask = static_cast<std::int32_t>(static_cast<std::uint32_t>(o.resendMask) | bit);
        if (o.destroyed() || o.hasClass(CLIENT_PERSIST | IMMOBILE | PLAYER | MONSTER))
            continue;
        o.knownTo &= ~bit;
        client.knownObjects.erase(o.id);
    }
}

void GameHost::sendPlayerAudio(HostedPlayer& client, ServerObject& player) {
    World& w = world();
    scratch_.audio.clear();
    w.soundsForListener(soundListenerOf(w, client, player), scratch_.audio);
    if (!scratch_.audio.empty())
        sendUnreliable(client.peer, scratch_.audio);
}

void GameHost::sendPlayerStatus(HostedPlayer& client, ServerObject& player) {
    PlayerData& pd = *player.playerData;
    ReportedStatus& told = reportedStatus[player.id];
    std::vector<std::uint8_t>& m = scratch_.message;
    const std::uint8_t peer = client.peer;
    if (pd.staminaChanged) {
        pd.staminaChanged = 0;
        const std::uint8_t stamina[2] = {0x47, pd.stamina};
        sendReliable(peer, stamina);
    }
    if (!told.valid || told.armour != pd.armorValue || pd.armorValue != pd.armorValue) {
        m = {0x49};
        std::uint32_t bits;
        std::memcpy(&bits, &pd.armorValue, 4);
        for (int i = 0; i < 4; ++i)
            m.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
        sendReliable(peer, m);
        told.armour = pd.armorValue;
    }
    if (told.itemEnchantment != pd.itemEnchantment) {
        const std::uint8_t enchantment[2] = {0x5B, pd.itemEnchantment};
        sendReliable(peer, enchantment);
        told.itemEnchantment = pd.itemEnchantment;
    }
    if (!told.valid || told.gold != pd.gold) {
        m = {0x4A};
        for (int i = 0; i < 4; ++i)
            m.push_back(static_cast<std::uint8_t>(pd.gold >> (8 * i)));
        sendReliable(peer, m);
        told.gold = pd.gold;
    }
    told.valid = true;
    const bool quest = (world().flags & world_flag::Quest) != 0;
    if (quest) {
        const auto since = sim_.profiling ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point{};
        sendQuestMarks(peer, pd.slot & 31);
        if (sim_.profiling)
            addPhaseTime(26, since);
    }
    if (pd.reportedHealth < 0) {
        m = {0xDD};
        qor::appendU16(m, player.id);
        qor::appendU16(m, player.health);
        qor::appendU16(m, player.maxHealth);
        sendReliable(peer, m);
        pd.reportedHealth = player.health;
    } else if (pd.reportedHealth != player.health) {
        m = {0x43};
        qor::appendU16(m, player.health);
        sendReliable(peer, m);
        pd.reportedHealth = player.health;
        if (quest)
            broadcast(memberHealthMessage(player), true, 256u + peer);
    }
    if (pd.maxMana != 0) {
        if (pd.reportedMana < 0) {
            m = {0xDE};
            qor::appendU16(m, player.id);
            qor::appendU16(m, pd.mana);
            qor::appendU16(m, pd.maxMana);
            sendReliable(peer, m);
            pd.reportedMana = pd.mana;
        } else if (pd.reportedMana != pd.mana) {
            m = {0x45};
            qor::appendU16(m, player.id);
            qor::appendU16(m, pd.mana);
            sendReliable(peer, m);
            pd.reportedMana = pd.mana;
        }
    }
    if (pd.statsChanged) {
        pd.statsChanged = 0;
        qor::net::ReportStats stats;
        stats.id = static_cast<std::uint16_t>(player.id);
        stats.stat1 = player.maxHealth;
        stats.stat2 = pd.maxMana;
        stats.stat3 = player.carryCapacity;
        stats.stat4 = static_cast<std::uint16_t>(pd.strength);
        stats.stat5 = static_cast<std::uint16_t>(pd.speedStat);
        stats.stat6 = static_cast<std::uint8_t>(pd.level);
        sendReliable(peer, qor::net::encodeToBytes(stats));
    }
}

} // namespace qor::server
