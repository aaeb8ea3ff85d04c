#pragma once
// The value types of the map-script language.

#include <cstdint>
#include <string_view>

namespace qor::script {

// One byte on disk and in the builtin table. Int is also the type of game
// objects (scripts hold them as numbers); Object is the type of map-element
// references (walls, waypoints and the three kinds of group); Function is a
// reference to one of the script's own functions (timers, callbacks, dialogs).
enum class Type : std::uint8_t {
    Void = 0,
    Int = 1,
    Float = 2,
    String = 3,
    Object = 4,
    Function = 5,
};

// "void", "int", "float", "string", "object" or "function"; "?" for any other
// code (a Type may hold any byte read from a file).
std::string_view typeName(Type type) noexcept;

} // namespace qor::script
