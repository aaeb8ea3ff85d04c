#include "server/saves/save_games.h"

#include "server/saves/player_apply.h"
#include "server/saves/player_collect.h"
#include "server/saves/player_file_checks.h"
#include "server/saves/player_sections.h"
#include "server/saves/save_location.h"
#include "server/world/host_client.h"
#include "server/world/map_names.h"
#include "server/world/simulation.h"
#include "server/world/text_messages.h"

#include "qor/core/files.h"
#include "qor/crypto/cipher.h"
#include "qor/map/map_writer.h"
#include "qor/player/game_data_section.h"
#include "qor/player/player_file.h"
#include "qor/player/save_folder_operations.h"

#include <exception>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

namespace qor::server {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view working = "WORKING";

void broadcast(World& w, std::string_view key) {
    w.textToAll(lookupText(w, key).text, 0);
}

// Through the one replacing writer, so a kill leaves the old file or the new
// one, never a torn one; an append is the old content and the new bytes
// written as a whole.
bool writeWhole(const fs::path& path, const std::vector<std::uint8_t>& bytes, std::ios::openmode mode) {
    try {
        if (mode & std::ios::app) {
            std::vector<std::uint8_t> whole = qor::readFile(path, qor::player::maxPlayerFileBytes);
            whole.insert(whole.end(), bytes.begin(), bytes.end());
            qor::writeFile(path, whole.data(), whole.size());
        } else {
            qor::writeFile(path, bytes.data(), bytes.size());
        }
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

// The file a slot holds, split, with the map name its GameData names, when
// it reads and the file alone does not refuse it in this world.
std::optional<std::string> loadableMapName(const World& w, const qor::things::ThingDb& things,
                                           const std::vector<std::uint8_t>& enciphered, const StockKeys& keys) {
    if (enciphered.empty() || enciphered.size() % 8 != 0)
        return std::nullopt;
    try {
        std::vector<std::uint8_t> plain = enciphered;
        qor::player::decipherPlayerBytes(plain, keys);
        const auto file = splitPlayerSections(plain.data(), plain.size());
        if (!file || checkPlayerFile(*file, w, things).refused)
            return std::nullopt;
        const auto* section = file->find(qor::player::gameDataSection);
        if (!section)
            return std::nullopt;
        return qor::player::readGameData(section->data.data(), section->data.size()).mapName();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

struct TransitionScope {
    World& w;
    explicit TransitionScope(World& world) : w(world) { w.flags |= world_flag::InHostWork; }
    ~TransitionScope() { w.flags &= ~world_flag::InHostWork; }
    TransitionScope(const TransitionScope&) = delete;
    TransitionScope& operator=(const TransitionScope&) = delete;
};

bool loadProper(Simulation& sim, const fs::path& saveRoot, std::string_view name, const StockKeys& keys) {
    World& w = *sim.world;
    if (name.empty() || !qor::isPlainFileName(name))
        return false;
    // The slot's character file is read, split and checked first: a slot
    // that cannot be loaded leaves the working save and the world alone.
    const fs::path source = saveRoot / "Save" / std::string(name) / "Player.plr";
    std::error_code ec;
    if (!fs::is_regular_file(qor::resolveIgnoringCase(source), ec)) {
        if (name == working)
            broadcast(w, "SaveGame.c:AutoSaveNotFound");
        return false;
    }
    std::vector<std::uint8_t> bytes;
    try {
        bytes = qor::player::readPlayerFileBytes(source);
    } catch (const std::exception&) {
        return false;
    }
    const std::optional<std::string> mapName = loadableMapName(w, sim.things, bytes, keys);
    if (!mapName || !qor::isPlainFileName(*mapName))
        return false;
    if (name != working && !qor::player::copySaveFolder(saveRoot, name, working))
        return false;
    // The migrants and the player's Pixies come back with the saved map.
    for (auto& [id, o] : w.objects)
        if (!o.destroyed() && !o.deleted && (w.migrates(o).value_or(false) || w.isPlayersPixie(o)))
            w.deleteObject(o);
    w.nextScriptId = readNextExtent(bytes.data(), bytes.size(), (w.flags & world_flag::Solo) != 0, keys);
    w.restoring = 1;
    w.restoreMarked = 1;
    ServerObject* player = w.localPlayer();
    if (!player)
        return false;
    Fight fight = sim.fight(sim.stepDivider.frame);
    if (!applyEncipheredFile(fight, *player, bytes.data(), bytes.size(), nullptr, false, keys))
        return false;
    const auto& field = player->playerData->fileMapName;
    const std::string applied(reinterpret_cast<const char*>(field.data()),
                              std::find(field.begin(), field.end(), 0) - field.begin());
    if (!qor::isPlainFileName(applied))
        return false;
    w.restoredName = (saveRoot / "Save" / std::string(working) / applied / (applied + ".map")).string();
    w.nextMapName = applied;
    if (HostClient* client = sim.effectiveHostClient()) {
        client->playMapIntro(false);
        if (!restoreClientPart(sim, *player, saveRoot / "Save" / std::string(working) / "Player.plr"))
            return false;
        client->gameLoaded();
    }
    w.queueMessage({0xCA, 0xAD, 0xDE}, 0, 0);
    broadcast(w, "SaveGame.c:GameLoaded");
    return true;
}

} // namespace

bool saveGame(Simulation& sim, const SaveTarget& target, std::string_view name, ServerObject* at,
              const StockKeys& keys) {
    World& w = *sim.world;
    if (HostClient* client = sim.effectiveHostClient())
        client->beforeSave();
    ServerObject* player = w.localPlayer();
    if (!player || name.empty() || (player->flags & object_flag::DEAD))
        return false;
    // Both names become folder and file names.
    // The map is kept under its name without ".map", where the working
    // copy is looked for.
    const std::string mapName(mapStem(w.mapName));
    if (!qor::isPlainFileName(name) || !qor::isPlainFileName(mapName))
        return false;
    const fs::path save = target.gameFolder / "Save";
    const fs::path work = save / std::string(working);
    const fs::path mapFolder = work / mapName;
    if (!qor::player::ensureFolder(save) || !qor::player::ensureFolder(work) || !qor::player::ensureFolder(mapFolder))
        return false;
    if (!placeSaveLocation(sim, at))
        return false;
    bool written = true;
    try {
        qor::map::writeMapFile(mapFolder / (mapName + ".map"), buildSavedMap(sim), sim.things, keys);
    } catch (const std::exception&) {
        written = false;
    }
    removeSaveLocation(sim);
    if (!written)
        return false;
    player = w.localPlayer();
    if (!player)
        return false;
    Fight fight = sim.fight(sim.stepDivider.frame);
    const std::vector<std::uint8_t> bytes = encipheredPlayerFile(fight, *player, keys);
    if (bytes.empty())
        return false;
    const fs::path playerFile = work / "Player.plr";
    if (!writeWhole(playerFile, bytes, std::ios::trunc))
        return false;
    bool handled = false;
    if (target.playerFileHook) {
        if (!target.playerFileHook(playerFile))
            return false;
        handled = true;
    } else if (HostClient* client = sim.effectiveHostClient()) {
        const ClientSaveInfo info{w.chapter, static_cast<std::uint8_t>(player->playerData->level),
                                  player->playerData->creatureCommand, mapName};
        const ClientSaveResult result = client->saveFrontEnd(playerFile, info);
        if (result.handled && !result.success)
            return false;
        handled = result.handled;
    }
    if (!handled) {
        std::vector<std::uint8_t> end(8, 0);
        try {
            qor::player::encipherPlayerBytes(end, keys);
        } catch (const std::exception&) {
            return false;
        }
        if (!writeWhole(playerFile, end, std::ios::app))
            return false;
    }
    if (name == working) {
        w.pendingEvent.startFrame = w.pendingEvent.delay = 0;
        return true;
    }
    broadcast(w, "Savegame.c:AutoSaveComplete");
    if (!qor::player::copySaveFolder(target.gameFolder, working, name))
        return false;
    w.pendingEvent.startFrame = w.pendingEvent.delay = 0;
    return true;
}

bool loadGame(Simulation& sim, const fs::path& saveRoot, std::string_view name, const StockKeys& keys) {
    World& w = *sim.world;
    w.skipAutosave = 1;
    bool loaded = false;
    {
        TransitionScope transition(w);
        loaded = loadProper(sim, saveRoot, name, keys);
    }
    w.lastSaveFrame = sim.stepDivider.frame;
    return loaded;
}

bool restoreClientPart(Simulation& sim, ServerObject& player, const fs::path& playerFile) {
    HostClient* client = sim.effectiveHostClient();
    if (!client)
        return true;
    World& w = *sim.world;
    std::optional<std::uint8_t> command;
    const bool ok = client->loadFrontEnd(playerFile, command);
    if (command && (w.flags & world_flag::Solo) && player.playerData) {
        player.playerData->creatureCommand = *command;
        w.queueMessage({0xED, *command}, 1, player.id);
    }
    return ok;
}

} // namespace qor::server
