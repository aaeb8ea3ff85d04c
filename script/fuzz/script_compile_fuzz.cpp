// Compiles arbitrary text, with the map checks off and on. The compiler must
// not throw, and every program it hands out must verify and read back from its
// own object file as itself, with debug information that agrees with it.

#include "script/compile.h"
#include "script/name_references.h"
#include "script/object_file.h"
#include "script/verifier.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

void check(std::string_view source, const qor::script::CompileOptions& options) {
    qor::script::CompileResult r = qor::script::compile(source, options);
    bool error = false;
    for (std::size_t i = 0; i < r.problems.size(); ++i) {
        error |= r.problems[i].severity == qor::script::Severity::Error;
        if (i > 0 && r.problems[i].pos < r.problems[i - 1].pos)
            __builtin_trap(); // problems come sorted
    }
    if (error != !r.program)
        __builtin_trap(); // a program exactly when there is no error
    if (!r.program)
        return;
    const qor::script::Program& p = *r.program;
    for (std::size_t i = 0; i < p.functions.size(); ++i)
        if (qor::script::verify(p, i))
            __builtin_trap();
    std::vector<std::uint8_t> bytes = qor::script::writeProgram(p);
    qor::script::Program again = qor::script::readProgram(bytes); // throws, and so fails, if it does not read
    if (again.strings != p.strings || again.functions != p.functions)
        __builtin_trap();
    if (p.functions.size() != r.debugInfo.functions.size() + 2)
        __builtin_trap();
    if (options.embedSource && qor::script::embeddedSource(p.strings) != std::string(source))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Large inputs only slow the search; the compiler is linear in its input.
    if (size > 65536)
        return 0;
    std::string_view source(reinterpret_cast<const char*>(data), size);
    qor::script::CompileOptions options;
    options.allowObjectVariables = (size & 1) != 0;
    check(source, options);
    options.checkMap = true;
    options.embedSource = true;
    std::vector<std::string> handlers{"OnUse", "Handler"};
    options.mapFunctionNames = &handlers;
    static const qor::script::MapNameReferences names = [] {
        qor::script::MapNameReferences n;
        using Entry = qor::script::ValueSet::Entry;
        qor::script::ValueSet keys(9, qor::script::MatchMode::exact, {Entry{"Known", "", -1, {}}});
        qor::script::publishList(n.lists, keys);
        qor::script::ValueSet waypoints(13, qor::script::MatchMode::qualified,
                                        {Entry{"Spot", "", -1, {"Map:Spot"}}, Entry{"Door", "", -1, {}}});
        qor::script::publishList(n.lists, waypoints);
        return n;
    }();
    options.mapNames = &names;
    check(source, options);
    return 0;
}
