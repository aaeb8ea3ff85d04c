// Reads arbitrary bytes as a compiled script object file. What reads must
// verify and list every function without faults of its own, and write back to
// a file that reads as the same program (reading already drops what the
// writer cannot keep: bytes after a NUL, partial code words, trailing bytes).

#include "script/disassembly.h"
#include "script/object_file.h"
#include "script/verifier.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qor::script::Program program;
    try {
        program = qor::script::readProgram(data, size);
    } catch (const std::runtime_error&) {
        return 0; // a refused file; nothing else may escape
    }
    for (std::size_t i = 0; i < program.functions.size(); ++i) {
        (void)qor::script::verify(program, i);
        (void)qor::script::disassemble(program, i);
    }
    std::vector<std::uint8_t> bytes = qor::script::writeProgram(program);
    qor::script::Program again = qor::script::readProgram(bytes);
    if (again.strings != program.strings || again.functions != program.functions)
        __builtin_trap();
    if (qor::script::writeProgram(again) != bytes)
        __builtin_trap();
    for (std::size_t i = 0; i < again.functions.size(); ++i) {
        std::optional<std::size_t> found = again.findFunction(again.functions[i].name);
        if (!found || *found > i)
            __builtin_trap();
    }
    return 0;
}
