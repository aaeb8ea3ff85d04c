#pragma once

#include <SDL3/SDL.h>

#include <filesystem>

namespace videotools::gui {

// The render target as a PNG file. False, writing nothing, when SDL gives
// no picture; throws when the file can't be encoded or written.
bool writeScreenshot(SDL_Renderer* renderer, const std::filesystem::path& path);

} // namespace videotools::gui
