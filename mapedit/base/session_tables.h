#pragma once

// The small tables a live edit session shows in several places: the members'
// colours (the Session panel, the request popup, the markers of other
// editors, the pencil badges, the lock outlines) and the play-test round's
// modes (the Session panel and the Host dialog).

#include <array>
#include <cstdint>

namespace qor::mapedit {

// A member's colour by member id modulo 6, opaque, packed as Dear ImGui packs
// a colour (red in the low byte, alpha in the high one).
std::uint32_t memberColour(std::uint32_t memberId);

struct PlayTestMode {
    const char* name;
    // The game-mode flag a play-test round is started with.
    std::uint32_t flag;
};

const std::array<PlayTestMode, 5>& playTestModes();

} // namespace qor::mapedit
