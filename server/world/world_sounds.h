#pragma once

// The sounds of the host's world: the per-sound settings, what one client
// hears of a frame's sounds, and the names of the sounds of spells,
// abilities and spell gestures. Recording lives on World (world.h).

#include "qor/audio/sound_settings.h"

#include <cstdint>
#include <string_view>

namespace qor::things {
class ThingDb;
}

namespace qor::server {

class ServerObject;

using qor::audio::buildSoundTable;
using qor::audio::SoundSetting;
using qor::audio::SoundSettingTable;

// One client as the sound choice sees it, filled by the game host.
struct SoundListener {
    std::uint32_t id = 0; // the client's player unit
    std::uint8_t team = 0;
    float x = 0, y = 0; // the centre of the client's view
    std::uint8_t regionTag = 0;
    float panExtent = 0; // distance from the centre at which a sound is fully to one side
    std::uint8_t chantHeld = 0;
};

// The sound of a spell gesture (0 up-left ... 8 down-right on a 3 x 3 grid;
// 4, the centre, and indexes above 8 have none).
std::uint32_t phonemeSound(const ServerObject& player, std::uint32_t index);

// The cast (0), on (1) or off (2) sound name of a spell or of a warrior
// ability (1 to 5); empty when out of range or not found.
std::string_view spellSound(const qor::things::ThingDb& things, std::uint32_t spell, std::uint32_t which);
std::string_view abilitySound(const qor::things::ThingDb& things, std::uint32_t ability, std::uint32_t which);

} // namespace qor::server
