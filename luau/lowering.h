// Lowering of a Luau syntax tree to Lua 5.1 source that LuaJIT runs. Every
// token is written on its source line, so that the VM's "chunk:line:" in an
// error points at the Luau line. Type syntax is dropped.
#pragma once

#include "luau/ast.h"
#include "luau/parser.h"

#include <optional>
#include <string>

namespace qor::luau {

// Helper functions the lowered code calls, by global name. A chunk copies the
// ones it uses into locals on its first line; the runtime must define them
// before running lowered code (openLoweringHelpers does so on a plain state).
inline constexpr const char* kIterHelper = "__luau_iter";         // generalised iteration
inline constexpr const char* kFloorDivHelper = "__luau_idiv";     // a // b
inline constexpr const char* kToStringHelper = "__luau_tostring"; // string interpolation
inline constexpr const char* kMethodHelper = "__luau_method";     // obj:goto(...)
inline constexpr const char* kKeepHelper = "__luau_keep";         // return f(...) keeping the caller's frame
inline constexpr const char* kForStepHelper = "__luau_forstep";   // a numeric for's step that may be 0
inline constexpr const char* kNamesHelper = "__luau_names";       // the debug names of the chunk's functions

struct LoweringResult {
    std::string source;
    std::optional<SyntaxError> error;
};

LoweringResult lower(const StatBlock& root, unsigned maxNesting = ParseLimits{}.maxNesting);
// The same within the limits' memory (counting heldBytes already held, the
// syntax tree's) and time.
LoweringResult lower(const StatBlock& root, const ParseLimits& limits, std::size_t heldBytes);

} // namespace qor::luau
