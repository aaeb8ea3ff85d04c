#pragma once
// Checks one compiled function for what would make the interpreter read past
// its code or index a table with a number it does not have: unknown opcodes,
// missing operands, and operands naming a variable, string, builtin, function
// or jump target that is not there. Only the first fault is reported.
//
// It lets through what the interpreter survives: jumps into an operand word,
// code without a final Return, unbalanced stack use and flag words other than
// 0 and 1.

#include "script/program.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qor::script {

// None when function `index` passes, else "Name at 12: no string 40".
// An index past the last function throws std::out_of_range.
std::optional<std::string> verify(const Program& program, std::size_t index);

// "<name> at <word>: <fault>".
std::string problemAt(std::string_view functionName, std::size_t word, std::string_view fault);

} // namespace qor::script
