// Small sources and the code words they compile to.

#include "compile_helpers.h"

#include <gtest/gtest.h>

namespace qor::script {
namespace {

using test::codeOf;
using test::problemsOf;

struct CodeCase {
    std::string_view name;
    std::string_view source;
    std::string_view function;
    std::string code;
};

TEST(CompileCodeTest, CorpusCompilesToTheExpectedWords) {
    const CodeCase cases[] = {
        {"store to the first local", "void f() { int x; x = 1; }", "f", "LoadVarPtr 0 0, PushInt 1, StoreInt, Return"},
        {"if with else", "void f() { int x; if (x) x = 1; else x = 2; }", "f",
         "LoadVarInt 0 0, JumpIfNot 13, LoadVarPtr 0 0, PushInt 1, StoreInt, Jump 19, LoadVarPtr 0 0, PushInt 2, "
         "StoreInt, Return"},
        {"while with break and continue", "void f() { int x; while (x) { if (x) break; continue; } }", "f",
         "LoadVarInt 0 0, JumpIfNot 16, LoadVarInt 0 0, JumpIfNot 12, Jump 16, Jump 0, Jump 0, Return"},
        {"for: continue goes to the step", "void f() { int i; for (i = 0; i < 3; i += 1) { continue; } }", "f",
         "LoadVarPtr 0 0, PushInt 0, StoreInt, LoadVarInt 0 0, PushInt 3, IntLt, JumpIfNot 24, Jump 16, "
         "LoadVarPtr 0 0, PushInt 1, StoreIntAdd, Jump 6, Return"},
        {"for without a condition", "void f() { for (;;) break; }", "f", "Jump 4, Jump 0, Return"},
        {"switch with its hidden local after the body's",
         "void f() { switch (Random(1, 2)) { case 1: int y; y = 5; case 2: break; default: } }", "f",
         "LoadVarPtr 0 1, PushInt 1, PushInt 2, CallBuiltin 45, StoreInt, LoadVarInt 0 1, PushInt 1, IntEq, "
         "JumpIf 28, LoadVarInt 0 1, PushInt 2, IntEq, JumpIf 34, Jump 36, LoadVarPtr 0 0, PushInt 5, StoreInt, "
         "Jump 36, Return"},
        {"switch on an assigned local", "void f() { int v; switch (v = 3) { case 3: v = 4; } }", "f",
         "LoadVarPtr 0 0, PushInt 3, StoreInt, LoadVarInt 0 0, PushInt 3, IntEq, JumpIf 16, Jump 22, "
         "LoadVarPtr 0 0, PushInt 4, StoreInt, Return"},
        {"switch default", "void f() { int v; switch (v = 1) { default: v = 2; case 1: } }", "f",
         "LoadVarPtr 0 0, PushInt 1, StoreInt, LoadVarInt 0 0, PushInt 1, IntEq, JumpIf 22, Jump 16, "
         "LoadVarPtr 0 0, PushInt 2, StoreInt, Return"},
        {"continue in a switch reaches the loop",
         "void f() { int v; while (1) { switch (v = 1) { case 1: continue; } } }", "f",
         "PushInt 1, JumpIfNot 24, LoadVarPtr 0 0, PushInt 1, StoreInt, LoadVarInt 0 0, PushInt 1, IntEq, "
         "JumpIf 20, Jump 22, Jump 0, Jump 0, Return"},
        {"assert on line 2", "void f() {\n  assert(1); }", "f",
         "PushInt 1, JumpIf 8, PushString 0, CallBuiltin 36, Return"},
        {"the Wait prelude of a test", "void Test1() { Wait(2); Wait(3); }", "Test1",
         "LoadVarInt 0 0, PushInt 1, IntEq, JumpIf 29, LoadVarInt 0 0, PushInt 2, IntEq, JumpIf 48, "
         "LoadVarPtr 0 0, PushInt 1, StoreInt, PushInt 2, PushInt 2, CallBuiltin 10, Return0, "
         "LoadVarPtr 0 0, PushInt 0, StoreInt, "
         "LoadVarPtr 0 0, PushInt 2, StoreInt, PushInt 3, PushInt 2, CallBuiltin 10, Return0, "
         "LoadVarPtr 0 0, PushInt 0, StoreInt, Return"},
        {"chained assignment", "void f() { int a; int b; a = b = 3; }", "f",
         "LoadVarPtr 0 0, LoadVarPtr 0 1, PushInt 3, StoreInt, StoreInt, Return"},
        {"a script call pushes its arguments last to first", "int f(int a, int b) { return a; } void g() { f(1, 2); }",
         "g", "PushInt 2, PushInt 1, CallScript 2, Return"},
        {"parameter 0 is the first argument", "int f(int a, int b) { return a; } void g() { f(1, 2); }", "f",
         "LoadVarInt 0 0, Return0, Return"},
        {"a builtin call pushes first to last", "void g() { Random(1, 2); }", "g",
         "PushInt 1, PushInt 2, CallBuiltin 45, Return"},
        {"strings joined", "void f() { string s; s = \"a\" + \"b\"; }", "f",
         "LoadVarPtr 0 0, PushString 0, PushString 1, StringAdd, StoreString, Return"},
        {"global initialisers in order", "int g = 5; float h = 1.5; string s = \"x\";", "GLOBAL",
         "LoadVarPtr 1 4, PushInt 5, StoreInt, LoadVarPtr 1 5, PushFloat 1069547520, StoreFloat, "
         "LoadVarPtr 1 6, PushString 0, StoreString, Return"},
        {"goto forward", "void f() { goto end; end: ; }", "f", "Jump 2, Return"},
        {"__goto_if backward", "void f() { top: __goto_if(1, top); }", "f", "PushInt 1, JumpIf 0, Return"},
        {"a lone string statement emits nothing", "void f() { \"note\"; (\"kept\"); }", "f", "PushString 1, Return"},
        {"unary operators", "void f() { int a; float b; a = -a + ~a + !a; b = -b; }", "f",
         "LoadVarPtr 0 0, LoadVarInt 0 0, IntNeg, LoadVarInt 0 0, IntNot, IntAdd, LoadVarInt 0 0, BoolNot, IntAdd, "
         "StoreInt, LoadVarPtr 0 1, LoadVarFloat 0 1, FloatNeg, StoreFloat, Return"},
        {"objects compare with == only", "void f() { object a; int b; b = a == a; }", "f",
         "LoadVarPtr 0 1, LoadVarInt 0 0, LoadVarInt 0 0, IntEq, StoreInt, Return"},
        {"array element store and read", "int g[4]; void f() { g[1] = g[2]; }", "f",
         "LoadVarPtr 1 4, PushInt 1, IndexPtr, LoadVarPtr 1 4, PushInt 2, IndexInt, StoreInt, Return"},
        {"a function named where a builtin takes one",
         "void Cb() { } void f() { SecondTimer(30, Cb); SecondTimer(1, \"Cb\"); }", "f",
         "PushInt 30, PushInt 2, CallBuiltin 9, PushInt 1, PushInt 2, CallBuiltin 9, Return"},
        {"return with a value", "float f() { return 2.0; }", "f", "PushFloat 1073741824, Return0, Return"},
    };
    for (const CodeCase& c : cases) {
        CompileResult r = compile(c.source, {});
        EXPECT_EQ(problemsOf(r), "") << c.name;
        EXPECT_EQ(codeOf(r, c.function), c.code) << c.name;
        if (r.program)
            test::expectDebugInfoAgrees(*r.program, r.debugInfo, c.name);
    }
}

TEST(CompileCodeTest, AssertPrintsItsLineAndMessage) {
    CompileResult r = compile("void f() {\n\n  assert(0, \"boom\");\n  assert(1); }", {});
    ASSERT_TRUE(r.program);
    EXPECT_EQ(r.program->strings, (std::vector<std::string>{"ASSERT line 3: boom", "ASSERT line 4: assertion failed"}));
    ASSERT_EQ(r.debugInfo.strings.size(), 2u);
    EXPECT_EQ(r.debugInfo.strings[0], (StringPosition{0, 3, 13})); // the message literal
    EXPECT_EQ(r.debugInfo.strings[1], (StringPosition{1, 4, 3}));  // the call
}

TEST(CompileCodeTest, ObjectVariableElementReads) {
    CompileResult r = compile("int object.h; int object.a[3]; void f() { int x; x = object.a[1]; object.h = x; }",
                              test::objectVarsAllowed());
    EXPECT_EQ(codeOf(r, "f"),
              "LoadVarPtr 0 0, LoadVarPtr 0 -3, PushInt 1, IndexPtr, PushInt 0, StoreIntAdd, StoreInt, "
              "LoadVarPtr 0 -2, LoadVarInt 0 0, StoreInt, Return");
    ASSERT_TRUE(r.program);
    EXPECT_EQ(r.program->functions[0].symbolSizes, (std::vector<std::uint32_t>{0, 1, 1, 3}));

    CompileResult raw =
        compile("//@raw_object_vars\nint object.h; int object.a[3]; void f() { int x; x = object.a[1]; object.h = x; }",
                test::objectVarsAllowed());
    EXPECT_EQ(codeOf(raw, "f"),
              "LoadVarPtr 0 0, LoadVarPtr 0 -2, PushInt 1, IndexInt, StoreInt, LoadVarPtr 0 -1, LoadVarInt 0 0, "
              "StoreInt, Return");
    EXPECT_EQ(problemsOf(raw),
              "2:12 warning: object variables work only in QoR Core: GAME.EXE never gives objects their storage, so a "
              "script that reads or writes one crashes the game there (docs/original_bugs.md)\n"
              "2:62 warning: reading an element of object.a with //@raw_object_vars: the VM's IndexInt reads below the "
              "object's variables there, so this reads 0 (drop the flag to read it)\n"
              "2:67 warning: a store to object.h goes to the function's own first local, not the object: it is at "
              "offset 0 of the object's variables and the VM negates that offset to 0 (declare it after another, or "
              "drop //@raw_object_vars)");
    ASSERT_TRUE(raw.program);
    EXPECT_EQ(raw.program->functions[0].symbolSizes, (std::vector<std::uint32_t>{0, 1, 3}));
}

TEST(CompileCodeTest, IgnoreObjectTypeReadsObjectAsInt) {
    CompileResult r = compile("//@ignore_object_type\nobject o; void f(object a); void f(int a) { o = a + 1; }", {});
    EXPECT_EQ(problemsOf(r), "");
    EXPECT_EQ(codeOf(r, "f"), "LoadVarPtr 1 4, LoadVarInt 0 0, PushInt 1, IntAdd, StoreInt, Return");
    CompileResult strict = compile("object o; void f(object a); void f(int a) { }", {});
    EXPECT_EQ(problemsOf(strict), "1:34 error: the function f doesn't match its earlier declaration");
}

TEST(CompileCodeTest, FunctionLayoutAndResultWords) {
    CompileResult r = compile("int f(int a, string b) { int c[5]; float d; return a; } void g();\nvoid g() { }", {});
    ASSERT_TRUE(r.program);
    const ScriptFunction& f = r.program->functions[2];
    EXPECT_EQ(f.name, "f");
    EXPECT_EQ(f.resultWords, 1u);
    EXPECT_EQ(f.argumentWords, 2u);
    EXPECT_EQ(f.symbolSizes, (std::vector<std::uint32_t>{1, 1, 5, 1}));
    EXPECT_EQ(f.symbolOffsets, (std::vector<std::uint32_t>{0, 1, 2, 7}));
    EXPECT_EQ(f.localWords, 8u);
    EXPECT_EQ(r.program->functions[3].name, "g");
    EXPECT_EQ(r.program->functions[3].resultWords, 0u);
}

} // namespace
} // namespace qor::script
