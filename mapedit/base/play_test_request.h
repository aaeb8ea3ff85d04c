#pragma once

// What the editor hands the application to start a play-test of the map
// being edited: the written map, where to start and what to host.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

namespace qor::mapedit {

struct PlayTestRequest {
    std::filesystem::path mapPath; // the written ".map" file
    std::filesystem::path folder;  // the play-test folder
    std::uint32_t kind = 0;        // 0 network game, 1 solo, 2 quest
    std::uint32_t mode = 0x100;    // the host's game-mode bits
    std::int32_t playerClass = -1; // 0 Warrior, 1 Wizard, 2 Conjurer, -1 the character's own
    bool playersCanDie = true;
    bool fullWindow = false;
    std::array<float, 2> startPoint{0, 0};
    bool fromPoint = false;
    std::string mod;
    bool modChoosesMap = false;
    std::filesystem::path modFolder;
};

} // namespace qor::mapedit
