// The command line's screenshot: the current render target as a PNG file.
#include "qorsdl/src/app/app.h"

#include "qor/archive/png_writer.h"
#include "qor/core/files.h"
#include "qorsdl/src/gpu/read_back.h"

#include <fmt/format.h>

namespace qorsdl {

bool Process::saveScreenshot() {
    const auto shot = readRenderTarget(renderer);
    if (!shot) {
        logLine(fmt::format("SDL_RenderReadPixels failed: {}", SDL_GetError()));
        return false;
    }
    const int width = shot->width;
    const int height = shot->height;
    // A file that can't be written is this shot's failure, not the frame's:
    // it is logged and the caller ends the run with failure.
    try {
        const auto png = qor::encodePng(width, height, shot->rgba.data());
        qor::writeFile(screenshotPath, png.data(), png.size());
    } catch (const std::exception& e) {
        logLine(fmt::format("screenshot: {}", e.what()));
        return false;
    }
    logLine(fmt::format("saved {} ({}x{}) at {:.0f},{:.0f}", screenshotPath, width, height, camera[0], camera[1]));
    return true;
}

} // namespace qorsdl
