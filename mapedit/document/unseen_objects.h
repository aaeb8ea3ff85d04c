#pragma once

// Why an object placed on a map never shows in the game, when the game
// rightly leaves it out: a record stored as already in the world or already
// destroyed is not placed when the map loads, and a creature whose type is
// neither COMPLEX, SIMPLE nor IMMOBILE is never sent to the players (they
// draw only immobile things from the map itself). The editor says so when
// such an object is placed and the map check lists it.

#include "qor/things/things_fwd.h"

#include <optional>
#include <string>

namespace qor::mapedit {

struct DocObject;

// The reason, as a sentence after the object's name ("never shows in the
// game: ..."), or none when the game shows the object. Only objects on the
// map are judged; carried ones go with their holder. An unknown type gives
// none (the check reports it on its own).
std::optional<std::string> unseenInGame(const DocObject& object, const things::ThingDb& things);

} // namespace qor::mapedit
