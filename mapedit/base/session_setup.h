#pragma once

// The choices of a live edit session about to be hosted: the map it starts
// from, the name its map is written, hosted and published under, and how the
// session and its game run. The Host dialog fills one; the application's
// command-line start fills one itself; the application hosts from it.

#include "mapedit/commands/new_document.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace qor::mapedit {

struct SessionSetup {
    // The listed map the session starts from, as the list spells it; empty
    // for a new blank map.
    std::string startMap;
    bool newBlankMap = false;
    // How a new blank map is made; an empty title becomes the session map's
    // name when the map is made.
    qor::mapedit::NewMapOptions newMap{
        .title = {}, .flooredArea = 64, .baseFloor = 0, .gameTypes = 4, .playerStart = true, .defaultAmbient = true};
    std::string sessionMapName;
    // 0: only the host edits; 1: others ask and the host approves each.
    std::uint8_t whoMayEdit = 1;
    bool playersCantDie = true;
    bool showLivePlayers = true;
    bool showLiveCreatures = true;
    bool autoPublishObjects = true;
    // The game-mode flag a play-test round runs (0x100 Arena).
    std::int32_t playTestMode = 0x100;
    // Asked of every joining player; empty: none. Kept in the clear, as the
    // game's own join prompt needs it; never logged.
    std::string password;
    // Most players in the session's game, 2 to 32.
    std::int32_t playerLimit = 16;
    // The folder of the mod the session carries; empty: none.
    std::filesystem::path modFolder;
    // Only players on this computer can join (the host answers on the
    // loopback address alone, and lists the session nowhere).
    bool thisComputerOnly = false;
};

} // namespace qor::mapedit
