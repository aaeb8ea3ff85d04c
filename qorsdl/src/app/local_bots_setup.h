#pragma once

#include "qorsdl/src/hosting/bot_setup.h"

#include <array>
#include <string>
#include <vector>

namespace qorsdl {

struct LiveGame;

// The application's own bots for the game it hosts: how many of each class
// (warrior, wizard, conjurer) and how hard. Without a hosted game, or with
// no bot wanted and no squad yet, only the counts and the range are stored.
void setLocalBots(LiveGame& game, const std::array<int, 3>& counts, int easiest, int hardest);
// Once a game frame: the squad's report lines, and no squad once the hosted
// game is gone.
void pollLocalBots(LiveGame& game);
// What the bots page of the server options shows.
BotsPanelState botsPanelState(LiveGame& game);
// The player names of the program's own bots, for the lobby record.
std::vector<std::string> localBotNames(LiveGame& game);

} // namespace qorsdl
