#pragma once

// The mode a map plays, chosen when it loads from the map's game types and
// the mode the host asks for, with the objects that mode needs checked and
// prepared. When they are missing the mode stays as it was.

#include "server/world/fight.h"

#include <cstdint>

namespace qor::server {

// `mapFlags`: the map's game types (0x1 solo, 0x2 quest, 0x4 arena, 0x8
// capture the flag, 0x10 King of the Realm, 0x20 elimination, 0x40 flag
// ball, 0x80000000 chat); `requested`: the mode bits the host asks for.
void setUpMode(Fight& fight, std::uint32_t mapFlags, std::uint32_t requested);

} // namespace qor::server
