#pragma once

// The document's compiled script read back into source, and the lock that
// keeps a script using object variables as it is while they are not allowed.

#include "script/debug_info.h"

#include <optional>
#include <string>
#include <vector>

namespace qor::mapedit {

class MapDocument;

struct DecompiledScript {
    std::string text;
    bool exact = false; // the text compiles back to these very bytes
    std::vector<std::string> notes;

    bool operator==(const DecompiledScript&) const = default;
};

// Empty without compiled bytes or for a program without functions; the
// source embedded in the program when it has one, else the decompiler's.
// Never throws (only exhausted memory): bytes that don't read give the one
// note "the map's script can't be read: " and the reason.
DecompiledScript readDocumentScript(const MapDocument& doc, const script::DebugInfo* debugInfo = nullptr);

// The text that shows the source read-only and refuses to compile while
// object variables are not `allowed` and the document's script uses them;
// none otherwise. The notice itself is needsQorCoreReason's.
std::optional<std::string> objectVariableLock(const MapDocument& doc, bool allowed);

} // namespace qor::mapedit
