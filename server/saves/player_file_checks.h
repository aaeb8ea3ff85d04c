#pragma once

// What a character file alone decides about its own acceptance, run before
// anything of the player is reset: every section the host applies is read
// whole and checked against the game's kind, so that a file refused on its
// own content leaves the player as it was.

#include "qor/player/player_file.h"

#include <cstdint>
#include <string>

namespace qor::things {
class ThingDb;
}

namespace qor::server {

class World;

struct FileRefusal {
    bool refused = false;
    // The Attrib section's character kind does not match the game (a quest
    // character outside a quest game, or the reverse; before version 5 a
    // quest game refuses the file that names no kind).
    bool wrongKind = false;
    std::string reason; // in words, for the player and the log
};

// Reads every host section of `file` and checks it for this world's game
// flags and limits ("MaxExtraLives", "ForceOfNatureStaffLimit"): a class of
// the game, section versions, the sections a game of this kind may carry,
// counts, the class and level rules of quest spellbooks, a finite
// experience that is not negative, known item types, at most 2560 items and
// the carry limits in quest games. Never throws for bad data; the reason of
// a refusal is in words the player can read.
FileRefusal checkPlayerFile(const qor::player::PlayerFile& file, const World& world,
                            const qor::things::ThingDb& things);

} // namespace qor::server
