#pragma once

// One game mode as the program knows it: its description for the menus and
// the command line, and the factories of its server and client parts. The
// registry owns every entry; the parts an entry makes belong to their users.

#include "modes/registry/mode_records.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qor::things {
class ThingDb;
}
namespace qor::client {
class HeadlessClient;
}
namespace qor::modes {

class ServerMode;
class ClientMode;

// One setting of a mode, as the host menu and the command line offer it.
struct ModeOption {
    enum Kind : std::uint8_t { Choice = 0, Toggle = 1, Number = 2, Text = 3 };

    std::string key;
    std::string label;
    std::uint8_t kind = Toggle;
    std::vector<std::string> choices;
    std::int32_t min = 0;
    std::int32_t max = 0;
    // A choice's index, 0 or 1 for a toggle, or the number.
    std::int32_t defaultValue = 0;
    std::string switchName;
    // The host menu offers it (never a text option, whatever this says).
    bool inHostMenu = true;

    // Whether the host menu lists the option under its mode.
    bool shownInHostMenu() const { return inHostMenu && kind != Text; }
};

// The description part of a mode: what a mod's mode.json gives and what the
// menus show.
struct ModeInfo {
    std::string id;
    std::string name;
    std::string description;
    std::int32_t order = 0;
    std::int32_t minPlayers = 1;
    std::int32_t maxPlayers = 16;
    bool stockClients = false;
    bool generatedLevels = false;
    std::vector<ModeOption> options;
    // The game-message codes of the mode's own messages (0xF4, 0xF5, 0xF7).
    std::vector<std::uint8_t> opcodes;
    // Whether a map name is one of the mode's (its generated maps); may be empty.
    std::function<bool(std::string_view)> ownsMapName;
    std::string mapPrefix;
    std::string switchName;
    // Left out of the main menu's mode list.
    bool unlisted = false;
    // Copied into the mode's row of the mode lists (a mod's entry sets it).
    bool listFlag = false;
};

// What a server factory is given when the local host sets up the game.
struct ServerContext {
    const qor::things::ThingDb* things = nullptr;
    std::filesystem::path gameFolder;
    std::filesystem::path mapsFolder;
    std::uint32_t seed = 0;
    std::map<std::string, std::string> options;
    // The number the names of the mode's generated maps carry.
    std::uint32_t slot = 0;
    std::function<void(std::string_view)> log;
    // The host's own lines about the mode (that it was stopped, and why):
    // apart from the room and the queue the mode's lines take, so a mode
    // that filled them still has its end told. Empty: they go to `log`.
    std::function<void(std::string_view)> hostLog;
    std::shared_ptr<ModeRecords> records;
    // The folder of the mods' stores; empty when the host keeps none.
    std::filesystem::path storeFolder;
    // Where players get this program's own client, named in the notice a
    // stock client sees; empty leaves the address out.
    std::string webHub;

    // The value of exactly that key, or none.
    std::optional<std::string_view> optionValue(std::string_view key) const {
        const auto it = options.find(std::string(key));
        if (it == options.end())
            return std::nullopt;
        return std::string_view(it->second);
    }
    // With a slot above 0 the level map is prefix + slot and the lobby map
    // prefix + "L" + slot; otherwise both stay.
    void mapNames(std::string_view prefix, std::string& level, std::string& lobby) const {
        if (slot == 0)
            return;
        level = std::string(prefix) + std::to_string(slot);
        lobby = std::string(prefix) + "L" + std::to_string(slot);
    }
};

struct ModeEntry : ModeInfo {
    std::function<std::unique_ptr<ServerMode>(const ServerContext&)> makeServer;
    std::function<std::unique_ptr<ClientMode>(qor::client::HeadlessClient&)> makeClient;
    // Make the client part with the protocol client rather than on first use.
    bool clientAtStart = true;
    // Removes the mode's generated maps from a folder; how many went.
    std::function<unsigned(const std::filesystem::path&)> removeGeneratedMaps;
    std::function<void()> atQuit;
    std::function<std::shared_ptr<ModeRecords>(const std::filesystem::path&)> openRecords;
    // The names of the mode's maps in a folder.
    std::function<std::vector<std::string>(const std::filesystem::path&)> listMaps;

    ModeEntry() = default;
    ModeEntry(const ModeEntry&) = default;
    ModeEntry& operator=(const ModeEntry&) = default;
    // A move leaves the source empty: texts, lists and functions.
    ModeEntry(ModeEntry&& other) noexcept { *this = std::move(other); }
    ModeEntry& operator=(ModeEntry&& other) noexcept;
};

} // namespace qor::modes
