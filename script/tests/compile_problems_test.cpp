// Errors and warnings of the compiler with their exact texts and positions.

#include "compile_helpers.h"

#include <gtest/gtest.h>

namespace qor::script {
namespace {

using test::problemsOf;

struct ProblemCase {
    std::string_view source;
    std::string problems;
};

void expectProblems(const ProblemCase* begin, const ProblemCase* end, const CompileOptions& options) {
    for (const ProblemCase* c = begin; c != end; ++c) {
        CompileResult r = compile(c->source, options);
        EXPECT_EQ(problemsOf(r), c->problems) << c->source;
        bool error = c->problems.find(" error: ") != std::string::npos;
        EXPECT_EQ(r.program.has_value(), !error) << c->source;
    }
}

TEST(CompileProblemsTest, Declarations) {
    const ProblemCase cases[] = {
        {"int g; int g = 1; void f() { int x; x = g; }", ""},
        {"int g = 1; int g = 2;", "1:16 error: the global g has two initialisers"},
        {"int g; float g;", "1:14 error: the global g is declared again with another type"},
        {"int g[2]; int g[3];", "1:15 error: the global g is declared again with another type"},
        {"int self;", "1:5 error: 'self' is a name of the language"},
        {"int SELF;", "1:5 error: 'SELF' is a name of the language"},
        {"void f(int TRUE) { }", "1:12 error: 'TRUE' is a name of the language"},
        {"int Self;", ""},
        {"int Random;", "1:5 error: 'Random' is a builtin's name"},
        {"void f() { } int f;", "1:18 error: 'f' is a function's name"},
        {"int g; void f() { int g; }", "1:23 error: 'g' is already a global variable"},
        {"void f() { int x; } int x;", ""},
        {"void f() { int x; { int x; } }", "1:25 error: 'x' is already declared in this function"},
        {"void f() { { int x; } { int x; } }", ""},
        {"void f(int a, int a) { }", "1:19 error: 'a' is already declared in this function"},
        {"void GLOBAL() { }", "1:6 error: GLOBAL is the name of the script's own first two functions"},
        {"void \"\"() { }", "1:6 error: a function's name must be 1 to 1023 bytes"},
        {"void IsPet() { } void IsFriendly() { } void ImmediateUnBlind() { }", ""},
        {"void Unknownb9() { }", "1:6 error: 'Unknownb9' is a builtin's name"},
        {"void FrameTimer() { }", "1:6 error: 'FrameTimer' is a builtin's name"},
        {"void \"FrameTimer\"() { }", ""},
        {"void Wait(int n) { } void Test1() { Wait(1); }", ""},
        {"int f(int a); int f(float a) { return 1; }",
         "1:19 error: the function f doesn't match its earlier declaration"},
        {"void f() { } void f() { }", "1:19 error: the function f is defined twice"},
        {"void p(); void f() { }", "1:6 error: the function p is declared but never defined"},
        {"int object.a; int object.a;",
         "1:12 warning: object variables work only in QoR Core: GAME.EXE never "
         "gives objects their storage, so a script that reads or writes one crashes "
         "the game there (docs/original_bugs.md)\n1:26 error: object.a is declared "
         "twice"},
    };
    expectProblems(std::begin(cases), std::end(cases), test::objectVarsAllowed());
}

TEST(CompileProblemsTest, DisallowedObjectVariablesExplainOnceThenBriefly) {
    CompileResult r = compile("int object.a; void f() { object.a = 1; }", {});
    EXPECT_EQ(problemsOf(r),
              "1:12 error: object.a: object variables are a QoR Core-only feature and are off. The original game never "
              "gives objects their storage and crashes on a script that uses them, so a map with them needs a QoR Core "
              "server. To allow them: in the map editor, Editor Settings > \"Allow QoR Core-only script features "
              "(object variables)\"\n"
              "1:26 error: object.a: object variables are off (a QoR Core-only feature; the first error says how to "
              "allow them)");
    EXPECT_TRUE(r.objectVariablesRefused);
    EXPECT_FALSE(compile("int a;", {}).objectVariablesRefused);
}

TEST(CompileProblemsTest, Expressions) {
    const ProblemCase cases[] = {
        {"void f() { int a; a = a + 1.0; }", "1:25 error: the operands of '+' are a int and a float"},
        {"void f() { int a; a = a % 1.0; }", "1:25 error: the operands of '%' are a int and a float"},
        {"void f() { float a; a = a % 1.0; }", "1:27 error: '%' doesn't work on floats"},
        {"void f() { object a; int b; b = a < a; }", "1:35 error: '<' doesn't work on objects"},
        {"void f() { string s; s = -\"x\"; }", "1:26 error: can't negate a string"},
        {"void f() { string a; a = +\"x\"; }", "1:26 error: unary + needs an int or a float"},
        {"void f() { int a; a = !1.5; }", "1:23 error: '!' needs an int, not a float"},
        {"void f() { int a[2]; a = 1; }", "1:22 error: the array a must be indexed"},
        {"void f() { int a[2]; int b; b = a; }", "1:33 error: the array a must be indexed"},
        {"void f() { int b; b = Random; }", "1:23 error: the builtin Random needs ( ) to be called"},
        {"void f() { int b; b = zz; }", "1:23 error: no variable or function named zz"},
        {"void g() { } void f() { int b; b = g; }",
         "1:36 error: the function g is used as a value (only a builtin's "
         "function argument takes one)"},
        {"void f() { int b; b = 1[2]; }", "1:24 error: only an array variable can be indexed"},
        {"void f() { int b; b = q[2]; }", "1:23 error: no variable named q"},
        {"void f() { int b; b = b[2]; }", "1:23 error: b isn't an array"},
        {"void f() { int a[3]; int b; b = a[1.5]; }", "1:35 error: an array index must be an int, not a float"},
        {"void f() { q = 1; }", "1:12 error: no variable named q"},
        {"void f() { self = 1; }", "1:12 error: can't assign to self"},
        {"void f() { 1 = 2; }", "1:12 error: can only assign to a variable or an array element"},
        {"void f() { int a; a = \"s\"; }", "1:21 error: can't assign a string to the int a"},
        {"void f() { object a; a += a; }", "1:24 error: '+=' doesn't work on objects"},
        {"void f() { string s; s -= s; }", "1:24 error: '-=' doesn't work on strings"},
        {"void f() { assert(); }",
         "1:12 error: assert takes a condition and, optionally, a message (a string literal)"},
        {"void f() { assert(1, 2); }", "1:22 error: assert's message must be a string literal"},
        {"void f() { int a; a = assert(1); }", "1:23 error: assert is a statement, not a value"},
        {"void f() { assert(1.5); }", "1:19 error: assert's condition must be an int, not a float"},
        {"void f() { Wait(1); }",
         "1:12 error: Wait(frames) works only in a test: a void function named Test* with "
         "no arguments (the test runner calls it again after the frames)"},
        {"void TestA(int a) { Wait(1); }",
         "1:21 error: Wait(frames) works only in a test: a void function named "
         "Test* with no arguments (the test runner calls it again after the frames)"},
        {"void TestA() { Wait(1, 2); }", "1:16 error: Wait takes one argument: the frames to wait (an int)"},
        {"void TestA() { int a; a = Wait(1); }", "1:27 error: Wait is a statement, not a value"},
        {"void TestA() { Wait(1.5); }", "1:21 error: Wait's frames must be an int, not a float"},
        {"void f() { Random(1); }", "1:12 error: Random takes 2 arguments, not 1"},
        {"void f() { Print(1, zz); }", "1:12 error: Print takes 1 argument, not 2"},
        {"void f() { Random(1.5, \"x\"); }",
         "1:19 error: Random's argument 1 is a int, not a float\n"
         "1:24 error: Random's argument 2 is a int, not a string"},
        {"void f() { SecondTimer(1, 2); }",
         "1:27 error: SecondTimer's argument 2 is a function (a function's name), "
         "not a int"},
        {"void f() { SecondTimer(1, \"nope\"); }", "1:27 error: no function named \"nope\""},
        {"void f() { int a; a = Print(\"x\"); }", "1:23 error: Print doesn't return a value"},
        {"void f() { int g; g(); }", "1:19 error: g is a variable, not a function"},
        {"void f() { nope(); }", "1:12 error: no function named nope"},
        {"void f() { \"Print\"(\"x\"); }", "1:12 error: no function named Print"},
        {"int g = object.a; int object.a;",
         "1:9 error: no object variable object.a (declare it at the top level: int "
         "object.a;)\n1:30 warning: object variables work only in QoR Core: "
         "GAME.EXE never gives objects their storage, so a script that reads or "
         "writes one crashes the game there (docs/original_bugs.md)"},
        {"int object.a; int g = object.a;",
         "1:12 warning: object variables work only in QoR Core: GAME.EXE never "
         "gives objects their storage, so a script that reads or writes one "
         "crashes the game there (docs/original_bugs.md)\n1:23 error: object.a in "
         "a global's initialiser: GLOBAL runs with no object"},
        {"float g = 1;", "1:11 error: can't initialise the float g with a int"},
        {"void f() { float x = 1; }", "1:18 error: can't initialise the float x with a int"},
    };
    expectProblems(std::begin(cases), std::end(cases), test::objectVarsAllowed());
}

TEST(CompileProblemsTest, ACallWithTheWrongCountCompilesNoArgument) {
    CompileResult r = compile("void f() { Random(zz); }", {});
    EXPECT_EQ(problemsOf(r), "1:12 error: Random takes 2 arguments, not 1");
}

TEST(CompileProblemsTest, Statements) {
    const ProblemCase cases[] = {
        {"void f() { if (1.5) ; }", "1:16 error: if's condition must be an int, not a float"},
        {"void f() { while (\"s\") ; }", "1:19 error: while's condition must be an int, not a string"},
        {"void f() { for (; 1.0; ) ; }", "1:19 error: for's condition must be an int, not a float"},
        {"void f() { __goto_ifnot(1.0, l); l: ; }", "1:25 error: __goto_ifnot's condition must be an int, not a float"},
        {"void f() { switch (1.5) { } }", "1:12 error: a switch's value must be an int, not a float"},
        {"void f() { switch (1) { default: default: } }", "1:34 error: a switch with two defaults"},
        {"void f() { switch (1) { case 1.5: } }", "1:30 error: the case is a float, the switch's value a int"},
        {"void f() { switch (1) { { case 1: } } }", "1:27 error: case outside a switch's own block"},
        {"void f() { default: }", "1:12 error: default outside a switch's own block"},
        {"void f() { break; }", "1:12 error: break outside a loop or switch"},
        {"void f() { switch (1) { case 1: continue; } }", "1:33 error: continue outside a loop"},
        {"void f() { return 1; }", "1:12 error: the void function f can't return a value"},
        {"int f() { return 1.5; }", "1:11 error: the function f returns int, not float"},
        {"int f() { return; }",
         "1:5 warning: the function f never returns a value\n"
         "1:11 error: the function f must return a int"},
        {"int f() { }", "1:5 warning: the function f never returns a value"},
        {"void f() { l: l: goto l; }", "1:15 error: the label l is defined twice"},
        {"void f() { goto nowhere; } void g() { nowhere: ; }",
         "1:12 error: no label nowhere in f\n1:39 warning: the label nowhere is never used"},
        {"void f() { l: ; }", "1:12 warning: the label l is never used"},
    };
    expectProblems(std::begin(cases), std::end(cases), {});
}

TEST(CompileProblemsTest, ProblemsAreSortedByPositionKeepingTheirOrder) {
    CompileResult r = compile("void p();\nvoid f() { x = 1; }", {});
    EXPECT_EQ(problemsOf(r),
              "1:6 error: the function p is declared but never defined\n"
              "2:12 error: no variable named x");
    // A lexer error and the parser's complaint at one place stay one error.
    CompileResult twice = compile("void f() { int a; a = 1 $; }", {});
    EXPECT_EQ(problemsOf(twice), "1:25 error: unexpected character '$'");
    // Errors from every stage: the whole-program stage does not run after a syntax error.
    CompileResult syntax = compile("void f() { zz = 1; }\nint a = ;\nint b = ;", {});
    EXPECT_EQ(problemsOf(syntax), "2:9 error: expected an expression but found ';'");
}

TEST(CompileProblemsTest, CompileFlags) {
    CompileResult unknown = compile("//@fast\nvoid f() { }", {});
    EXPECT_EQ(problemsOf(unknown), "1:1 warning: unknown compile flag //@fast");
    EXPECT_TRUE(unknown.program);
    CompileResult twoWords = compile("void f() { //@raw_object_vars please\n}", {});
    EXPECT_EQ(problemsOf(twoWords), "1:12 warning: unknown compile flag //@raw_object_vars please");
    CompileResult empty = compile("//@  \n", {});
    EXPECT_EQ(problemsOf(empty), "1:1 warning: unknown compile flag //@");
    // A flag inside a function switches the whole compile.
    CompileResult late =
        compile("int object.a; void f() { object.a = 1; //@raw_object_vars   \n}", test::objectVarsAllowed());
    ASSERT_TRUE(late.program);
    EXPECT_EQ(late.program->functions[0].symbolSizes, (std::vector<std::uint32_t>{0, 1}));
}

TEST(CompileProblemsTest, TopLevelRecoverySkipsToTheNextSemicolonOrBrace) {
    // After `int a = ;` the next declaration up to its ';' is skipped, so its error is not reported.
    CompileResult r = compile("int a = ;\nint b = ;\nint c = ;", {});
    EXPECT_EQ(problemsOf(r),
              "1:9 error: expected an expression but found ';'\n"
              "3:9 error: expected an expression but found ';'");
    CompileResult brace = compile("}\nint x = ;", {});
    EXPECT_EQ(problemsOf(brace),
              "1:1 error: expected a declaration (a type: int, float, string, object or void) but found '}'\n"
              "2:9 error: expected an expression but found ';'");
}

} // namespace
} // namespace qor::script
