// A joining player's acceptance: the peer's MSG_CLIENT_ACCEPT checked
// against the game, its player object made and placed, the new client sent
// everything it needs to start, and the other clients told.

#include "server/host/game_host.h"
#include "server/host/game_numbers.h"
#include "server/host/observers.h"
#include "server/host/quest_exits.h"
#include "server/host/spell_grants.h"

#include "server/world/player_record.h"
#include "server/world/text_messages.h"

#include "qor/core/byte_reader.h"
#include "qor/core/format_error.h"
#include "qor/net/message_codec.h"
#include "qor/strings/text_conversion.h"

#include <algorithm>
#include <cmath>

namespace qor::server {

std::vector<std::uint8_t> newPlayerMessage(const HostedPlayer& c) {
    // The description is the accepted data's first 97 bytes, as the joining
    // client sent them.
    qor::net::NewPlayer m{};
    m.playerId = static_cast<std::uint16_t>(c.objectId);
    std::vector<std::uint8_t> description = c.acceptBytes;
    description.resize(kAcceptDescriptionSize, 0);
    qor::ByteReader r(description.data(), description.size(), "NEW_PLAYER");
    qor::net::codec_detail::get(r, m.playerName);
    m.value53 = r.u32();
    m.value57 = r.u32();
    m.value61 = r.u32();
    m.value65 = r.u32();
    m.playerClass = r.u8();
    m.classHigh = r.u8();
    qor::net::codec_detail::get(r, m.look);
    qor::net::codec_detail::get(r, m.lookMore);
    m.value91 = r.u8();
    qor::net::codec_detail::get(r, m.value92);
    m.profileText = c.accepted.profileText;
    return qor::net::encodeToBytes(m);
}

bool namesEqualIgnoringCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size())
        return false;
    auto lower = [](char16_t u) { return (u >= u'A' && u <= u'Z') ? static_cast<char16_t>(u + 32) : u; };
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

std::int8_t levelForExperience(const World& world, float experience) {
    if (std::isnan(experience))
        experience = 0;
    int level = 10;
    for (int i = 0; i <= 10; ++i)
        if (world.gameNumber("XPTable", static_cast<std::uint64_t>(i)) > experience) {
            level = i - 1;
            break;
        }
    return static_cast<std::int8_t>(std::max(level, 1));
}

std::uint32_t GameHost::playerModeFlagsFor(std::uint8_t peer, const HostedPlayer& player) {
    const std::uint32_t flags = world().flags;
    return options.playerModeFlags ? options.playerModeFlags(*this, peer, player, flags) : flags;
}

void GameHost::refuseJoiner(std::uint8_t peer, const std::string& name, const std::string& why) {
    // Without the line the joiner's game only says the host closed it, and
    // the host's log says nothing at all. It goes out at once: the closing
    // leaves no later frame to carry it.
    const std::string who = name.empty() ? "#" + std::to_string(peer) : name;
    if (options.logSink)
        options.logSink("join refused for " + who + ": " + why);
    tellPlayer(peer, qor::strings::toUtf16("The host refused the join: " + why + "."), true);
    closePeer(peer);
}

