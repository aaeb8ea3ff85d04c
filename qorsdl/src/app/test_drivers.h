#pragma once

// The in-game test driver's steps that fabricate what a host would send or
// do what a player does: the fake screens (server messages applied to the
// client's world as if received), the pickup test, the dequip, award and
// cast tests. runGameTests calls them.

#include <cstdint>
#include <vector>

namespace qorsdl {

struct LiveGame;
struct Process;

// The messages of one fake screen, laid out as on the wire: 7 quest keys
// (player's object number given), 8 game over, 1 and 3 the shop with its
// six items, 4 the sell screen (the shopkeeper given), 2 a dialog.
std::vector<std::vector<std::uint8_t>> fakeScreenMessages(Process& process, std::uint32_t kind, std::uint16_t subject);
void fakeScreen(LiveGame& game, std::uint32_t kind);
void pickupTestStep(LiveGame& game);
// The tests that run once at their time t (ms since the test clock).
void dequipTestStep(LiveGame& game, std::uint64_t t);
void awardTestStep(LiveGame& game, std::uint64_t t);
void fakeScreenStep(LiveGame& game, std::uint64_t t);
void castTestStep(LiveGame& game, std::uint64_t t);

} // namespace qorsdl
