#include "luau/compile.h"

#include "luau/lowering.h"

#include <fmt/format.h>

namespace qor::luau {

std::string CompileResult::errorText(std::string_view chunkName) const {
    if (!error)
        return {};
    return fmt::format("{}:{}: {}", chunkName, error->line, error->message);
}

CompileResult compile(std::string_view source, const CompileOptions& options) {
    CompileResult result;
    auto fail = [&](const SyntaxError& e) {
        result.error = CompileError{e.location.begin.line, e.location.begin.column, e.message};
    };
    ParseResult parsed = parse(source, options.limits);
    if (parsed.error) {
        fail(*parsed.error);
        return result;
    }
    LoweringResult lowered = lower(*parsed.root, options.limits, parsed.arena.reserved());
    if (lowered.error) {
        fail(*lowered.error);
        return result;
    }
    result.memoryBytes = parsed.arena.reserved() + lowered.source.capacity();
    result.chunk = std::move(lowered.source);
    return result;
}

} // namespace qor::luau
