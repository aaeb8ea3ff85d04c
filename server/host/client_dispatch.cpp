// Every payload a client sends: taken from the transport's event queue, split
// into messages by the message table's lengths and acted on by code. A
// handler's failure costs only the rest of its own payload.

#include "server/host/game_host.h"

#include "server/host/game_rules.h"
#include "server/host/teams.h"

#include "server/creatures/npc_dialogs.h"
#include "server/items/inventory.h"
#include "server/items/trades.h"
#include "server/players/awards.h"
#include "server/players/player_input.h"
#include "server/spells/spell_requests.h"
#include "server/world/creature_control.h"

#include "qor/core/format_error.h"
#include "qor/net/map_vote_message.h"
#include "qor/net/message_table.h"
#include "qor/things/spells.h"

#include <algorithm>
#include <cstring>

namespace qor::server {

namespace {

std::uint16_t u16At(const std::uint8_t* m, std::size_t at) {
    return static_cast<std::uint16_t>(m[at] | m[at + 1] << 8);
}
std::uint32_t u32At(const std::uint8_t* m, std::size_t at) {
    return static_cast<std::uint32_t>(m[at]) | static_cast<std::uint32_t>(m[at + 1]) << 8 |
           static_cast<std::uint32_t>(m[at + 2]) << 16 | static_cast<std::uint32_t>(m[at + 3]) << 24;
}

// Neither observing nor watching another object.
bool isFree(const ServerObject& player) {
    return player.playerData && (player.playerData->stateFlags & 0x3) == 0;
}

// Free, and neither trading nor in a dialog.
bool mayReach(const ServerObject& player) {
    const PlayerData& pd = *player.playerData;
    return isFree(player) && pd.tradeId == 0 && pd.talkingTo == 0;
}

bool mayHandleItems(const ServerObject& player) {
    return mayReach(player) && !player.hasFlag(object_flag::NO_UPDATE);
}

} // namespace

std::u16string utf16FromBytes(const std::uint8_t* bytes, std::size_t length) {
    std::u16string text;
    for (std::size_t i = 0; i + 1 < length; i += 2) {
        const auto u = static_cast<char16_t>(bytes[i] | bytes[i + 1] << 8);
        if (u == 0)
            break;
        text.push_back(u);
    }
    return text;
}

void GameHost::pumpClientEvents() {
    for (auto& e : eventsSpare)
        e.bytes.clear();
    eventsSpare.clear();
    std::vector<qor::net::HostTransport::Event> events = transport.takeEvents();
    for (const auto& e : events) {
        if (e.kind == qor::net::HostTransport::EventKind::Messages) {
            handleClientMessages(e.peer, e.bytes.data(), e.bytes.size());
        } else if (e.kind == qor::net::HostTransport::EventKind::Closed) {
            removeClient(e.peer);
        }
    }
    eventsSpare = std::move(events);
}

void GameHost::handleClientMessages(std::uint8_t peer, const std::uint8_t* bytes, std::size_t length) {
    auto it = clients.find(peer);
    if (it != clients.end())
        it->second.lastHeardFrame = world().frame;
    if (length == 0)
        return;
    if (bytes[0] == qor::net::ClientAccept::kCode) {
        acceptPlayer(peer, bytes, length);
        return;
    }
    if (it == clients.end())
        return;
    // A failing handler loses the rest of its payload, nothing else.
    try {
        std::size_t at = 0;
        while (at < length) {
            const std::uint16_t size =
                qor::net::messageLength(bytes + at, length - at, qor::net::Direction::ClientToServer);
            if (size == 0 || size == 0xFFFF || size > length - at)
                return;
            bool stop = false;
            auto entry = clients.find(peer);
            if (entry == clients.end())
                return;
            handleMessage(entry->second, bytes + at, size, stop);
            if (stop)
                return;
            at += size;
        }
    } catch (const std::exception&) {
    }
}

void GameHost::handleMessage(HostedPlayer& client, const std::uint8_t* m, std::size_t length, bool& stop) {
    World& w = world();
    const std::uint8_t code = m[0];
    const std::uint8_t peer = client.peer;
    ServerObject* player = w.objectById(client.objectId);
    const bool data = player && player->playerData;
    switch (code) {
        case 0x3F: { // MSG_PLAYER_INPUT
            if (!player || !client.inGame || length < 2)
                return;
            try {
                const std::size_t n = std::min<std::size_t>(m[1], length - 2);
                qor::net::decodePlayerInput(m + 2, n, inputScratch);
                queuePlayerInput(*player, inputScratch);
            } catch (const std::exception&) {
            }
            return;
        }
        case 0x72: { // MSG_TRY_DROP
            if (!data || !client.inGame || length < 7)
                return;
            ServerObject* item = w.objectById(u16At(m, 1));
            if (!item || item->holderId != player->id || !mayHandleItems(*player))
                return;
            Fight ctx = fight();
            Items::of(ctx).tryDrop(*player, *item, u16At(m, 3), u16At(m, 5));
            return;
        }
        case 0x73: { // MSG_TRY_GET
            if (!data || !client.inGame || w.inventoryLock || !mayHandleItems(*player) || length < 3)
                return;
            ServerObject* item = w.objectByRef(u16At(m, 1));
            if (!item)
                return;
            std::uint32_t weight = item->weight;
            for (std::uint32_t id : player->inventory)
                if (const ServerObject* o = w.objectById(id))
                    weight += o->weight;
            if (player->carryCapacity >= weight) {
                Fight ctx = fight();
                Items::of(ctx).playerPickUp(*player, *item, true);
            } else if (!player->playerData->quiet) {
                sendUnreliable(peer, informStringMessage("pickup.c:CarryingTooMuch", 0));
            }
            return;
        }
        case 0x74:   // MSG_TRY_USE
        case 0x75:   // MSG_TRY_EQUIP
        case 0x76: { // MSG_TRY_DEQUIP
            if (!data || !client.inGame || !isFree(*player) || length < 3)
                return;
            if (code != 0x76 && w.inventoryLock)
                return;
            ServerObject* item = code == 0x74 ? w.objectByRef(u16At(m, 1)) : w.objectById(u16At(m, 1));
            if (!item || item->holderId != player->id)
                return;
            Fight ctx = fight();
            const Items items = Items::of(ctx);
            if (code == 0x74)
                items.use(*player, *item);
            else if (code == 0x75)
                items.equip(*player, *item);
            else
                items.unequipIfWorn(*player, *item);
            return;
        }
        case 0x78: { // MSG_TRY_CREATURE_COMMAND
            if (!data || !client.inGame || (player->playerData->stateFlags & 1) || length < 4)
                return;
            const std::uint16_t target = u16At(m, 1);
            if (target != 0 && !w.objectByRef(target))
                return;
            Fight ctx = fight();
            clientCreatureOrder(ctx, *player, target, m[3]);
            return;
        }
        case 0x79: { // MSG_TRY_SPELL
            if (!data || !client.inGame || length < 22)
                return;
            const std::array<std::uint32_t, 5> spells{u32At(m, 1), u32At(m, 5), u32At(m, 9), u32At(m, 13),
                                                      u32At(m, 17)};
            Spells::trySpell(w, *player, std::span<const std::uint32_t, 5>(spells), m[21]);
            return;
        }
        case 0x7A: // MSG_TRY_ABILITY
            if (data && client.inGame && length >= 2)
                sim_.startAbility(*player, m[1]);
            return;
        case 0x7B: { // MSG_TRY_COLLIDE: the player touches the target
            if (!data || !client.inGame || !mayReach(*player) || length < 3)
                return;
            ServerObject* target = w.objectByRef(u16At(m, 1));
            if (!target || target->destroyed() || target->deleted || !target->collides)
                return;
            Fight ctx = fight();
            ctx.collide(*target, player);
            return;
        }
        case 0xA5: // MSG_NEW_ALIAS
            if (length >= 10) {
                const std::uint32_t first = u32At(m, 2);
                qor::net::AliasEntry& a = client.aliases[m[1]];
                a.id = static_cast<std::uint16_t>(first);
                a.type = static_cast<std::uint16_t>(first >> 16);
                a.expiry = u32At(m, 6);
            }
            return;
        case 0xAC: // MSG_MOUSE
            if (data && length >= 5) {
                player->playerData->cursorX = u16At(m, 1);
                player->playerData->cursorY = u16At(m, 3);
            }
            return;
        case 0xAD: // MSG_INCOMING_CLIENT
            sendMotd(peer);
            return;
        case 0xC0: // MSG_CLIENT_READY
            clientReady(peer);
            return;
        case 0xBB: // MSG_SERVER_CMD: the type, then the text from offset 5
            if (length >= 5)
                remoteSysopCommand(peer, m[1], utf16FromBytes(m + 5, length - 5));
            return;
        case 0xBC: // MSG_SYSOP_PW: 10 units
            if (length >= 21)
                grantSysop(peer, utf16FromBytes(m + 1, 20));
            return;
        case 0xB6: // MSG_REQUEST_MAP
            startMapDownload(peer);
            return;
        case 0xB7: // MSG_CANCEL_MAP
            cancelMapDownload(peer);
            return;
        case 0xBF: // MSG_RECEIVED_MAP
            mapReceived(peer);
            return;
        case 0xC1: // MSG_REQUEST_SAVE_PLAYER
            if (!requestSavePlayer(client))
                stop = true;
            return;
        case 0xC2: // MSG_XFER_MSG
            if (auto done = xfers_.receive(peer, m, length, w.frame))
                receiveCharacter(*done);
            return;
        case 0xC8: // MSG_SERVER_QUIT_ACK: once per peer that owes one
            if (quitAckOwed[peer]) {
                quitAckOwed[peer] = false;
                if (quitAcksPending > 0)
                    --quitAcksPending;
            }
            return;
        case 0xC9: // MSG_TRADE
            if (data) {
                Fight ctx = fight();
                handleTradeMessage(ctx, *player, m, length);
            }
            return;
        case 0xD0: // MSG_DIALOG; no dialog starts while the inventory is locked
            if (data && !(length >= 2 && m[1] == 1 && w.inventoryLock)) {
                Fight ctx = fight();
                handleDialogRequest(ctx, *player, std::span<const std::uint8_t>(m, length));
            }
            return;
        case 0xE0: { // MSG_REPORT_SECONDARY_WEAPON: a weapon the player may not use is answered
            if (!data || length < 3 || u16At(m, 1) == 0)
                return;
            ServerObject* item = w.objectByRef(u16At(m, 1));
            if (!item)
                return;
            Fight ctx = fight();
            const Items items = Items::of(ctx);
            if (items.classCanUse(*player, *item) && items.strongEnough(*player, *item))
                return;
            const std::uint8_t refused[4] = {0xE0, 0x00, 0x00, 0x01};
            sendToPlayer(peer, refused, false);
            return;
        }
        case 0xE2: { // MSG_INFO_BOOK_DATA: what a book, a guide or a scroll holds
            if (length < 4)
                return;
            const ServerObject* book = w.objectByRef(u16At(m, 1));
            if (!book || book->destroyed() || book->deleted)
                return;
            std::uint8_t value = book->rewardId;
            if (m[3] == 2) {
                // The field guide answers with the creature's place in the guide.
                const std::string_view creature = atomName(book->guideCreature);
                const auto& names = qor::things::guideNames;
                const auto at = std::find(names.begin(), names.end(), creature);
                value = (creature.empty() || at == names.end()) ? 0 : static_cast<std::uint8_t>(at - names.begin() + 1);
            }
            const std::uint16_t code16 = book->networkNumber();
            const std::uint8_t answer[4] = {0xE2, static_cast<std::uint8_t>(code16),
                                            static_cast<std::uint8_t>(code16 >> 8), value};
            sendToPlayer(peer, answer, true);
            return;
        }
        case 0xE3: // MSG_SOCIAL
            if (data && length >= 2)
                w.playerGesture(*player, m[1], w.frame);
            return;
        case 0xEE: // MSG_VOTE
            handleVote(peer, m, length);
            return;
        case 0xF0: // MSG_GAUNTLET: 3 respawn, 27 the answer to a character save
            if (data && length > 1 && m[1] == 3 && player->hasFlag(object_flag::DEAD)) {
                Fight ctx = fight();
                // Continue on the game-over window: the game over has taken
                // its penalty and given the quest's lives back, and the
                // player plays on with them. Without this his game-over
                // frame kept him from every respawn until the next stage.
                // A mode's own quest brings its fallen back by its own rules.
                if ((w.flags & world_flag::Quest) && !w.soloQuestAllowed && player->playerData->gameOverFrame != 0) {
                    player->playerData->gameOverFrame = 0;
                    if (options.logSink)
                        options.logSink("quest: " + client.name + " continues after his game over");
                }
                w.respawnPlayer(ctx, *player, false);
            } else if (player && length > 1 && m[1] == 27 && !saveAnswered(client)) {
                stop = true;
            }
            return;
        case 0xF3: // MSG_ZIRIVO_MAPVOTE
            handleMapVoteMessage(peer, m, length);
            return;
        case 0xA8: // MSG_TEXT_MESSAGE
            onChat(peer, m, length);
            return;
        case 0xD4: // MSG_REQUEST_TIMER_STATUS
            sendToPlayer(peer, timerStatusMessage(w, w.frame), true);
            return;
        case 0xC4: { // MSG_TEAM_MSG: the sender's own unit asks to join or switch
            if (length < 10)
                return;
            ServerObject* unit = w.objectByPlainRef(u16At(m, 6));
            if (!unit || unit->id != client.objectId)
                return;
            const std::uint32_t id = u32At(m, 2);
            Team* team = id <= 255 ? findTeam(w, static_cast<std::uint8_t>(id)) : nullptr;
            Fight ctx = fight();
            if (m[1] == 10 && team) {
                joinTeam(w, team->id, *unit, true, true, ctx.rng, ctx.frame);
            } else if (m[1] == 11) {
                if (!(w.flags & world_flag::ChatMap)) {
                    const auto [x, y] = w.playerStart(*unit, ctx.rng);
                    w.teleportObject(*unit, ctx.frame, x, y);
                }
                if (team)
                    switchTeam(w, *unit, *team, true, ctx.rng, ctx.frame);
            }
            return;
        }
        case 0xF4:
        case 0xF5:
        case 0xF6:
        case 0xF7:
        case 0xF8: {
            auto h = options.modeMessages.find(code);
            if (h != options.modeMessages.end() && h->second && peerHasExtension(peer))
                h->second(*this, peer, std::span<const std::uint8_t>(m, length));
            return;
        }
        default:
            // A code without a handler here is skipped by its length.
            (void)stop;
            return;
    }
}

} // namespace qor::server
