// Character files between host and client: a client's uploaded character
// applied to its player, a player's character collected for its client,
// and the solo game's save hook. Both directions run under the client's own
// mode flags, which a game mode may set apart from the world's.

#include "server/host/game_host.h"

#include "server/saves/player_apply.h"
#include "server/saves/player_collect.h"
#include "server/saves/player_sections.h"
#include "server/saves/save_games.h"

namespace qor::server {

namespace {

constexpr std::uint8_t kCharacterUpload = 3;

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
    const bool companion = options.solo && options.coopPlayers > 0 && (it->second.slot & 31) != 31;
    bool ok = false, reject = false, swapped = false;
    {
        ModeFlagsScope flags(w, clientModeFlags(peer));
        swapped = flags.swapped();
        Fight ctx = fight();
        try {
            std::uint8_t kindRefused = 0;
            ok = applyPlainFile(ctx, *unit, transfer.data.data(), transfer.data.size(), &kindRefused, companion);
            reject = kindRefused != 0;
        } catch (const std::exception&) {
            // A file that breaks the reader is refused like one it rejects.
            ok = false;
            reject = true;
        }
        flags.restore();
        if (swapped && ok && !reject)
            setLevelFromExperience(w, *unit);
    }
    if (reject) {
        disconnectClient(peer, 1);
        return;
    }
    if (w.flags & world_flag::Quest) {
        if (ok) {
            if (ServerObject* u = w.objectById(it->second.objectId); u && u->playerData)
                u->playerData->loading = 0;
        } else {
            disconnectClient(peer, 4);
        }
    }
    if (options.onCharacterReceived)
        options.onCharacterReceived(*this, peer, ok);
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
    return saveGame(sim_, target, name, player, options.keys);
}

} // namespace qor::server
