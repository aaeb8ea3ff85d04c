// qorcore: SDL owns the loop; each of its callbacks is one call into the
// application.
#define SDL_MAIN_USE_CALLBACKS 1
#include <SDL3/SDL.h>
#include <SDL3/SDL_main.h>

#include "qorsdl/src/app/callbacks.h"

SDL_AppResult SDL_AppInit(void** appstate, int argc, char** argv) {
    return qorsdl::appInit(appstate, argc, argv);
}

SDL_AppResult SDL_AppIterate(void* appstate) {
    return qorsdl::appIterate(appstate);
}

SDL_AppResult SDL_AppEvent(void* appstate, SDL_Event* event) {
    return qorsdl::appEvent(appstate, event);
}

void SDL_AppQuit(void* appstate, SDL_AppResult result) {
    qorsdl::appQuit(appstate, result);
}
