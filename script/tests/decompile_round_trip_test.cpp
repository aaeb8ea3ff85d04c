// Decompiled scripts compile back to the same bytes: a corpus of sources goes
// compile, decompile, compile, with and without debug information, and every
// function must come out structured with no notes.

#include "compile_helpers.h"
#include "script/decompile.h"
#include "script/object_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qor::script {
namespace {

const std::vector<std::string> kCorpus = {
    // 0: the smallest script
    "void main() { }",
    // 1: globals with initialisers of each type
    "int a = 5; float b = 1.5; string s = \"hi\"; int c;\nvoid main() { a = a + 1; b = b * 2.0; s = s + \"!\"; }",
    // 2: if and if/else
    "void f(int x) { int y; if (x > 1) { y = 2; } if (x < 0) { y = 3; } else { y = 4; } }",
    // 3: else-if chain
    "int f(int x) { if (x == 1) { return 10; } else if (x == 2) { return 20; } else if (x == 3) { return 30; } "
    "else { return 40; } }",
    // 4: while with break and continue
    "void f() { int i; i = 0; while (i < 10) { i += 1; if (i == 3) continue; if (i > 8) break; Print(\"x\"); } }",
    // 5: for loop with an init
    "int arr[5];\nvoid f() { int i; for (i = 0; i < 5; i += 1) { arr[i] = i * 2; } }",
    // 6: for loop without an init, and an endless loop left by break
    "void f() { int i; for (; i < 3; i = i + 1) { Print(\"a\"); } for (;;) { i -= 1; if (i < 0) break; } }",
    // 7: switch whose temporary is hidden
    "void f(int x) { int y; switch (x) { case 1: y = 2; break; case 2: y = 3; default: y = 4; } }",
    // 8: switch on a global: its variable shows
    "int g;\nvoid f() { int y; switch (g = Random(0, 3)) { case 0: y = 1; break; case 2: y = 5; } }",
    // 9: nested loops
    "void f() { int i; int j; i = 0; while (i < 3) { j = 0; while (j < 3) { j += 1; } i += 1; } }",
    // 10: goto and labels
    "void f() { int i; top: i += 1; if (i < 10) goto top; Print(\"done\"); }",
    // 11: conditional gotos
    "void f() { int i; again: __goto_ifnot(i < 20, done); i = i + 5; goto again; done: __goto_if(i > 100, "
    "done2); i = 0; done2: Print(\"e\"); }",
    // 12: return values
    "int sq(int a) { return a * a; }\nvoid main() { int x; x = sq(3); }",
    // 13: script calls of two and three arguments
    "int add3(int a, int b, int c) { return a + b - c; }\nfloat mix(float a, int b) { return a * 2.0; }\n"
    "void main() { int r; r = add3(1, 2, 3); mix(1.5, r); }",
    // 14: a string constant that no code uses
    "void f() { \"unused\"; Print(\"x\"); }\nvoid g() { Print(\"y\"); \"tail\"; }",
    // 15: functions printed out of index order, with prototypes
    "void b();\nvoid a() { b(); Print(\"a\"); }\nvoid b() { Print(\"b\"); }",
    // 16: object variables, usual layout
    "int object.count; int object.list[4];\nvoid f() { int x; object.count = object.count + 1; object.list[2] = 5; "
    "x = object.list[1]; }",
    // 17: object variables, raw layout
    "//@raw_object_vars\nint object.h; int object.a[3];\nvoid f() { int x; x = object.a[1]; object.h = x; }",
    // 18: object values used as ints
    "//@ignore_object_type\nint w;\nvoid f() { w = Waypoint(\"a\") + 1; }",
    // 19: a string-initialised global after a function with a string literal
    "void f() { Print(\"a\"); }\nstring s = \"late\";\nvoid g() { Print(s); }",
    // 20: floats and negation
    "float f(float a) { return -a + 2.5 * a / 3.0; }\nvoid main() { float x; x = f(1.0e10) - 0.1; }",
    // 21: strings compared and joined
    "void f(string a, string b) { string c; c = a + b; if (c == \"ab\") Print(c); if (a < b) Print(a); }",
    // 22: bit operators and unary operators
    "int f(int a, int b) { return (a & b) | (a ^ b) << 2 >> 1; }\n"
    "int g(int a) { return ~a + -a + !a; }\nint h(int a) { return a - (a - 1) * (a + 2) % 3; }",
    // 23: chained assignment and an assignment as an argument
    "void f() { int a; int b; a = b = 1; Print(IntToString((a = 3))); }",
    // 24: if/else inside a loop
    "void f() { int i; while (i < 5) { if (i & 1) { Print(\"odd\"); } else { Print(\"even\"); } i += 1; } }",
    // 25: a builtin argument that names a function
    "void Tick() { }\nvoid main() { SecondTimer(30, Tick); }",
    // 26: return without a value
    "void f(int a) { if (a) return; Print(\"x\"); }",
    // 27: constants that need hex and exponents
    "int g = 2147483647;\nvoid f() { int a; float b; a = 0xFFFFFFFF; a = 0x80000000; b = 100.0; b = 0.5; }",
    // 28: switch inside a loop, with break of the switch and continue of the loop
    "void f() { int i; while (i < 9) { i += 1; switch (i) { case 1: continue; case 2: break; default: i += 2; } "
    "Print(\"n\"); } }",
    // 29: compound assignment operators
    "void f() { int a; float b; string s; a += 1; a -= 2; a *= 3; a /= 4; a %= 5; a <<= 1; a >>= 1; a &= 7; "
    "a |= 8; a ^= 9; b += 1.0; b -= 1.0; b *= 2.0; b /= 2.0; s += \"x\"; }",
    // 30: two switches in one function, both temporaries hidden
    "void f(int a, int b) { int r; switch (a) { case 1: r = 1; } switch (b) { case 2: r = 2; break; "
    "case 3: r = 3; } }",
    // 31: an if with an empty else part
    "void f(int a) { if (a) { Print(\"y\"); } else { } }",
    // 32: globals initialised out of declaration order and a string global between functions
    "int p; int q = 3;\nvoid f() { Print(\"one\"); }\nstring t = \"two\";\nint r = 4;\nvoid g() { Print(t); }",
    // 33: logical operators
    "int f(int a, int b) { return a && (b || a) && !(a == b); }",
    // 34: a script function named like a builtin that the stock game knew by a placeholder name
    "int IsFriendly(int a) { return a; }\nvoid f() { int x; x = Unknownb8(1); x = IsFriendly(3); }",
    // 35: a function named by a string literal
    "void \"do\"() { }\nvoid g() { \"do\"(); }",
};

struct RoundTrip {
    CompileResult first;
    Decompiled decompiled;
    CompileResult second;
};

RoundTrip roundTrip(const std::string& source, bool withDebugInfo) {
    RoundTrip t;
    t.first = compile(source, test::objectVarsAllowed());
    if (!t.first.program)
        return t;
    DecompileOptions options;
    options.preferEmbeddedSource = true;
    if (withDebugInfo)
        options.debugInfo = &t.first.debugInfo;
    t.decompiled = decompile(*t.first.program, options);
    t.second = compile(t.decompiled.source, test::objectVarsAllowed());
    return t;
}

std::string notesOf(const Decompiled& d) {
    std::string out;
    for (const std::string& n : d.notes)
        out += n + "\n";
    return out;
}

class DecompileRoundTrip : public ::testing::TestWithParam<std::size_t> {};

TEST_P(DecompileRoundTrip, CompilesBackToTheSameBytes) {
    const std::string& source = kCorpus[GetParam()];
    for (bool withDebug : {false, true}) {
        SCOPED_TRACE(withDebug ? "with debug information" : "without debug information");
        RoundTrip t = roundTrip(source, withDebug);
        ASSERT_TRUE(t.first.program) << test::problemsOf(t.first);
        EXPECT_TRUE(t.decompiled.notes.empty()) << notesOf(t.decompiled) << t.decompiled.source;
        EXPECT_TRUE(t.decompiled.identical) << t.decompiled.source;
        ASSERT_TRUE(t.second.program) << test::problemsOf(t.second) << t.decompiled.source;
        EXPECT_EQ(writeProgram(*t.second.program), writeProgram(*t.first.program)) << t.decompiled.source;
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, DecompileRoundTrip, ::testing::Range<std::size_t>(0, kCorpus.size()));

TEST(DecompileRoundTrip, DebugNamesComeBack) {
    RoundTrip t = roundTrip(
        "int total = 1;\nint object.hits;\nint add(int left, int right) { int sum; sum = left "
        "+ right; return sum; }",
        true);
    EXPECT_NE(t.decompiled.source.find("int total = 1;"), std::string::npos) << t.decompiled.source;
    EXPECT_NE(t.decompiled.source.find("int add(int left, int right)"), std::string::npos) << t.decompiled.source;
    EXPECT_NE(t.decompiled.source.find("sum = left + right;"), std::string::npos) << t.decompiled.source;
    RoundTrip plain = roundTrip(
        "int total = 1;\nint add(int left, int right) { int sum; sum = left + right; "
        "return sum; }",
        false);
    EXPECT_NE(plain.decompiled.source.find("int add(int a0, int a1)"), std::string::npos) << plain.decompiled.source;
    EXPECT_NE(plain.decompiled.source.find("int g4 = 1;"), std::string::npos) << plain.decompiled.source;
}

} // namespace
} // namespace qor::script
