#pragma once

#include "qorsdl/src/app/menus.h"

#include "qor/player/identity_sections.h"

#include <string>

namespace qorsdl {

struct LiveGame;
struct Process;

// The new character's file header, before the save code stamps it.
qor::player::FileInfo soloFileInfo(const Menus::SoloStart& start);

// The music record of a new character: the music player's current track and
// its stack of saved tracks (empty without a music player).
qor::player::Music soloMusicRecord(Process& process);

// The map's file name without its last extension.
std::string mapStem(const std::string& map);

// Writes a fresh character file into the WORKING save folder and makes it the
// character in play (the character-file path and information). Returns
// whether it did: a character that cannot be written leaves the previous one
// in play, and the solo start must stop.
bool startSoloCharacter(LiveGame& game, const Menus::SoloStart& start, const std::string& map);

} // namespace qorsdl
