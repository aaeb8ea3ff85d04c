#include "client/headless_client.h"
#include "client/message_bytes.h"

#include "qor/core/files.h"
#include "qor/net/map_vote_message.h"

#include <algorithm>

namespace qor::client {

void HeadlessClient::onChat(const std::uint8_t* m, std::size_t n) {
    const MessageBytes b{m, n};
    const std::uint16_t sender = b.u16(1);
    const std::uint8_t flags = b.u8(3);
    std::string text;
    if (flags & 0x0A) {
        text = b.text8(11, n);
        if (flags & 0x08)
            text = "[" + text + "]";
    } else {
        text = b.text16(11, n > 11 ? (n - 11) / 2 : 0);
    }
    std::string name;
    if (auto it = playerNames.find(sender); it != playerNames.end())
        name = it->second;
    else if (auto p = world.players.find(sender); p != world.players.end())
        name = p->second.name;
    else if (!(flags & 0x18))
        name = "Someone";
    if (flags & 0x10) {
        lastHostLine = text;
        lastHostLineAt = now;
    }
    note(ClientEvent::Chat, std::move(text), sender, std::move(name));
    events.back().chatFlags = flags;
    events.back().team = (flags & 0x09) == 0x01;
}

void HeadlessClient::onInform(const std::uint8_t* m, std::size_t n) {
    const MessageBytes b{m, n};
    const std::uint8_t sub = b.u8(1);
    const std::int32_t v = n >= 6 ? b.i32(2) : 0;
    const std::int32_t c = n >= 10 ? b.i32(6) : 0;
    const auto name = [&](std::int32_t id) { return playerName(static_cast<std::uint16_t>(id)); };
    std::string text;
    switch (sub) {
        case 3:
            text = name(v) + " timed out";
            break;
        case 4:
            text = name(v) + " returned their flag";
            break;
        case 5:
            text = name(v) + " captured team " + std::to_string(c) + "'s flag";
            break;
        case 6:
            text = name(v) + " picked up team " + std::to_string(c) + "'s flag";
            break;
        case 7:
            text = name(v) + " dropped team " + std::to_string(c) + "'s flag";
            break;
        case 8:
            text = "team " + std::to_string(v) + "'s flag is back at base";
            break;
        case 9:
            text = name(v) + " scored for team " + std::to_string(c);
            break;
        case 10:
            text = name(v) + " picked up the crown";
            break;
        case 11:
            text = name(v) + " dropped the crown";
            break;
        case 12:
            text = v != 0 ? "observer mode (press jump to join)" : "observer mode";
            break;
        case 14: {
            const std::uint16_t killer = b.u16(2), victim = b.u16(6);
            text = killer != 0 ? playerName(killer) + " killed " + playerName(victim) : playerName(victim) + " died";
            ClientEvent kill;
            kill.kind = ClientEvent::Kill;
            kill.text = text;
            kill.id = victim;
            kill.killer = killer;
            kill.killerExtra = b.u16(4);
            if (n >= 11) {
                kill.damageKind = b.u16(8);
                kill.damageType = b.u8(10);
            }
            pushEvent(std::move(kill));
            break;
        }
        case 15:
            text = "[" + b.text8(3, n) + "]";
            break;
        case 16:
            text = "wrong team";
            break;
        case 18:
            text = name(v) + " left the game";
            break;
        default:
            return;
    }
    note(ClientEvent::Notice, std::move(text));
    events.back().informType = sub;
}

void HeadlessClient::onTransfer(const std::uint8_t* m, std::size_t n) {
    const MessageBytes b{m, n};
    const std::uint8_t sub = b.u8(1);
    switch (sub) {
        case 0: {
            qor::ByteReader r(m, n, "MSG_XFER_MSG");
            if (r.u8() != 0xC2)
                r.fail("wrong opcode");
            if (r.u8() != 0)
                r.fail("wrong sub-op");
            r.u8();
            r.u8();
            const std::uint32_t size = r.u32();
            const std::string name = fixedText(r.take(128).data(), 128);
            const std::uint8_t remote = r.u8();
            r.take(3);
            r.expectEnd();
            if (size == 0 || incoming.size() >= kMaxIncomingTransfers)
                return;
            // A transfer is at most what the host's channel sends, and the
            // open ones together stay within a bound.
            if (size > kMaxTransferSize)
                return;
            std::uint64_t open = size;
            for (const auto& [id, t] : incoming)
                open += t.size;
            if (open > kMaxTransferBytes)
                return;
            std::uint8_t local = 0;
            while (incoming.contains(local))
                ++local;
            // A sender numbers its chunks from 1 (one that starts at 0 is
            // taken as well, below).
            incoming[local] = {remote, name, size, {}, 1};
            sendReliable({0xC2, 1, local, remote});
            return;
        }
        case 2: {
            const std::uint8_t id = b.u8(2);
            const std::uint16_t chunk = b.u16(4);
            sendReliable(
                {0xC2, 3, id, b.u8(3), static_cast<std::uint8_t>(chunk), static_cast<std::uint8_t>(chunk >> 8)});
            auto it = incoming.find(id);
            if (it == incoming.end())
                return;
            IncomingTransfer& t = it->second;
            const std::uint8_t* data = n > 8 ? m + 8 : nullptr;
            const std::size_t size = n > 8 ? n - 8 : 0;
            bool take = false;
            if (chunk == 0 && t.data.empty()) {
                t.nextChunk = 0;
                take = true;
            } else {
                take = chunk == t.nextChunk;
            }
            if (!take)
                return;
            // Bytes past the announced size are not kept.
            const std::size_t room = t.size - t.data.size();
            if (data)
                t.data.insert(t.data.end(), data, data + std::min(size, room));
            ++t.nextChunk;
            if (t.data.size() < t.size)
                return;
            sendReliable({0xC2, 4, id});
            if (qor::namesMatchIgnoringCase(t.name, "MOTD")) {
                std::string text(t.data.begin(), std::find(t.data.begin(), t.data.end(), 0));
                note(ClientEvent::Motd, std::move(text));
            } else {
                note(ClientEvent::Log, "received a " + t.name + " transfer of " + std::to_string(t.size) + " bytes");
            }
            if (qor::namesMatchIgnoringCase(t.name, "SAVEDATA")) {
                std::vector<std::uint8_t> copy(t.data.begin(), t.data.begin() + t.size);
                incoming.erase(it);
                if (onSaveData)
                    onSaveData(copy);
                if (world.gameFlags & 0x1000) {
                    if (saveRequested)
                        leave();
                    else
                        sendReliable({0xF0, 0x1B});
                }
            } else {
                incoming.erase(it);
            }
            return;
        }
        case 5:
            incoming.erase(b.u8(2));
            return;
        case 1:
        case 3:
        case 4:
        case 6:
            if (xfer)
                xfer->receive(0, m, n, hostFrame);
            return;
        default:
            return;
    }
}

void HeadlessClient::onMapVote(const std::uint8_t* m, std::size_t n) {
    const auto message = qor::net::readMapVoteMessage(m, n);
    if (!message)
        return;
    const auto p = message->payload;
    const std::size_t len = p.size();
    const auto candidate = [&](std::uint8_t index, std::int32_t& value, bool& known) {
        if (index == 255 || index >= mapVote.maps.size()) {
            value = 0;
            known = false;
        } else {
            value = index;
            known = true;
        }
    };
    switch (message->kind) {
        case 0:
            if (len >= 4) {
                const std::uint32_t changes = mapVote.changes;
                const bool offered = mapVote.offered;
                mapVote = MapVoteState{};
                mapVote.changes = changes;
                mapVote.offered = offered;
                mapVote.open = true;
                mapVote.rule = p[0];
                mapVote.endTime = (p[1] | (p[2] << 8)) * 1000u + now;
                const std::size_t count = p[3];
                std::size_t at = 4;
                while (mapVote.maps.size() < count && at < len) {
                    const std::size_t l = p[at++];
                    const std::size_t take = std::min(l, len - at);
                    mapVote.maps.emplace_back(reinterpret_cast<const char*>(p.data() + at), take);
                    at += take;
                }
                mapVote.counts.assign(mapVote.maps.size(), 0);
            }
            break;
        case 1:
            if (len >= 1 && len >= static_cast<std::size_t>(p[0]) + 3) {
                const std::size_t k = p[0];
                // One count per candidate: missing ones are 0, extra ones dropped.
                mapVote.counts.assign(mapVote.maps.size(), 0);
                for (std::size_t i = 0; i < k && i < mapVote.counts.size(); ++i)
                    mapVote.counts[i] = p[1 + i];
                mapVote.playerCount = p[k + 1];
                candidate(p[k + 2], mapVote.myVote, mapVote.myVoteKnown);
            }
            break;
        case 2:
            if (len >= 2) {
                mapVote.open = false;
                candidate(p[1], mapVote.winner, mapVote.winnerKnown);
            }
            break;
        case 3:
            if (len >= 1)
                mapVote.offered = p[0] != 0;
            return;
        default:
            break;
    }
    ++mapVote.changes;
}

} // namespace qor::client
