#pragma once

#include "qor/core/core_fwd.h"

#include <cstdint>
#include <span>
#include <vector>

namespace qor::map {

// The "ScriptData" section: a running script's state saved with a game. The
// state is opaque here; the script host lays it out as the global words, a
// u16 1, the frame number, the timer count and 20 bytes a timer.
struct ScriptData {
    std::uint16_t version = 1; // the host uses the state only up to 1
    std::uint8_t hasState = 0; // not 0: the rest of the section is the state
    std::vector<std::uint8_t> state;

    bool operator==(const ScriptData&) const = default;
};

ScriptData readScriptData(std::span<const std::uint8_t> bytes);
// Writes the fields as held; when the state has the script host's layout the
// puts follow it (globals, the 1, frame, timer count, each timer word), which
// the map CRC sees; any other state goes out as one put.
void putScriptData(ByteWriter& w, const ScriptData& data);
inline void putScriptData(const ScriptData& data, ByteWriter& w) {
    putScriptData(w, data);
}
std::vector<std::uint8_t> writeScriptData(const ScriptData& data);

} // namespace qor::map
