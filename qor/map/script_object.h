#pragma once

#include "qor/core/core_fwd.h"

#include <cstdint>
#include <span>
#include <vector>

namespace qor::map {

// The "ScriptObject" section: the map's compiled script, as opaque bytes.
struct ScriptObject {
    std::uint16_t version = 1; // any value is read and written back
    std::vector<std::uint8_t> bytes;

    bool operator==(const ScriptObject&) const = default;
};

ScriptObject readScriptObject(std::span<const std::uint8_t> bytes);
// The script's bytes go out one put a byte.
void putScriptObject(ByteWriter& w, const ScriptObject& script);
inline void putScriptObject(const ScriptObject& script, ByteWriter& w) {
    putScriptObject(w, script);
}
std::vector<std::uint8_t> writeScriptObject(const ScriptObject& script);

} // namespace qor::map
