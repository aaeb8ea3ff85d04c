#pragma once

namespace qorsdl {

struct LiveGame;

// Opens the HD image pack and gives it to the sprite cache (on), or takes it
// away (off): the one path of the options window, the console and the
// settings file. Nothing happens when the wish is what the cache has already
// or no pack file is known. Answers whether a pack is attached afterwards.
bool applyHdImages(LiveGame& game, bool on);

} // namespace qorsdl
