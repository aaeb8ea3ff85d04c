// Random bytes played as "movies/x.vqa" by the movie player, without audio,
// on the software renderer, with a clock that runs 50 ms an update until the
// movie ends: nothing crashes, the movie always ends, onDone runs once.

#include "qorsdl/src/movie/movie_player.h"

#include <SDL3/SDL.h>

#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

SDL_Renderer* softwareRenderer() {
    static SDL_Surface* surface = SDL_CreateSurface(64, 48, SDL_PIXELFORMAT_RGBA32);
    static SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    return renderer;
}

const std::filesystem::path& gameFolder() {
    static const std::filesystem::path folder = [] {
        auto p = std::filesystem::temp_directory_path() / ("qor-movie-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(p / "movies");
        return p;
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        std::ofstream out(gameFolder() / "movies" / "x.vqa", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    qorsdl::MoviePlayer player(softwareRenderer(), nullptr, gameFolder(), gameFolder() / "HDVideo");
    int done = 0;
    player.play("x.vqa", qorsdl::MoviePlayer::AnyKey, [&done] { ++done; });
    // A movie has at most 65535 frames at 1 fps or more: it ends within that
    // many seconds of its clock.
    std::uint64_t now = 0;
    for (int i = 0; player.active(); ++i) {
        now += 50;
        player.update(now);
        player.draw(64, 48);
        if (i > 65535 * 20 + 10)
            std::abort(); // the movie never ended
    }
    if (done != 1)
        std::abort();
    return 0;
}
