#pragma once

#include "qor/core/core_fwd.h"

#include <cstdint>
#include <string>

namespace qor::map {

// A script function an object (or polygon) calls on an event. Stored as i16
// version, u32 name length, the name's bytes and u32 flags.
struct ScriptHandler {
    std::int16_t version = 1;
    std::string name;
    std::uint32_t flags = 0;

    bool operator==(const ScriptHandler&) const = default;
};

// The longest name the game's loader takes.
inline constexpr std::uint32_t maxScriptHandlerName = 1023;

// Versions above 1 (signed: a stored 0xFFFF reads as -1 and passes) and names
// longer than maxScriptHandlerName fail through the reader.
ScriptHandler readScriptHandler(ByteReader& r);
// Refuses, before writing anything, what the game could not load. Four puts
// (the name's put is left out when it is empty).
void putScriptHandler(ByteWriter& w, const ScriptHandler& h);

} // namespace qor::map
