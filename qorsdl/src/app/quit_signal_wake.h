#pragma once

// SIGINT and SIGTERM end an idle dedicated host's wait at once. SDL turns
// them into SDL_EVENT_QUIT only when the main loop next pumps its events,
// and an idle host's main thread sleeps until the host hands it work: a
// handler after SDL's wakes that sleep, so the quit is seen without delay.

namespace qorsdl {

class LocalHost;

// Chains the wake after the handlers in place (SDL's, so after SDL_Init)
// for both signals; once a run, later calls do nothing.
void installQuitSignalWake();
// The main thread's idle wait for `host`'s work, however long, ended by a
// quit signal too (one that came before the wait ends it at once).
void waitForWorkOrQuit(LocalHost& host);
// Whether a quit signal came since the wake was installed: the quit that SDL
// makes of it is then nobody's answer to a question.
bool quitSignalled();

} // namespace qorsdl
