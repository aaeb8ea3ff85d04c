#include "qorcontent/app/screenshot.h"

#include "qor/core/files.h"
#include "qorcontent/catalog/png_encoding.h"
#include "qorsdl/src/gpu/read_back.h"

namespace videotools::gui {

bool writeScreenshot(SDL_Renderer* renderer, const std::filesystem::path& path) {
    const auto shot = qorsdl::readRenderTarget(renderer);
    if (!shot)
        return false;
    const auto png = encodePng(shot->width, shot->height, 4, shot->rgba.data(), shot->rgba.size());
    qor::writeFile(path, png.data(), png.size());
    return true;
}

} // namespace videotools::gui
