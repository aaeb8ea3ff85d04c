#include "script/verifier.h"

#include "script/tests/script_fixtures.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace qor::script {
namespace {

using test::makeFunction;
using test::makeProgram;

constexpr std::uint32_t kMinInt = 0x80000000u;
constexpr std::uint32_t neg(std::uint32_t n) {
    return 0u - n;
}

// Strings a and b; function 0 with its placeholder alone; four globals;
// function 2, "F", with two locals and the code under test.
std::optional<std::string> verifyCode(std::vector<std::uint32_t> code, std::uint32_t objectVars = 0) {
    Program p = makeProgram({"a", "b"}, objectVars, 4, {makeFunction("F", {1, 1}, std::move(code))});
    return verify(p, 2);
}

TEST(Verifier, FaultTable) {
    struct Case {
        std::vector<std::uint32_t> code;
        std::optional<std::string> fault;
    };
    const Case cases[] = {
        {{}, std::nullopt},
        {{72}, std::nullopt},
        {{69}, "F at 0: cut short"},
        {{74}, "F at 0: unknown opcode 74"},
        {{4294967295u}, "F at 0: unknown opcode 4294967295"},
        {{4}, "F at 0: cut short"},
        {{0, 0}, "F at 0: cut short"},
        {{72, 0, 0}, "F at 1: cut short"},
        // Globals: symbols of function 1; any non-zero flag counts.
        {{0, 1, 3}, std::nullopt},
        {{1, 7, 3}, std::nullopt},
        {{0, 1, 4}, "F at 0: no variable 4"},
        {{0, 1, neg(3)}, "F at 0: no variable -3"},
        // Locals.
        {{2, 0, 1}, std::nullopt},
        {{3, 0, 2}, "F at 0: no variable 2"},
        // Object variables: function 0 has its placeholder only.
        {{0, 0, neg(1)}, "F at 0: no variable -1"},
        // Taken in 64 bits: the 32-bit negation of this index is itself.
        {{0, 0, kMinInt}, "F at 0: no variable -2147483648"},
        {{6, 1}, std::nullopt},
        {{6, 2}, "F at 0: no string 2"},
        // Jumps: inside the code, even onto an operand, passes.
        {{19, 1}, std::nullopt},
        {{20, 3, 72, 72}, std::nullopt},
        {{21, 4, 72, 72}, "F at 0: a jump to 4, outside the function"},
        {{19, kMinInt}, "F at 0: a jump to 2147483648, outside the function"},
        {{69, 210}, std::nullopt},
        {{69, 211}, "F at 0: no builtin 211"},
        {{70, 2}, std::nullopt},
        {{70, 3}, "F at 0: no function 3"},
        // Operands of PushInt and PushFloat are anything; no Return needed.
        {{4, 0xFFFFFFFF, 5, 0x7FC00000}, std::nullopt},
        // The first fault ends the walk.
        {{4, 0, 4, 0, 6, 40, 4, 0, 19, 99}, "F at 4: no string 40"},
    };
    for (const Case& c : cases) {
        std::string words;
        for (std::uint32_t w : c.code)
            words += std::to_string(w) + " ";
        EXPECT_EQ(verifyCode(c.code), c.fault) << words;
    }
}

TEST(Verifier, ObjectVariablesNeedTheirEntryInFunctionZero) {
    EXPECT_EQ(verifyCode({0, 0, neg(1)}, 1), std::nullopt);
    EXPECT_EQ(verifyCode({0, 0, neg(2)}, 1), "F at 0: no variable -2");
    EXPECT_EQ(verifyCode({0, 0, kMinInt}, 1), "F at 0: no variable -2147483648");
}

TEST(Verifier, GlobalsNeedAFunctionOne) {
    Program p;
    p.functions.push_back(makeFunction("GLOBAL", {0}, {0, 1, 0}));
    EXPECT_EQ(verify(p, 0), "GLOBAL at 0: no variable 0");
    p.functions.push_back(makeFunction("GLOBAL", {1}, {0, 1, 0}));
    EXPECT_EQ(verify(p, 0), std::nullopt);
    EXPECT_EQ(verify(p, 1), std::nullopt);
}

TEST(Verifier, ProblemTextAndBadIndex) {
    EXPECT_EQ(problemAt("MapInitialize", 12, "no string 40"), "MapInitialize at 12: no string 40");
    Program p = makeProgram({}, 0, 0);
    EXPECT_THROW(verify(p, 2), std::out_of_range);
}

} // namespace
} // namespace qor::script
