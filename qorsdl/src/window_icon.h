#pragma once

// The window's icon: an ICO container of PNG images of several sizes, given
// to SDL as one icon with alternate images. The program's own icon is
// compiled in.

#include <SDL3/SDL.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace qorsdl {

// The program's icon, an ICO file.
std::span<const std::uint8_t> programIcon();

// Sets the window's icon from the ICO bytes and logs what it did: true when
// SDL accepted it. Entries that are not whole PNG images within the bytes are
// passed over; without any, nothing is set.
bool setWindowIcon(SDL_Window* window, std::span<const std::uint8_t> ico,
                   const std::function<void(const std::string&)>& log);
inline bool setWindowIcon(SDL_Window* window, const std::function<void(const std::string&)>& log) {
    return setWindowIcon(window, programIcon(), log);
}

} // namespace qorsdl
