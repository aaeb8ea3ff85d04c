#pragma once

#include "qorsdl/src/draw/sprite_cache.h"
#include "qorsdl/src/draw/thing_art.h"

#include "qor/things/thing_db.h"

#include <string>

namespace qorsdl {

// What any map of a session may show besides its own contents, for the
// sprite cache to decode ahead: players' bodies, armour and weapons, carried
// things, spell and ability icons, named images and every other HD image the
// thing database does not name (the interface), each image once, in the
// first group that claims it. Images without an HD version are left out.
// summary, when given, receives the group counts. Exceptions of the inputs
// reach the caller.
PreloadList sessionImages(const qor::things::ThingDb& things, ThingArt& art, SpriteCache& cache, std::string* summary);

} // namespace qorsdl
