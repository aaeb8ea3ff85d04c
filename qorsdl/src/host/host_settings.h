#pragma once

// What a hosted game is made from: the map, the port, the game's name and
// kind, its limits and switches, the mode, and a solo game's character.

#include "server/edit_session/director.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qorsdl {

struct HostSettings {
    // The map's name (found in the data folder's maps) or its path.
    std::string map = "Estate";
    // 0: any free port; a taken port gives the next free one above it.
    std::uint16_t port = 18590;
    std::string serverName = "qorsdl";
    // Where players get this program's client, named in the notice stock
    // clients see in a mode that needs ours; empty names no address.
    std::string webHub;
    // The game-type bits (under 0x17F0).
    std::uint32_t gameFlags = 0x100;
    int maxPlayers = 16;
    // The limits of every team mode, unless the per-mode ones are set.
    std::uint16_t lessonLimit = 0;
    std::uint8_t timeLimit = 0;
    // Teams of the world; the value 4 of the second switch word.
    bool teamPlay = false;
    std::array<std::uint16_t, 5> lessonLimits{};
    bool lessonLimitsSet = false;
    std::array<std::uint8_t, 5> timeLimits{};
    bool timeLimitsSet = false;
    bool sendMotd = false;
    bool mapCycle = true;
    bool itemRespawn = false;
    bool camperAlarm = false;
    // The host's updates a second: 30 a step, at most 4 times that.
    int updateRate = 60;
    std::uint8_t mapVote = 1;
    bool lobbyListed = false;
    // Lines a player's command prints also go to that player.
    bool echoCommandOutput = true;
    std::string sysopPassword;
    bool solo = false;
    bool quest = false;
    // The game mode's id; empty for none.
    std::string mode;
    std::map<std::string, std::string> modeOptions;
    // The map stays even when the mode names another.
    bool keepMap = false;
    // Once a player is in, the mode is asked to begin its run (--begin-run).
    bool beginRun = false;
    // The players the run waits for (the bots the start asks for and this
    // machine's player): a run that begins closes the way in behind it.
    std::int32_t beginRunPlayers = 0;
    // The folder that holds the solo saves; empty: the data folder.
    std::filesystem::path saveFolder;
    // The solo character's name (a plain file name) or his player file.
    std::string character;
    std::filesystem::path characterFile;
    // The save folder a solo game continues ("AUTOSAVE", a slot), empty for
    // a new game; `map` is then the path of that save's copy of its map.
    std::string continueSave;
    bool playersImmortal = false;
    // The world's arithmetic rounds toward zero.
    bool exactMaths = true;
    // The maps folder; empty: the data folder's "maps".
    std::filesystem::path mapsFolder;
    std::vector<std::string> mapList;
    // A quest's maps in order; empty: the quest's own.
    std::vector<std::string> questMaps;
    // The socket answers on 127.0.0.1 only.
    bool loopbackOnly = false;
    std::string joinPassword;
    // An edit session's configuration: the host then runs the session's
    // director beside the game, on the session's own map.
    std::optional<qor::server::EditSessionDirector::Config> editSession;
};

} // namespace qorsdl
