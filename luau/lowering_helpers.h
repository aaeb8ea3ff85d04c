// The small runtime functions that lowered code calls by name (see
// lowering.h): generalised iteration with __iter, floor division with __idiv,
// the text of an interpolated value, calls of methods named like a keyword of
// the target language, the pass-through that keeps frames of calls in return
// position and the step of a numeric for.
#pragma once

struct lua_State;

namespace qor::luau {

// Defines the helpers as globals of L. Call it after the base and math
// libraries are open and before the globals are made read-only; the helpers
// keep the library functions they were given, so later changes to the globals
// do not reach them.
void openLoweringHelpers(lua_State* L);

// Under this registry key: for each chunk's source, a table from the line a
// named function starts on to its debug name (false where two start on one
// line), as the chunk's first line handed them to the names helper. A chunk
// named by its own text (loadstring without a name) keeps its entry only
// while it is among the last kTextChunkNames such chunks to run, so that
// loading many texts does not keep memory for each.
inline constexpr const char* kFunctionNamesKey = "qor.luau.functionnames";
inline constexpr int kTextChunkNames = 64;

// The chunk name the helpers are loaded under.
inline constexpr const char* kHelpersSource = "=luau helpers";

} // namespace qor::luau
