#pragma once

// A plain copy of what one squad member is doing, for the front end's
// panels: nothing in it points back into the squad.

#include "bot/world_view.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qor::bot {

struct BotStatus {
    std::string name;
    std::uint8_t playerClass = 0;
    std::string state;
    std::uint32_t health = 0; // health low 16 bits, maximum high 16 bits
    std::string target;
    std::uint32_t lessons = 0;
    std::uint32_t deaths = 0;
    float position[2] = {0, 0};
    std::uint32_t team = 0;
    std::string order;
    std::string goal;
    bool carrier = false;
    std::vector<FlagSpot> seenFlags;
    std::string stance;
    std::string spell;
    std::string spells;
};

// "" for no order, then "guard", "attack", "follow", "hunt", "escort".
const char* orderName(std::uint8_t order);

} // namespace qor::bot
