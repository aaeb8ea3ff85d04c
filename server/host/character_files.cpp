// Character files between host and client: a client's uploaded character
// applied to its player, a player's character collected for its client,
// and the solo game's save hook. Both directions run under the client's own
// mode flags, which a game mode may set apart from the world's.

#include "server/host/game_host.h"
#include "server/host/observers.h"
#include "server/host/quest_exits.h"
#include "server/host/quest_stages.h"
#include "server/host/spell_grants.h"

#include "server/saves/player_apply.h"
#include "server/saves/player_collect.h"
#include "server/saves/player_sections.h"
#include "server/saves/save_games.h"
#include "server/world/text_messages.h"

#include "qor/player/player_file.h"
#include "qor/strings/text_conversion.h"

#include <algorithm>
#include <exception>
#include <string>

namespace qor::server {

namespace {

constexpr std::uint8_t kCharacterUpload = 3;

// A quest's newcomer in play once his character is in takes part as the
// observers' action key would make him: counted by the stage's exits, saved
// and briefed at each stage's start. Without it he would play on unseen by
// the quest, and the next stage's fade would never lift for him. When the
// quest is full he watches, as that key would leave him. A mode that runs
// its own quest takes its players in by its own rules.
void takePartOnceLoaded(Fight& ctx, ServerObject& unit) {
    constexpr std::uint32_t kObserver = 0x1, kEliminated = 0x20;
    PlayerData& pd = *unit.playerData;
    if (ctx.world.soloQuestAllowed || pd.questState != 0 || (pd.stateFlags & (kObserver | kEliminated)) ||
        pd.joinBlocked)
        return;
    if (!questHasRoom(ctx.world)) {
        queueInformText(ctx.world, unit.id, "GeneralPrint:QuestGameFull");
        makeObserver(ctx, unit, 0, true);
        return;
    }
    pd.questState = 1;
    joinQuest(ctx, unit);
}

// The world's mode flags set to a client's for one operation and put back
// on every path out of it.
class ModeFlagsScope {
public:
    ModeFlagsScope(World& world, std::uint32_t flags) : world_(world), saved_(world.flags) {
        if (flags != saved_) {
            world_.flags = flags;
            swapped_ = true;
        }
    }
    ~ModeFlagsScope() { restore(); }
    ModeFlagsScope(const ModeFlagsScope&) = delete;
    ModeFlagsScope& operator=(const ModeFlagsScope&) = delete;
    void restore() {
        if (swapped_)
            world_.flags = saved_;
    }
    bool swapped() const { return swapped_; }

private:
    World& world_;
    std::uint32_t saved_;
    bool swapped_ = false;
};

} // namespace

GameHost::CharacterApplied GameHost::applyUploadedCharacter(HostedPlayer& client, ServerObject& unit,
                                                            const std::vector<std::uint8_t>& bytes) {
    World& w = world();
    const bool companion = options.solo && options.coopPlayers > 0 && (client.slot & 31) != 31;
    CharacterApplied out;
    ModeFlagsScope flags(w, clientModeFlags(client.peer));
    const bool swapped = flags.swapped();
    Fight ctx = fight();
    try {
        std::uint8_t kindRefused = 0;
        out.ok = applyPlainFile(ctx, unit, bytes.data(), bytes.size(), &kindRefused, companion, &out.why);
        out.reject = kindRefused != 0;
        if (out.reject)
            out.why = (w.flags & world_flag::Quest) ? "this quest takes only characters made for quests"
                                                    : "a quest character plays quests only";
    } catch (const std::exception& e) {
        // A file that breaks the reader is refused like one it rejects.
        out.ok = false;
        out.reject = true;
        out.why = std::string("it is not a character file this host can read (") + e.what() + ")";
    }
    flags.restore();
    if (swapped && out.ok && !out.reject)
        setLevelFromExperience(w, unit);
    // A quest that forces a class gives it to the uploaded character too,
    // and the others hear of the class in the player's description.
    if (out.ok && !out.reject)
        if (const std::optional<std::uint8_t> forced = forcedQuestClass(w)) {
            setPlayerClass(ctx, unit, *forced);
            client.accepted.playerClass = *forced;
            client.acceptBytes.resize(std::max(client.acceptBytes.size(), kAcceptDescriptionSize), 0);
            client.acceptBytes[kAcceptClassOffset] = *forced;
        }
    return out;
}

void GameHost::receiveCharacter(const qor::net::XferChannel::Completed& transfer) {
    if (transfer.kind != kCharacterUpload)
        return;
    const std::uint8_t peer = transfer.peer;
    auto it = clients.find(peer);
    if (it == clients.end())
        return;
    World& w = world();
    ServerObject* unit = w.objectById(it->second.objectId);
    if (!unit || !unit->playerData)
        return;
    if (it->second.characterTaken) {
        refuseLaterCharacter(it->second);
        return;
    }
    it->second.characterTaken = true;
    // A quest host's gathering map is no quest yet: the character waits for
    // the quest's start, which takes it (a quest character would be refused
    // by the chat map's rules).
    if (options.quest && !((w.flags | clientModeFlags(peer)) & world_flag::Quest)) {
        it->second.questCharacter = transfer.data;
        if (options.logSink)
            options.logSink("quest: " + it->second.name + "'s character kept for the quest's start");
        if (options.onCharacterReceived)
            options.onCharacterReceived(*this, peer, true);
        return;
    }
    const CharacterApplied applied = applyUploadedCharacter(it->second, *unit, transfer.data);
    const bool ok = applied.ok;
    if (ok && ((w.flags | clientModeFlags(peer)) & world_flag::Quest))
        it->second.questCharacter = transfer.data;
    if (applied.reject) {
        tellRefusedCharacter(peer, applied.why);
        disconnectClient(peer, 1);
        return;
    }
    if (w.flags & world_flag::Quest) {
        if (ok) {
            if (ServerObject* u = w.objectById(it->second.objectId); u && u->playerData) {
                u->playerData->loading = 0;
                Fight ctx = fight();
                const auto sections = splitPlayerSections(transfer.data.data(), transfer.data.size());
                if (sections && sections->sections.empty())
                    teachNewQuestCharacter(ctx, *u);
                takePartOnceLoaded(ctx, *u);
            }
        } else {
            tellRefusedCharacter(peer, applied.why.empty() ? std::string("it could not be applied") : applied.why);
            disconnectClient(peer, 4);
        }
    }
    if (options.onCharacterReceived)
        options.onCharacterReceived(*this, peer, ok);
}

void GameHost::reapplyQuestCharacters() {
    World& w = world();
    for (auto& [peer, client] : clients) {
        // The player hosting it brings the character he hosts with: his
        // own client uploads none.
        if (client.questCharacter.empty() && isLocalClient(client) && !options.characterFile.empty()) {
            try {
                std::vector<std::uint8_t> bytes = qor::player::readPlayerFileBytes(options.characterFile);
                qor::player::decipherPlayerBytes(bytes, options.keys);
                client.questCharacter = std::move(bytes);
            } catch (const std::exception& e) {
                if (options.logSink)
                    options.logSink("quest: the character " + options.characterFile.string() +
                                    " could not be read: " + e.what());
            }
        }
        if (client.questCharacter.empty())
            continue;
        ServerObject* unit = w.objectById(client.objectId);
        if (!unit || !unit->playerData)
            continue;
        const CharacterApplied applied = applyUploadedCharacter(client, *unit, client.questCharacter);
        if (options.logSink)
            options.logSink(applied.ok
                                ? "quest: " + client.name + " begins it with his own character"
                                : "quest: " + client.name + " begins it anew, his character not taken: " + applied.why);
    }
}

void GameHost::refuseLaterCharacter(const HostedPlayer& client) {
    // Taken again, a file sent after a game over would give back what its
    // penalty took, and one sent mid-game the lives spent since the join.
    if (options.logSink)
        options.logSink("character from " + client.name +
                        " not taken: his character came in at his join, and a later one changes nothing");
    tellPlayer(client.peer,
               u"The host keeps your character as it is in this game: a character sent after your join "
               u"changes nothing.");
}

void GameHost::tellRefusedCharacter(std::uint8_t peer, const std::string& why) {
    // The player is told why before he is dropped: without it his game only
    // stops answering. The line goes out at once, as the drop leaves no
    // later frame to carry it.
    const auto it = clients.find(peer);
    const std::string name = it != clients.end() ? it->second.name : "#" + std::to_string(peer);
    if (options.logSink)
        options.logSink("character refused for " + name + ": " + why);
    tellPlayer(peer, qor::strings::toUtf16("The host refused your character: " + why + "."), true);
}

std::optional<std::vector<std::uint8_t>> GameHost::buildSaveData(Fight& ctx, ServerObject& unit, std::uint16_t who) {
    World& w = world();
    const std::uint32_t flags = who >= 256 ? clientModeFlags(static_cast<std::uint8_t>(who & 255)) : w.flags;
    ModeFlagsScope scope(w, flags);
    const bool quest = scope.swapped() && (flags & world_flag::Quest);
    const std::optional<qor::player::PlayerFile> file =
        quest ? collectQuestPlayerFile(ctx, unit) : collectPlayerFile(ctx, unit);
    if (!file)
        return std::nullopt;
    return encodePlayerSections(*file);
}

bool GameHost::saveGameHook(const std::string& name, ServerObject* player) {
    SaveTarget target;
    target.gameFolder = options.saveFolder;
    target.playerFileHook = options.onSaved;
    const bool saved = saveGame(sim_, target, name, player, options.keys);
    if (options.logSink)
        options.logSink(saved ? "solo: saved " + name + " on " + world().mapName
                              : "solo: the save " + name + " could not be written");
    return saved;
}

void GameHost::loadSoloCharacter(std::uint32_t objectId) {
    World& w = world();
    ServerObject* unit = w.objectById(objectId);
    if (!unit || !unit->playerData || options.characterFile.empty())
        return;
    auto log = [this](const std::string& line) {
        if (options.logSink)
            options.logSink(line);
    };
    const std::string path = options.characterFile.string();
    std::vector<std::uint8_t> bytes;
    try {
        bytes = qor::player::readPlayerFileBytes(options.characterFile);
    } catch (const std::exception& e) {
        log("solo: the character " + path + " could not be read: " + e.what());
        return;
    }
    bool applied = false;
    {
        Fight ctx = fight();
        try {
            applied = applyEncipheredFile(ctx, *unit, bytes.data(), bytes.size(), nullptr, false, options.keys);
        } catch (const std::exception&) {
            applied = false;
        }
    }
    if (!applied) {
        // A file the world refused may have left the player reset and bare.
        if (ServerObject* player = w.objectById(objectId))
            sim_.giveStartingOutfit(*player);
        log("solo: the character " + path + " could not be applied; the starting outfit stays");
        return;
    }
    if (ServerObject* loaded = w.objectById(objectId))
        restoreClientPart(sim_, *loaded, options.characterFile);
    const ServerObject* player = w.objectById(objectId);
    log("solo: the character " + path + " loaded, " + std::to_string(player ? player->inventory.size() : 0) +
        " items carried");
}

} // namespace qor::server
