#pragma once
// A readable listing of one compiled function, one instruction a line:
//   "     0  LoadVarPtr local 0"
// It never fails on bad code: unknown opcodes print as "Op<n>", operands that
// point nowhere as "#<n>", and code that ends inside an instruction ends the
// listing with "(cut short)".

#include "script/program.h"

#include <cstddef>
#include <string>

namespace qor::script {

// The listing of function `index` (empty for a function with no code). An
// index past the last function throws std::out_of_range.
std::string disassemble(const Program& program, std::size_t index);

} // namespace qor::script
