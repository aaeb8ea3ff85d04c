#include "script/disassembly.h"

#include "script/tests/script_fixtures.h"

#include <gtest/gtest.h>

#include <bit>
#include <limits>
#include <stdexcept>

namespace qor::script {
namespace {

using test::makeFunction;
using test::makeProgram;

constexpr std::uint32_t bits(float f) {
    return std::bit_cast<std::uint32_t>(f);
}
constexpr std::uint32_t neg(std::uint32_t n) {
    return 0u - n;
}

// Ten strings (string 3 is Hi), five functions; the code goes into function 4.
std::string listing(std::vector<std::uint32_t> code, std::vector<std::string> strings = {}) {
    if (strings.empty())
        strings = {"s0", "s1", "s2", "Hi", "s4", "s5", "s6", "s7", "s8", "s9"};
    Program p = makeProgram(std::move(strings), 2, 4,
                            {makeFunction("Two", {}), makeFunction("Three", {}), makeFunction("Four", {}, code)});
    return disassemble(p, 4);
}

TEST(Disassembly, OneLinePerInstruction) {
    struct Case {
        std::vector<std::uint32_t> code;
        std::string line; // after the index field of word 0
    };
    const Case cases[] = {
        {{2, 0, 0}, "LoadVarPtr local 0"},
        {{0, 0, neg(2)}, "LoadVarInt object 2"},
        {{1, 1, 4}, "LoadVarFloat global 4"},
        {{3, 1, neg(2)}, "LoadVarString global -2"},
        {{0, 0, 0x80000000u}, "LoadVarInt object 2147483648"},
        {{6, 3}, "PushString \"Hi\""},
        {{6, 99}, "PushString #99"},
        {{5, bits(0.5f)}, "PushFloat 0.5"},
        {{5, bits(-0.0f)}, "PushFloat -0"},
        {{5, bits(1e10f)}, "PushFloat 1e+10"},
        {{5, bits(123456789.0f)}, "PushFloat 1.23457e+08"},
        {{5, bits(std::numeric_limits<float>::infinity())}, "PushFloat inf"},
        {{5, 0x7FC00000u}, "PushFloat nan"},
        {{69, 0}, "CallBuiltin Wall"},
        {{69, 300}, "CallBuiltin Builtin300"},
        {{70, 3}, "CallScript Three"},
        {{70, 7}, "CallScript #7"},
        {{19, 0}, "Jump 0"},
        {{20, 0x80000000u}, "JumpIf -2147483648"},
        {{4, 7}, "PushInt 7"},
        {{4, 4294967295u}, "PushInt -1"},
        {{22}, "StoreInt"},
        {{74}, "Op74"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(listing(c.code), "     0  " + c.line + "\n") << c.line;
}

TEST(Disassembly, WalksByOperandWordsAndStopsWhenCutShort) {
    EXPECT_EQ(listing({0, 0, 1, 4, 1, 22, 74, 72}),
              "     0  LoadVarInt local 1\n"
              "     3  PushInt 1\n"
              "     5  StoreInt\n"
              "     6  Op74\n"
              "     7  Return\n");
    EXPECT_EQ(listing({4}), "     0  (cut short)\n");
    EXPECT_EQ(listing({72, 0, 0, 1, 72}), "     0  Return\n     1  LoadVarInt local 1\n     4  Return\n");
    EXPECT_EQ(listing({72, 1, 1}), "     0  Return\n     1  (cut short)\n");
    EXPECT_EQ(listing({}), "");
}

TEST(Disassembly, StringsAreQuotedWithTheirSpecialBytesEscaped) {
    std::vector<std::string> strings = {std::string("a\"b\\c\nd\te\rf\0g", 13)};
    std::string expected = "     0  PushString \"a\\\"b\\\\c\\nd\te\rf";
    expected += '\0';
    expected += "g\"\n";
    EXPECT_EQ(listing({6, 0}, strings), expected);
}

TEST(Disassembly, WideIndexesTakeMoreColumns) {
    std::vector<std::uint32_t> code(1000000, 22);
    code.push_back(72);
    std::string text = listing(code);
    EXPECT_NE(text.find("\n999999  StoreInt\n1000000  Return\n"), std::string::npos);
    EXPECT_EQ(text.substr(0, 18), "     0  StoreInt\n ");
}

TEST(Disassembly, BadFunctionIndexThrows) {
    Program p = makeProgram({}, 0, 0);
    EXPECT_THROW(disassemble(p, 2), std::out_of_range);
}

} // namespace
} // namespace qor::script
