#pragma once
// The map-script decompiler: a compiled script back to source that the
// compiler turns into the same code, proved by compiling it again. A function
// whose structured source does not compile back is printed with gotos, and one
// that fails in that form too as an empty stub that says why. Any Program is
// accepted; every fault found ends up in the result's notes, never thrown.
#include "script/debug_info.h"
#include "script/program.h"

#include <string>
#include <string_view>
#include <vector>

namespace qor::script {

struct DecompileOptions {
    const DebugInfo* debugInfo = nullptr; // names and types to prefer; may be null
    bool preferEmbeddedSource = false;    // answer with the script's own source copy when it is genuine
};

struct Decompiled {
    std::string source;
    bool identical = false; // the recompiled object file equals the given one byte for byte
    std::vector<std::string> notes;
};

Decompiled decompile(const Program& program, const DecompileOptions& options);

// Whether a name can stand in source as written: an identifier that is no
// reserved word, not "GLOBAL" and no builtin's name.
bool isUsableName(std::string_view name);

} // namespace qor::script
