#pragma once

// The live game's award flight: an awarded spell or ability flies from the open
// book into a free slot of the spell bars, the solo game paused meanwhile
// as a book moment of the local host's world; or it is placed at once.

#include <cstdint>

namespace qorsdl {

struct LiveGame;

void startAwardFlight(LiveGame& game, std::uint32_t number, bool ability);
// Once a frame: the flight's 30 Hz steps that are due.
void awardFlightFrame(LiveGame& game);
void stepAwardFlight(LiveGame& game);
void drawAwardFlight(LiveGame& game, int w, int h);
// Lands a running flight at once.
void finishAwardFlight(LiveGame& game);
void landAward(LiveGame& game, std::uint32_t number, bool ability, int set, int slot, int setAfter, float fromX,
               float fromY, float toX, float toY, bool solo);
// Begins (kind 2 a spell, 3 an ability) or ends the local host's book
// moment, and logs "book flight begins|lands: the game paused|running".
void bookMoment(LiveGame& game, bool begin, std::uint32_t kind);

} // namespace qorsdl
