// Whole programs: the two GLOBAL functions, the embedded source, the debug
// information's agreement with the compiled script, string counts, the Wait
// prelude, and the faults that must give errors instead of exceptions.

#include "compile_helpers.h"
#include "script/object_file.h"
#include "script/verifier.h"

#include <gtest/gtest.h>

#include <string>

namespace qor::script {
namespace {

using test::codeOf;
using test::expectDebugInfoAgrees;
using test::problemsOf;

const std::string_view kCorpus[] = {
    "",
    "int g = 5; float h = 1.5; string s = \"x\"; int arr[3];",
    "void f() { int x; if (x) x = 1; else x = 2; }",
    "void f() { int i; for (i = 0; i < 3; i += 1) { if (i) continue; break; } while (i) i -= 1; }",
    "void f() { switch (Random(1, 2)) { case 1: int y; y = 5; case 2: break; default: } }",
    "void g(int a, string b); void f() { g(1, \"x\"); } void g(int a, string b) { int c[4]; c[a] = 1; }",
    "void Test1() { string s; s = \"a\"; Wait(2); assert(1, \"done\"); Wait(3); }",
    "int object.hp; int object.list[4]; void MapEntry() { object.hp = object.list[2]; }",
    "//@raw_object_vars\nint object.hp; void f() { int x; x = object.hp; }",
    "void \"Move%Spot%120%-4\"() { Print(\"x\"); }",
    "void f() { l: __goto_ifnot(1, l); goto l; }",
};

TEST(CompileProgramTest, EmptySourceGivesTheTwoGlobalFunctions) {
    CompileResult r = compile("", {});
    ASSERT_TRUE(r.program);
    EXPECT_TRUE(r.problems.empty());
    ASSERT_EQ(r.program->functions.size(), 2u);
    for (const ScriptFunction& f : r.program->functions) {
        EXPECT_EQ(f.name, "GLOBAL");
        EXPECT_EQ(f.code, std::vector<std::uint32_t>{72});
    }
    EXPECT_EQ(r.program->functions[0].symbolSizes, std::vector<std::uint32_t>{0});
    EXPECT_EQ(r.program->functions[1].symbolSizes, (std::vector<std::uint32_t>{1, 1, 1, 1}));
    EXPECT_TRUE(r.program->strings.empty());
    ASSERT_EQ(r.debugInfo.globals.size(), 4u);
    EXPECT_EQ(r.debugInfo.globals[0].name, "SELF");
    EXPECT_EQ(r.debugInfo.globals[3].name, "FALSE");
    EXPECT_EQ(r.debugInfo.version, 1);

    CompileOptions embed;
    embed.embedSource = true;
    CompileResult kept = compile("", embed);
    ASSERT_TRUE(kept.program);
    EXPECT_EQ(kept.program->strings, std::vector<std::string>{"VEVOVAZEV3.0"});
    EXPECT_TRUE(kept.debugInfo.embeddedSource);
    EXPECT_TRUE(kept.debugInfo.strings.empty());
    EXPECT_EQ(embeddedSource(kept.program->strings), std::optional<std::string>(""));
}

TEST(CompileProgramTest, EmbeddedSourceIsStringZero) {
    CompileOptions embed;
    embed.embedSource = true;
    const std::string source = "void f() { Print(\"hi\"); }\n";
    CompileResult r = compile(source, embed);
    ASSERT_TRUE(r.program);
    EXPECT_EQ(embeddedSource(r.program->strings), std::optional<std::string>(source));
    EXPECT_EQ(r.program->strings[1], "hi");
    EXPECT_EQ(r.debugInfo.strings[0].index, 1u);
    EXPECT_EQ(embeddedSource({"VEVOVAZEV3."}), std::nullopt);
    EXPECT_EQ(embeddedSource({"other"}), std::nullopt);
    EXPECT_EQ(embeddedSource({}), std::nullopt);
}

TEST(CompileProgramTest, DebugInformationAgreesForEveryCorpusScript) {
    for (std::string_view source : kCorpus) {
        CompileResult r = compile(source, test::objectVarsAllowed());
        for (const Problem& p : r.problems)
            EXPECT_EQ(p.severity, Severity::Warning) << source << ": " << p.message;
        ASSERT_TRUE(r.program) << source;
        expectDebugInfoAgrees(*r.program, r.debugInfo, source);
        // What compile hands out verifies and reads back as itself.
        for (std::size_t i = 0; i < r.program->functions.size(); ++i)
            EXPECT_EQ(verify(*r.program, i), std::nullopt) << source;
        std::vector<std::uint8_t> bytes = writeProgram(*r.program);
        Program again = readProgram(bytes);
        EXPECT_EQ(again.functions, r.program->functions) << source;
        // And the debug information survives its JSON text.
        std::optional<DebugInfo> read = readDebugInfo(writeDebugInfo(r.debugInfo));
        ASSERT_TRUE(read) << source;
        EXPECT_EQ(*read, r.debugInfo) << source;
    }
}

TEST(CompileProgramTest, DebugRecordsFollowFunctionNumbersAndPositions) {
    CompileResult r = compile("void b();\nvoid a(int p) { int q; q = p; }\nvoid b() { a(1); }\nint g = 2;", {});
    ASSERT_TRUE(r.program);
    ASSERT_EQ(r.debugInfo.functions.size(), 2u);
    EXPECT_EQ(r.debugInfo.functions[0].name, "b"); // number 2: the prototype came first
    EXPECT_EQ(r.debugInfo.functions[1].name, "a");
    const FunctionDebugInfo& a = r.debugInfo.functions[1];
    EXPECT_EQ(a.line, 2u);
    EXPECT_EQ(a.column, 6u);
    ASSERT_EQ(a.symbols.size(), 2u);
    EXPECT_EQ(a.symbols[0], (VariableDebugInfo{"p", 1, 0, 1, 2, 12}));
    EXPECT_EQ(a.symbols[1], (VariableDebugInfo{"q", 1, 1, 1, 2, 21}));
    EXPECT_EQ(a.lines, (std::vector<LineEntry>{{0, 2, 21}, {0, 2, 24}}));
    ASSERT_EQ(r.debugInfo.globalInits.size(), 1u);
    EXPECT_EQ(r.debugInfo.globalInits[0], (GlobalInit{4, 0, 6, 4, 5}));
}

TEST(CompileProgramTest, StringCountLimits) {
    auto withStrings = [](int n) {
        std::string s = "void f() {";
        for (int i = 0; i < n; ++i)
            s += " \"s\";";
        return s + " }";
    };
    EXPECT_EQ(problemsOf(compile(withStrings(960), {})), "");
    EXPECT_EQ(problemsOf(compile(withStrings(961), {})),
              "1:1 warning: 961 string constants leave few of the game's 1024 strings for the ones made while it runs");
    EXPECT_EQ(problemsOf(compile(withStrings(1024), {})),
              "1:1 warning: 1024 string constants leave few of the game's 1024 strings for the ones made while it "
              "runs");
    CompileResult over = compile(withStrings(1025), {});
    EXPECT_EQ(problemsOf(over), "1:1 error: 1025 string constants: the game's string table holds 1024");
    EXPECT_FALSE(over.program);
    CompileOptions embed;
    embed.embedSource = true;
    EXPECT_EQ(problemsOf(compile(withStrings(960), embed)),
              "1:1 warning: 961 string constants leave few of the game's 1024 strings for the ones made while it runs");
}

TEST(CompileProgramTest, WaitPreludeOnlyForVoidParameterlessTests) {
    CompileResult r = compile("void Test1() { Wait(1); }", {});
    ASSERT_TRUE(r.program);
    EXPECT_EQ(r.program->functions[2].symbolSizes, std::vector<std::uint32_t>{1});
    EXPECT_EQ(r.debugInfo.functions[0].symbols[0].name, "");
    const char* refused =
        "Wait(frames) works only in a test: a void function named Test* with no arguments (the test runner calls it "
        "again after the frames)";
    EXPECT_EQ(problemsOf(compile("int Test2() { Wait(1); return 0; }", {})), std::string("1:15 error: ") + refused);
    EXPECT_EQ(problemsOf(compile("void TestWait(int a) { Wait(1); }", {})), std::string("1:24 error: ") + refused);
    CompileResult own = compile("void Wait(int n) { } void Test1() { Wait(1); }", {});
    EXPECT_EQ(codeOf(own, "Test1"), "PushInt 1, CallScript 2, Return");
}

TEST(CompileProgramTest, VariableWordsPastTheCapAreAnErrorNotAnException) {
    struct Case {
        std::string_view source;
        std::string problems;
    } cases[] = {
        {"int a[5000000];", "1:5 error: 'a' takes the script's variables past 4194304 words"},
        {"int a[2147483648];", "1:5 error: 'a' takes the script's variables past 4194304 words"},
        {"int a[4294967295];", "1:5 error: 'a' takes the script's variables past 4194304 words"},
        {"void f() { int a[3000000]; }\nvoid g() { int b[3000000]; }",
         "2:16 error: 'b' takes the script's variables past 4194304 words"},
        {"int g[3000000]; void f(int p) { int a[1194299]; }", ""},
        {"int g[3000000]; void f(int p) { int a[1194300]; }",
         "1:37 error: 'a' takes the script's variables past 4194304 words"},
    };
    for (const Case& c : cases) {
        CompileResult r = compile(c.source, {});
        EXPECT_EQ(problemsOf(r), c.problems) << c.source;
        EXPECT_EQ(r.program.has_value(), c.problems.empty()) << c.source;
    }
    CompileResult object = compile("int object.big[4194303];", test::objectVarsAllowed());
    EXPECT_EQ(problemsOf(object),
              "1:12 warning: object variables work only in QoR Core: GAME.EXE never gives objects their storage, so a "
              "script that reads or writes one crashes the game there (docs/original_bugs.md)\n"
              "1:12 error: 'object.big' takes the script's variables past 4194304 words");
}

TEST(CompileProgramTest, ZeroBytesAreErrorsWhereTheScriptWouldCutThem) {
    CompileResult literal = compile(std::string("void f() { Print(\"a\\0b\"); }"), {});
    EXPECT_EQ(problemsOf(literal), "1:18 error: a string can't hold a zero byte (the compiled script cuts it there)");
    const std::string source("void f() { }\n// a \0 b\n", 22);
    EXPECT_EQ(problemsOf(compile(source, {})), "");
    CompileOptions embed;
    embed.embedSource = true;
    CompileResult kept = compile(source, embed);
    EXPECT_EQ(problemsOf(kept), "2:6 error: the source holds a zero byte, which the compiled script can't keep");
    EXPECT_FALSE(kept.program);
}

TEST(CompileProgramTest, ErrorsInSeveralBodiesAreAllReported) {
    CompileResult r = compile("void p();\nvoid f() { x = 1; }\nvoid g() { y = 1; }\n", {});
    EXPECT_EQ(problemsOf(r),
              "1:6 error: the function p is declared but never defined\n"
              "2:12 error: no variable named x\n3:12 error: no variable named y");
}

TEST(CompileProgramTest, UsesObjectVariables) {
    CompileResult plain = compile("void f() { int a; a = 1; }", {});
    ASSERT_TRUE(plain.program);
    EXPECT_FALSE(usesObjectVariables(*plain.program));
    CompileResult with = compile("int object.a;", test::objectVarsAllowed());
    ASSERT_TRUE(with.program);
    EXPECT_TRUE(usesObjectVariables(*with.program));
    Program p = *plain.program;
    p.functions[2].code = {2, 0, 0xFFFFFFFF, 72};
    EXPECT_TRUE(usesObjectVariables(p));
    EXPECT_FALSE(usesObjectVariables(Program{}));
}

} // namespace
} // namespace qor::script
