// The Luau parser: source text to a syntax tree with types, or the first
// syntax error in Luau's own wording.
#pragma once

#include "luau/arena.h"
#include "luau/ast.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qor::luau {

// Bounds for hostile source: a chunk over any of them fails to parse with a
// clear error instead of exhausting the stack or memory.
struct ParseLimits {
    std::size_t maxSourceBytes = std::size_t{16} << 20;
    std::size_t maxTokens = 4'000'000;
    // Nesting of expressions, blocks and types together. It stays below the
    // VM's own limit of syntax levels so that lowered code always loads.
    unsigned maxNesting = 150;
    // The most memory the front end may hold at once (its syntax tree, then
    // the chunk it writes); 0 sets no limit. Past it the compile fails with
    // "not enough memory to compile".
    std::size_t maxMemoryBytes = 0;
    // Asked every few thousand tokens and statements; true ends the compile
    // with "compiling took too long".
    bool (*expired)(void* context) = nullptr;
    void* expiredContext = nullptr;
};

// How often, in tokens and in statements, the front end checks its memory
// and asks `expired`.
inline constexpr std::size_t kFrontEndCheckInterval = 4096;

struct SyntaxError {
    Location location;
    std::string message;
};

struct ParseResult {
    Arena arena;
    StatBlock* root = nullptr; // null when error is set
    std::optional<SyntaxError> error;
    std::size_t lines = 0;
    std::size_t tokens = 0;
};

// Parses a whole chunk. The tree points into `source`, which must outlive it.
ParseResult parse(std::string_view source, const ParseLimits& limits = {});

} // namespace qor::luau
