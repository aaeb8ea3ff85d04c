#pragma once

// A cinematics object over an empty thing database, a clock that advances
// it one 30 Hz tick at a time, and a software renderer over a white surface.

#include "qorsdl/src/cinematics/cinematics.h"

#include "qor/strings/string_table.h"
#include "qor/things/thing_db.h"

#include <SDL3/SDL.h>

#include <cstdint>
#include <memory>

namespace qorsdl::test {

struct CinematicsFixture {
    qor::things::ThingDb things;
    std::unique_ptr<Cinematics> cinematics;
    std::uint64_t tickNumber = 100;
    int height = 768;
    int playerClass = 0;
    // Where the window files are read from; the font to measure with.
    std::filesystem::path gameFolder;
    Font* font = nullptr;
    const qor::strings::StringTable* strings = nullptr;
    std::function<void(std::uint32_t)> playSound;

    explicit CinematicsFixture(Cinematics::Callbacks callbacks = {}) { make(std::move(callbacks)); }
    void make(Cinematics::Callbacks callbacks) {
        gui::Resources resources;
        resources.things = &things;
        resources.font = font;
        resources.strings = strings;
        resources.playSound = playSound;
        cinematics.reset();
        cinematics = std::make_unique<Cinematics>(resources, gameFolder, nullptr, std::move(callbacks));
        // The first update only starts the count.
        cinematics->update(msOf(tickNumber), true, height, playerClass);
    }
    Cinematics& operator*() { return *cinematics; }
    Cinematics* operator->() { return cinematics.get(); }

    // The first millisecond of a tick.
    static std::uint64_t msOf(std::uint64_t tick) { return (tick * 1000 + 29) / 30; }
    void ticks(int n, bool worldVisible = true) {
        for (int i = 0; i < n; ++i)
            cinematics->update(msOf(++tickNumber), worldVisible, height, playerClass);
    }
};

// A software renderer over a white RGBA surface.
struct WhiteCanvas {
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;

    WhiteCanvas(int w, int h) {
        surface = SDL_CreateSurface(w, h, SDL_PIXELFORMAT_RGBA32);
        renderer = SDL_CreateSoftwareRenderer(surface);
        clear();
    }
    ~WhiteCanvas() {
        SDL_DestroyRenderer(renderer);
        SDL_DestroySurface(surface);
    }
    WhiteCanvas(const WhiteCanvas&) = delete;
    WhiteCanvas& operator=(const WhiteCanvas&) = delete;
    void clear() {
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer, 255, 255, 255, 255);
        SDL_RenderClear(renderer);
        SDL_RenderPresent(renderer);
    }
    // The red channel of a pixel.
    int red(int x, int y) {
        SDL_FlushRenderer(renderer);
        Uint8 r = 0, g = 0, b = 0, a = 0;
        SDL_ReadSurfacePixel(surface, x, y, &r, &g, &b, &a);
        return r;
    }
};

} // namespace qorsdl::test
