#pragma once

// The small screens of a connection drawn over the game: the netstat box.

#include <SDL3/SDL.h>

namespace qorsdl {

class App;

// The stalled link's windows of a live session: made with the session's
// first frame, fed the client's flags, drawn over the game; gone with it.
void drawDiscon(App& app, int width, int height);
// The map download's window while the client downloads the host's map.
void drawMapDownload(App& app, int width, int height);
// The question (and the map download's window) take the input while they show.
bool disconEvent(App& app, const SDL_Event& e);
// Whether the leaving notice is up (it then stands for the plain text).
bool disconNoticeShown(const App& app);

// Counts the frame for the netstat box and draws it when it is switched on
// ("ToggleNetstat"); nothing without a live session.
void drawNetstat(App& app, int width, int height);

} // namespace qorsdl
