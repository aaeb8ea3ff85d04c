#pragma once

// The records the front menus hand the launchers. The menus themselves come
// later; the launchers and their tests fill these directly.

#include <array>
#include <cstdint>
#include <string>

namespace qorsdl {

class Menus {
public:
    // What a new solo game's character is made from.
    struct SoloStart {
        std::string name; // UTF-8
        std::uint8_t playerClass = 0;
        std::array<std::array<std::uint8_t, 3>, 5> colours{};
        std::uint32_t value = 0;    // the 32-bit value after the colours
        std::uint8_t valueByte = 0; // and the byte after it
    };
};

} // namespace qorsdl
