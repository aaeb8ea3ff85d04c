#pragma once

// The script's fields of the editor's sidecar: "scriptSource" (the source as
// a JSON string), "scriptDebug" (the compiler's debug JSON) and
// "needsQorCore" (the object-variable notice as a JSON string, written by
// noteScriptNeeds). Fields come from files and session peers: the readers
// never throw for what they hold.

#include "qor/json/map_sidecar.h"
#include "script/debug_info.h"

#include <optional>
#include <string>
#include <string_view>

namespace qor::mapedit {

// Sets "scriptSource" to the source, or removes it without one; the same
// for "scriptDebug" and the debug information.
void writeScriptToSidecar(Sidecar& sidecar, const std::optional<std::string_view>& source,
                          const script::DebugInfo* debugInfo);

// None when the field is missing or holds no readable JSON string.
std::optional<std::string> sidecarScriptSource(const Sidecar& sidecar);
// None when the field is missing or holds no debug information.
std::optional<script::DebugInfo> sidecarScriptDebug(const Sidecar& sidecar);

} // namespace qor::mapedit
