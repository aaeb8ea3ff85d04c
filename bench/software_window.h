#pragma once

// An offscreen SDL window drawn by the software renderer, for the benchmarks
// of frames drawn through Dear ImGui. `renderer` is null, with SDL's reason
// in `error`, where none can be made; SDL is shut down with the window.

#include <SDL3/SDL.h>

#include <string>

namespace qor::bench {

struct SoftwareWindow {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::string error;

    SoftwareWindow(int width, int height, SDL_WindowFlags flags = 0) {
        SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "offscreen");
        if (!SDL_Init(SDL_INIT_VIDEO)) {
            error = SDL_GetError();
            return;
        }
        window = SDL_CreateWindow("bench", width, height, flags);
        renderer = window ? SDL_CreateRenderer(window, "software") : nullptr;
        if (!renderer)
            error = SDL_GetError();
    }
    ~SoftwareWindow() {
        if (renderer)
            SDL_DestroyRenderer(renderer);
        if (window)
            SDL_DestroyWindow(window);
        SDL_Quit();
    }
    SoftwareWindow(const SoftwareWindow&) = delete;
    SoftwareWindow& operator=(const SoftwareWindow&) = delete;
};

} // namespace qor::bench
