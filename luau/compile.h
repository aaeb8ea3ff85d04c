// The compile entry point: Luau source in, a chunk that LuaJIT loads out, or
// the first syntax error with its line.
#pragma once

#include "luau/parser.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qor::luau {

struct CompileOptions {
    // Accepted for callers written against the reference compiler; LuaJIT
    // chooses its own optimisations and always keeps line information.
    int optimizationLevel = 1;
    int debugLevel = 1;
    ParseLimits limits;
};

struct CompileError {
    std::uint32_t line = 1;
    std::uint32_t column = 1;
    std::string message;
};

struct CompileResult {
    std::string chunk; // Lua 5.1 source, empty on error
    std::optional<CompileError> error;
    // The most memory the front end held at once (its syntax tree and the
    // chunk it wrote), for callers that count it against a cap.
    std::size_t memoryBytes = 0;

    bool ok() const { return !error.has_value(); }
    // The error as the loader shows it: "name:line: message".
    std::string errorText(std::string_view chunkName) const;
};

CompileResult compile(std::string_view source, const CompileOptions& options = {});

} // namespace qor::luau
