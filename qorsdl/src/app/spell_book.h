#pragma once

// The live game's spell book: made with the game's windows, given the player view,
// the left mouse button and the awards, drawn over the HUD.

#include "qorsdl/src/spells/spell_book.h"

#include <SDL3/SDL.h>

#include <cstdint>

namespace qor::client {
struct AwardEvent;
}

namespace qorsdl {

struct LiveGame;

// The local player as the book and the bars' tooltips see him now.
PlayerView playerView(const LiveGame& game);
// A new book once the HUD exists (replacing the last game's); its sounds
// play at volume 100 and its messages are system messages.
void startBook(LiveGame& game);
// What a release in the book does: drop the entry on the bars, or use it.
BookActions bookActions(LiveGame& game);
// A click on a spell or an ability in the open book: it ends an aim, else
// uses the ability or casts the spell.
void invokeFromBook(LiveGame& game, std::uint32_t number);
void toggleBook(LiveGame& game);
// The book's share of a live game's mouse: left presses and releases, and
// motion that drags it. True when the book took the event.
bool bookMouse(LiveGame& game, const SDL_Event& e, int w, int h);
// One award or loss handed to the book; an award it names goes onto the
// bars at once.
void bookAward(LiveGame& game, const qor::client::AwardEvent& event);
// Once in the game: the command line's --open-book and --all-spell-sets.
void applyBookOptions(LiveGame& game);
void drawBook(LiveGame& game, int w, int h);

} // namespace qorsdl
