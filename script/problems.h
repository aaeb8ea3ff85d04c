#pragma once
// Problems found in map-script source. Every stage of the compiler appends to
// one list and goes on; any error withholds the compiled script. Messages are
// lower case without a closing full stop, name the thing first and give advice
// in parentheses.

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qor::script {

// 1-based, as the lexer counts. Line 0 with column 0 marks a thing with no
// place in the source. Eight bytes, line in the low half: positions travel as
// one 64-bit value.
struct SourcePos {
    std::uint32_t line = 0;
    std::uint32_t column = 0;

    friend auto operator<=>(const SourcePos&, const SourcePos&) = default; // line, then column
};
static_assert(sizeof(SourcePos) == 8);

enum class Severity : std::uint8_t { Error = 0, Warning = 1 };

struct Problem {
    Severity severity = Severity::Error;
    SourcePos pos;
    std::string message; // without position or severity

    friend bool operator==(const Problem&, const Problem&) = default;
};

struct CompileResult;

void addError(std::vector<Problem>& problems, SourcePos pos, std::string message);
void addWarning(std::vector<Problem>& problems, SourcePos pos, std::string message);
// The parser's errors: nothing is added when the last problem already stands
// at this position (whatever its severity), so one fault gives one error.
void addParseError(std::vector<Problem>& problems, SourcePos pos, std::string message);

// "name:12:5: error: message" (or "warning: "), with no line break.
std::string formatProblem(const Problem& problem, std::string_view name);

} // namespace qor::script
