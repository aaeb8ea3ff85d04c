#pragma once

// A software renderer over an RGBA surface, with the drawn pixels read back.

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qorsdl::test {

class SoftwareTarget {
public:
    SoftwareTarget(int width, int height) {
        surface = SDL_CreateSurface(width, height, SDL_PIXELFORMAT_RGBA32);
        if (surface)
            renderer = SDL_CreateSoftwareRenderer(surface);
        clear();
    }
    ~SoftwareTarget() {
        if (renderer)
            SDL_DestroyRenderer(renderer);
        if (surface)
            SDL_DestroySurface(surface);
    }
    SoftwareTarget(const SoftwareTarget&) = delete;
    SoftwareTarget& operator=(const SoftwareTarget&) = delete;

    void clear() {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 0);
        SDL_RenderClear(renderer);
    }
    // RGBA of one pixel.
    std::array<std::uint8_t, 4> pixel(int x, int y) {
        SDL_FlushRenderer(renderer);
        const auto* row = static_cast<const std::uint8_t*>(surface->pixels) + y * surface->pitch;
        return {row[x * 4], row[x * 4 + 1], row[x * 4 + 2], row[x * 4 + 3]};
    }
    // The RGBA bytes of a rectangle, rows without padding.
    std::vector<std::uint8_t> pixels(int x, int y, int width, int height) {
        SDL_FlushRenderer(renderer);
        std::vector<std::uint8_t> out;
        out.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
        for (int r = 0; r < height; ++r) {
            const auto* row = static_cast<const std::uint8_t*>(surface->pixels) + (y + r) * surface->pitch + x * 4;
            out.insert(out.end(), row, row + width * 4);
        }
        return out;
    }

    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
};

// Captures the log lines written while it lives.
class LogCapture {
public:
    LogCapture() {
        SDL_GetLogOutputFunction(&previous_, &previousData_);
        SDL_SetLogOutputFunction(&LogCapture::write, this);
    }
    ~LogCapture() { SDL_SetLogOutputFunction(previous_, previousData_); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines;

private:
    static void write(void* self, int, SDL_LogPriority, const char* message) {
        static_cast<LogCapture*>(self)->lines.emplace_back(message);
    }
    SDL_LogOutputFunction previous_ = nullptr;
    void* previousData_ = nullptr;
};

} // namespace qorsdl::test