void GameHost::acceptPlayer(std::uint8_t peer, const std::uint8_t* bytes, std::size_t length) {
    // A second acceptance from the same peer would make a second player.
    if (clients.count(peer))
        return;
    if (length == 0 || bytes[0] != qor::net::ClientAccept::kCode)
        return;
    qor::net::ClientAccept accepted;
    try {
        qor::ByteReader r(bytes + 1, length - 1, "CLIENT_ACCEPT");
        accepted = qor::net::decode<qor::net::ClientAccept>(r);
    } catch (const qor::FormatError& e) {
        // Undecodable: the peer cannot take part.
        refuseJoiner(peer, "", std::string("the join message could not be read (") + e.what() + ")");
        return;
    }
    World& w = world();

    if (options.solo && options.coopPlayers > 0 && awaitingSoloPlayer && localClientKnown) {
        const auto endpoint = peerEndpoint(peer);
        if (!endpoint || endpoint->address != localClientAddress || endpoint->port != localClientPort) {
            refuseJoiner(peer, "", "this game's own player comes in first");
            return;
        }
    }

    // The player accepted must be the one admitted: bans by name as the
    // transport compares them, the allow list and the refused classes.
    const std::u16string name = qor::net::textOf(accepted.playerName).substr(0, 25);
    for (auto it = banList.begin(); it != banList.end(); ++it) {
        if (!namesEqualIgnoringCase(it->name, name))
            continue;
        if (it->expiry == -1 || static_cast<std::int32_t>(static_cast<std::uint32_t>(it->expiry) - lastFrameMs) > 0) {
            refuseJoiner(peer, qor::strings::toUtf8(name), "this name is banned from this game");
            return;
        }
        banList.erase(it);
        accessChanged();
        break;
    }
    if (access.allowListOnly &&
        std::none_of(access.allowList.begin(), access.allowList.end(), [&](const std::string& allowed) {
            return namesEqualIgnoringCase(qor::strings::toUtf16(allowed), name);
        })) {
        refuseJoiner(peer, qor::strings::toUtf8(name), "this game takes only the players on its list");
        return;
    }
    if (accepted.playerClass < 8 && (access.refusedClasses >> accepted.playerClass & 1)) {
        refuseJoiner(peer, qor::strings::toUtf8(name), "this game doesn't take characters of this class");
        return;
    }

    HostedPlayer c;
    c.peer = peer;
    c.accepted = accepted;
    c.acceptBytes.assign(bytes + 1, bytes + std::min<std::size_t>(length, 98));
    for (char16_t u : name)
        c.name.push_back(u > 0x7F ? '?' : static_cast<char>(u));

    // The kind of character must be the game's: a quest takes quest
    // characters only, any other game none (unless a mode lets a player
    // play a quest of his own).
    const bool questCharacter = (accepted.questFlags & 0x80) != 0;
    // A quest host's rules hold from its start: on the gathering map its
    // quest begins from, a joiner is taken as on the quest itself. The
    // player hosting it begins it with the character he hosts with.
    const auto endpoint = peerEndpoint(peer);
    const bool hostsOwnPlayer =
        localClientKnown && endpoint && endpoint->address == localClientAddress && endpoint->port == localClientPort;
    const bool questHost = options.quest && !w.soloQuestAllowed && !hostsOwnPlayer;
    const bool questGame = (w.flags & world_flag::Quest) != 0 || questHost;
    const bool kindsDiffer =
        questGame ? !questCharacter
                  : questCharacter && (!options.playerModeFlags ||
                                       !(options.playerModeFlags(*this, peer, c, w.flags) & world_flag::Quest));
    if (kindsDiffer) {
        refuseJoiner(peer, c.name,
                     questGame ? "this game is a quest (on " + mapName + "): it takes quest characters only"
                               : "a quest character plays quests only, and this game is no quest");
        return;
    }

    const bool soloLocal = options.solo && awaitingSoloPlayer;
    if (!options.solo) {
        c.slot = static_cast<std::uint8_t>((peer - 1) & 31);
    } else if (soloLocal || options.coopPlayers == 0) {
        c.slot = 31;
    } else {
        c.slot = 31;
        for (std::uint8_t s = 0; s < 31; ++s)
            if (std::none_of(clients.begin(), clients.end(), [&](const auto& e) { return e.second.slot == s; })) {
                c.slot = s;
                break;
            }
    }
    if (accepted.profileLow != 0 && accepted.profileHigh != 0) {
        c.viewHalfWidth = static_cast<float>(accepted.profileLow / 2);
        c.viewHalfHeight = static_cast<float>(accepted.profileHigh / 2);
    }

    const bool female = accepted.classHigh != 0;
    const std::uint32_t idBefore = w.nextObjectId;
    if (reservedIdPending)
        w.nextObjectId = reservedPlayerId;
    ServerObject* unit = w.createObject(sim_.things, female ? "PlayerFemale" : "NewPlayer", 0, 0);
    const bool reserved = reservedIdPending;
    reservedIdPending = false;
    if (!unit) {
        if (reserved)
            w.nextObjectId = std::max(idBefore, w.nextObjectId);
        // The thing database lacks the player's type: nobody can play.
        refuseJoiner(peer, c.name,
                     std::string("this game has no player type ") + (female ? "PlayerFemale" : "NewPlayer"));
        return;
    }
    const std::uint8_t joinedClass = std::min<std::uint8_t>(accepted.playerClass, 2);
    c.joinedClass = joinedClass;
    // A quest that forces a class gives it in place of the one asked for.
    const std::uint8_t playerClass = forcedQuestClass(w).value_or(joinedClass);
    if (playerClass != joinedClass) {
        c.accepted.playerClass = playerClass;
        c.acceptBytes.resize(std::max(c.acceptBytes.size(), kAcceptDescriptionSize), 0);
        c.acceptBytes[kAcceptClassOffset] = playerClass;
    }
    const std::int8_t level = (w.flags & world_flag::Arena) ? 10 : levelForExperience(w, unit->experience);
    resetPlayerRecord(w, *unit, playerClass, w.flags, level);
    c.objectId = unit->id;
    if (PlayerData* pd = unit->playerData.get()) {
        pd->viewHalfWidth = c.viewHalfWidth;
        pd->viewHalfHeight = c.viewHalfHeight;
        pd->slot = c.slot;
        pd->requestedClass = joinedClass;
        pd->playerName = name;
        std::copy_n(accepted.look.begin(), std::min(accepted.look.size(), pd->colours.size()), pd->colours.begin());
        pd->accountName = qor::net::textOf(accepted.profileText);
        // Where the host allows it, a player on a client of this system may
        // use every class's skills, with the maxima of that for his level.
        if (options.systemClientExtras && peerHasExtension(peer)) {
            pd->allClasses = 1;
            w.refreshPlayerNumbers(*unit, false);
        }
    }
    sim_.placeAtStart(*unit, false);
    // A quest joiner comes in beside his party, at the soul gate touched last,
    // with the extra lives a quest starts with: a character file of his own
    // then brings the lives it has left, while a new character keeps these
    // (he would otherwise have none, and his first death end his game).
    if (w.flags & world_flag::Quest) {
        if (PlayerData* pd = unit->playerData.get())
            pd->extraLives = gameInteger(w, "QuestGameStartingExtraLives");
        Fight ctx = fight();
        if (const auto near = soulGateRespawnPoint(ctx, *unit))
            w.seams->map->placeObject(w, *unit, near->first, near->second, w.frame);
    }
    if (PlayerData* pd = unit->playerData.get()) {
        pd->viewX = unit->x;
        pd->viewY = unit->y;
        pd->actionStart = w.frame;
    }

    buildGameSettings(false);
    const std::uint8_t rate[2] = {0xEC, 1};
    c.pendingMessages.push_back({std::vector<std::uint8_t>(rate, rate + 2), true});
    {
        std::vector<std::uint8_t> batch;
        auto append = [&](const std::vector<std::uint8_t>& m) { batch.insert(batch.end(), m.begin(), m.end()); };
        append(qor::net::encodeToBytes(qor::net::FullTimestamp{w.frame}));
        qor::net::JoinData join;
        join.playerId = static_cast<std::uint16_t>(c.objectId);
        join.value3 = accepted.value51;
        append(qor::net::encodeToBytes(join));
        std::optional<std::uint32_t> modeFlags;
        if (options.playerModeFlags)
            modeFlags = options.playerModeFlags(*this, peer, c, w.flags);
        append(qor::net::encodeToBytes(gameSettingsRecord(w.frame, modeFlags)));
        append(qor::net::encodeToBytes(gameSettings2Record()));
        append(newPlayerMessage(c));
        sendReliable(peer, batch);
    }
    qor::net::UseMap use;
    qor::net::setText(use.mapName, mapName, 31);
    use.crc = mapCrcFor(c);
    use.frame = w.frame;
    sendReliable(peer, qor::net::encodeToBytes(use));

    c.joinNumber = ++joinCounter;
    c.lastHeardFrame = w.frame;
    const std::vector<std::uint8_t> announce = newPlayerMessage(c);
    HostedPlayer& entry = clients.emplace(peer, std::move(c)).first->second;
    broadcast(announce, false, 256u + peer);

    if (!isLocalClient(entry))
        sendGuiSettings(peer, 1, guiSettingsBlock());
    awaitingSoloPlayer = false;
    awaitFrontMap(peer);
    const bool notice = options.systemClientNotice && !peerHasExtension(peer) && !isLocalClient(entry);

    // The solo player's outfit takes the ids right after its own; then the
    // world numbers on where it was.
    sim_.giveStartingOutfit(*unit);
    if (reserved)
        w.nextObjectId = std::max(idBefore, w.nextObjectId);
    // The solo player brings his character (before the map entry settles
    // him, so that his carried things count as his).
    if (soloLocal)
        loadSoloCharacter(unit->id);
    // A map entered before the host's own player was there ends now.
    sim_.settleLocalPlayer();
    // A quest joiner watches until his press takes him into the quest; a
    // stock client that cannot play here watches until it is dropped. A
    // quest the host starts for a mode (the solo quest the Tide and Delving
    // run) is no such quest: the mode takes its players in by its own rules.
    // A joiner of any other arena game but a chat map or a co-op team game
    // watches while his client loads the game, out of harm's way, and comes
    // into play when it reports ready.
    const bool quest = (w.flags & world_flag::Quest) != 0;
    const bool watchesFirst = quest && !w.soloQuestAllowed;
    const bool watchesUntilReady = !quest && (w.flags & world_flag::Arena) &&
                                   !(w.flags & (world_flag::Solo | world_flag::CoopTeams | world_flag::ChatMap));
    if (unit->playerData && (watchesFirst || notice)) {
        Fight ctx = fight();
        makeObserver(ctx, *unit, 0, true);
    } else if (unit->playerData && watchesUntilReady) {
        // Untold: he is in play by the time his client could show it.
        Fight ctx = fight();
        makeObserver(ctx, *unit, 1, true, false);
        entry.heldUntilReady = HostedPlayer::HeldUntilReady::Joining;
    }
    if (!options.solo) {
        // A joiner of a quest's first stage that has already begun missed
        // its briefing: he gets his own in place of the fade. Before the
        // stage begins, its briefing reaches everybody.
        const bool stageBegun = sim_.runMapInitialize == 0 && sim_.runMapEntry == 0;
        if (quest && w.questRun.briefings && w.questStage == 1 && stageBegun) {
            sendToPlayer(peer, briefingMessage(w, 14, false), false);
        } else {
            const std::uint8_t fade[3] = {0xE4, 0x01, 0x01};
            sendToPlayer(peer, fade, false);
        }
    }
    if (notice) {
        noticeClients[peer] = NoticeEntry{lastFrameMs, 0, false};
        return;
    }
    if (options.onPlayerJoined && unit->playerData)
        options.onPlayerJoined(*this, peer, *unit);
}

} // namespace qor::server
