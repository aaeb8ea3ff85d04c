#pragma once

// SDL's four main callbacks, each one call into the application. The
// program's entry (qorsdl/main.cpp) hands them to SDL; tests and benchmarks
// call them in process.

#include <SDL3/SDL.h>

namespace qorsdl {

SDL_AppResult appInit(void** appstate, int argc, char** argv);
SDL_AppResult appIterate(void* appstate);
SDL_AppResult appEvent(void* appstate, SDL_Event* event);
void appQuit(void* appstate, SDL_AppResult result);

} // namespace qorsdl
