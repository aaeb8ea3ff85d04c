#pragma once

// PNG pictures into SDL surfaces (RGBA32), for images that come as PNG
// bytes: the window icon's sizes.

#include <SDL3/SDL.h>

namespace qorsdl {

// Decodes the whole stream as a PNG into a new RGBA32 surface; null with
// SDL_SetError on failure. Closes the stream when `closeIo` is set, on
// failure too.
SDL_Surface* loadPng(SDL_IOStream* io, bool closeIo);

} // namespace qorsdl
