// Feeds arbitrary pair streams to the player units' input queues, as hostile
// clients could, between world steps: nothing may crash, and stamina, health
// and mana stay in their ranges.

#include "server/players/fuzz/player_input_driver.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const qor::things::ThingDb things = qor::server::fuzzing::playerInputThings();
    if (!qor::server::fuzzing::runPlayerInput(things, data, size).inRange)
        std::abort();
    return 0;
}
