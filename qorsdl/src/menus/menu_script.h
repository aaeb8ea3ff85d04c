#pragma once

// The commands of scripted menu input (--menu-clicks): click, point at or
// type into a window by id, or wait. Read from the command line, so every
// number is bounded: more than nine digits make the command a bad one.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qorsdl {

struct MenuCommand {
    enum class Kind : std::uint8_t { Click, Point, Type, Wait, Bad };
    Kind kind = Kind::Click;
    std::uint32_t id = 0; // the window, or the milliseconds of a wait
    bool bang = false;    // ends with '!': Return for an entry
    std::string text;     // after the first '=' of a typing command
};

inline constexpr std::size_t kMaxCommandDigits = 9;

MenuCommand parseMenuCommand(std::string_view command);

} // namespace qorsdl
