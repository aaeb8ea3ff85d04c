#pragma once

// The map vote of a live game: the map-picture worker and the vote window,
// made once with the game's windows, fed the client's vote each frame; and
// the --map-picture start, which draws one map's picture into a PNG file.

#include "qorsdl/src/app/launch_options.h"

#include <SDL3/SDL.h>

#include <string_view>

namespace qorsdl {

struct LiveGame;
struct Process;

// The worker (pictures of at most 512 pixels a side) over the game folder
// and the map cache; the window needs the font too.
void setUpMapVote(LiveGame& game);
// Once a game frame: the window follows the client's vote and, while the
// interface shows, draws over the game.
void mapVoteFrame(LiveGame& game, int width, int height);
// A press the window takes goes no further; a chosen map is voted for.
bool mapVoteEvent(LiveGame& game, const SDL_Event& event);

// The map vote's chat commands ("?MapVote", and a candidate's number while a
// vote is open) that players of any client say: a host takes them from the
// chat of stock clients only, so ours sends them as vote messages as well.
void mapVoteChatCommand(LiveGame& game, std::string_view line);

// --map-picture: before the window; ends the program (0 with a picture written).
SDL_AppResult mapPictureStart(Process& process, const LaunchOptions& options);

} // namespace qorsdl
