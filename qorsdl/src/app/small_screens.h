#pragma once

// The small screens of a connection drawn over the game: the netstat box.

#include "qorsdl/src/gui/resources.h"

#include <SDL3/SDL.h>

namespace qorsdl {

struct LiveGame;

// The stalled link's windows and the map download's window, each made once
// with the game's windows (a missing "discon.wnd" leaves the icon alone, a
// missing "mapdnld.wnd" the download unseen, each with a log line).
void makeDisconWindow(LiveGame& game, const gui::Resources& resources);
void makeMapDownload(LiveGame& game, const gui::Resources& resources);
// The stalled link's windows of a live session: fed the client's flags,
// drawn over the game; hidden without one.
void drawDiscon(LiveGame& game, int width, int height);
// The map download's window while the client downloads the host's map.
void drawMapDownload(LiveGame& game, int width, int height);
// After a frame drawn while the client waits for the host's map or downloads
// it: the rest of a 60th of a second is spent waiting on the host's
// datagrams (each taken as it comes, so that a download the host paces by
// its acknowledgements goes as fast) until input comes, instead of drawing
// the same window again as fast as the renderer goes.
void restWhileFetchingMap(LiveGame& game);
// The question (and the map download's window) take the input while they show.
bool disconEvent(LiveGame& game, const SDL_Event& e);
// Whether the leaving notice is up (it then stands for the plain text).
bool disconNoticeShown(const LiveGame& game);

// Counts the frame for the netstat box and draws it when it is switched on
// ("ToggleNetstat"); nothing without a live session.
void drawNetstat(LiveGame& game, int width, int height);

} // namespace qorsdl
