#include "script/problems.h"

#include "script/compile_result.h"

#include <utility>

namespace qor::script {

void addError(std::vector<Problem>& problems, SourcePos pos, std::string message) {
    problems.push_back(Problem{Severity::Error, pos, std::move(message)});
}

void addWarning(std::vector<Problem>& problems, SourcePos pos, std::string message) {
    problems.push_back(Problem{Severity::Warning, pos, std::move(message)});
}

void addParseError(std::vector<Problem>& problems, SourcePos pos, std::string message) {
    if (!problems.empty() && problems.back().pos == pos)
        return;
    addError(problems, pos, std::move(message));
}

std::string formatProblem(const Problem& problem, std::string_view name) {
    std::string text(name);
    text += ':';
    text += std::to_string(problem.pos.line);
    text += ':';
    text += std::to_string(problem.pos.column);
    text += problem.severity == Severity::Warning ? ": warning: " : ": error: ";
    text += problem.message;
    return text;
}

} // namespace qor::script
