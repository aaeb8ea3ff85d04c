// The command line's screenshot: the current render target as a PNG file.
#include "qorsdl/src/app/app.h"

#include "qor/archive/png_writer.h"
#include "qor/core/files.h"
#include "qorsdl/src/gpu/render_state.h"

#include <fmt/format.h>

#include <cstring>

namespace qorsdl {

bool App::saveScreenshot() {
    flushRenderStates(renderer);
    SDL_Surface* read = SDL_RenderReadPixels(renderer, nullptr);
    if (!read) {
        logLine(fmt::format("SDL_RenderReadPixels failed: {}", SDL_GetError()));
        return false;
    }
    SDL_Surface* rgba = SDL_ConvertSurface(read, SDL_PIXELFORMAT_RGBA32);
    SDL_DestroySurface(read);
    if (!rgba)
        return false;
    const int width = rgba->w;
    const int height = rgba->h;
    std::vector<std::uint8_t> packed(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    for (int row = 0; row < height; ++row)
        std::memcpy(packed.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(width) * 4,
                    static_cast<const std::uint8_t*>(rgba->pixels) + static_cast<std::ptrdiff_t>(row) * rgba->pitch,
                    static_cast<std::size_t>(width) * 4);
    SDL_DestroySurface(rgba);
    // A file that can't be written is this shot's failure, not the frame's:
    // it is logged and the caller ends the run with failure.
    try {
        const auto png = qor::encodePng(width, height, packed.data());
        qor::writeFile(screenshotPath, png.data(), png.size());
    } catch (const std::exception& e) {
        logLine(fmt::format("screenshot: {}", e.what()));
        return false;
    }
    logLine(fmt::format("saved {} ({}x{}) at {:.0f},{:.0f}", screenshotPath, width, height, camera[0], camera[1]));
    return true;
}

} // namespace qorsdl
