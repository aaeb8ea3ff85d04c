#include "qorsdl/src/editor/ui/problem_summary.h"

namespace qorsdl::editor {

namespace {

std::string counted(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

} // namespace

std::string ProblemSummary::text() const {
    return counted(errors, "error", "errors") + ", " + counted(warnings, "warning", "warnings");
}

ProblemSummary countProblems(std::array<std::size_t, 2> map, const std::vector<std::array<std::size_t, 2>>& sections) {
    ProblemSummary s;
    s.mapErrors = s.errors = map[0];
    s.warnings = map[1];
    for (const auto& [errors, warnings] : sections) {
        s.errors += errors;
        s.warnings += warnings;
    }
    return s;
}

} // namespace qorsdl::editor
