// Decompiles whatever reads as a compiled script object file, without and
// with debug information read from the same bytes. The decompiler must never
// throw, crash or hang: every fault belongs in the result's notes.

#include "script/debug_info.h"
#include "script/decompile.h"
#include "script/object_file.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qor::script::Program program;
    try {
        program = qor::script::readProgram(data, size);
    } catch (const std::runtime_error&) {
        return 0; // a refused file
    }
    qor::script::DecompileOptions options;
    options.preferEmbeddedSource = true;
    (void)qor::script::decompile(program, options);

    // The same bytes as debug information: names and types that fit nothing.
    const std::optional<qor::script::DebugInfo> debug =
        qor::script::readDebugInfo(std::string_view(reinterpret_cast<const char*>(data), size));
    if (debug) {
        options.debugInfo = &*debug;
        (void)qor::script::decompile(program, options);
    }
    return 0;
}
