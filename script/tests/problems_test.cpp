#include "script/problems.h"

#include "script/compile_result.h"

#include <gtest/gtest.h>

#include <cstring>

namespace qor::script {
namespace {

TEST(Problems, FormatProblem) {
    EXPECT_EQ(formatProblem(Problem{Severity::Error, {12, 5}, "x"}, "decompiled"), "decompiled:12:5: error: x");
    EXPECT_EQ(formatProblem(Problem{Severity::Warning, {12, 5}, "x"}, "decompiled"), "decompiled:12:5: warning: x");
    EXPECT_EQ(formatProblem(Problem{Severity::Error, {0, 0}, "the end"}, ""), ":0:0: error: the end");
}

TEST(Problems, FormatProblemsOfAResult) {
    CompileResult result;
    addWarning(result.problems, {1, 2}, "the global a is never read");
    addError(result.problems, {3, 4}, "'}' isn't expected here");
    ASSERT_EQ(result.problems.size(), 2u);
    EXPECT_EQ(formatProblem(result.problems[0], "map.c"), "map.c:1:2: warning: the global a is never read");
    EXPECT_EQ(formatProblem(result.problems[1], "map.c"), "map.c:3:4: error: '}' isn't expected here");
    EXPECT_EQ(result.debugInfo.version, 1);
    EXPECT_FALSE(result.program.has_value());
}

TEST(Problems, ParseErrorsAreOnePerPosition) {
    std::vector<Problem> problems;
    addParseError(problems, {2, 3}, "first");
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].severity, Severity::Error);
    addParseError(problems, {2, 3}, "second at the same place");
    EXPECT_EQ(problems.size(), 1u);
    // Whatever the last problem was, its position alone decides.
    addWarning(problems, {4, 1}, "a warning");
    addParseError(problems, {4, 1}, "hidden by the warning");
    EXPECT_EQ(problems.size(), 2u);
    addParseError(problems, {4, 2}, "elsewhere");
    addParseError(problems, {2, 3}, "back at an earlier place");
    ASSERT_EQ(problems.size(), 4u);
    EXPECT_EQ(problems[3].message, "back at an earlier place");
}

TEST(Problems, PositionsAreOneWordLineLowAndOrderByLineThenColumn) {
    SourcePos pos{3, 7};
    std::uint64_t word;
    std::memcpy(&word, &pos, sizeof word);
    EXPECT_EQ(word, 3u | (std::uint64_t{7} << 32));
    EXPECT_LT((SourcePos{1, 9}), (SourcePos{2, 1}));
    EXPECT_LT((SourcePos{2, 1}), (SourcePos{2, 2}));
}

} // namespace
} // namespace qor::script
