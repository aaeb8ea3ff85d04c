#pragma once
// The map-script compiler's entry: source text in, a compiled script (when
// there is no error), its debug information and every problem out, sorted by
// position. Any text is accepted and the call never throws for it; what a
// compile hands out verifies and reads back from its own object file.

#include "script/compile_result.h"
#include "script/program.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qor::script {

// The text that marks string 0 as the script's own source.
inline constexpr std::string_view kEmbeddedSourceTag = "VEVOVAZEV3.0";

CompileResult compile(std::string_view source, const CompileOptions& options);

// The source a compile with embedSource kept in string 0, or none.
std::optional<std::string> embeddedSource(const std::vector<std::string>& strings);

// Whether a compiled script uses object variables (so it needs this engine's
// server): function 0 lays one out, or code addresses one.
bool usesObjectVariables(const Program& program);

} // namespace qor::script
