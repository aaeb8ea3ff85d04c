// The decompiler's refusals, fallbacks and printed forms: shape and string
// order checks as tables, programs built to defeat the structure, the printer's
// exact text, the embedded source and hostile depth.

#include "script/decompile.h"
#include "compile_helpers.h"
#include "script/instruction_set.h"
#include "script/object_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qor::script {
namespace {

constexpr std::uint32_t w(Opcode o) {
    return static_cast<std::uint32_t>(o);
}
constexpr std::uint32_t neg(std::int32_t v) {
    return static_cast<std::uint32_t>(v);
}

ScriptFunction function(std::string name, std::vector<std::uint32_t> symbols, std::vector<std::uint32_t> code,
                        std::uint32_t arguments = 0, std::uint32_t result = 0) {
    ScriptFunction f;
    f.name = std::move(name);
    f.symbolSizes = std::move(symbols);
    f.code = std::move(code);
    f.argumentWords = arguments;
    f.resultWords = result;
    return f;
}

// The two GLOBAL functions in their required shape, then `f` with `code`.
Program programWith(std::vector<std::uint32_t> code, std::vector<std::uint32_t> symbols = {1, 1}) {
    Program p;
    p.functions.push_back(function("GLOBAL", {0}, {72}));
    p.functions.push_back(function("GLOBAL", {1, 1, 1, 1}, {72}));
    p.functions.push_back(function("f", std::move(symbols), std::move(code)));
    return p;
}

Decompiled run(const Program& p) {
    return decompile(p, {});
}

TEST(DecompileAnalysis, RefusalsNameTheFirstBrokenRule) {
    struct Case {
        const char* message;
        std::function<void(Program&)> change;
    };
    const std::vector<Case> cases = {
        {"a script needs its two GLOBAL functions", [](Program& p) { p.functions.resize(1); }},
        {"function 0 isn't a GLOBAL holding only the object variables' layout",
         [](Program& p) { p.functions[0].code = {71}; }},
        {"an object variable of size 0",
         [](Program& p) {
             p.functions[0].symbolSizes = {0, 0};
         }},
        {"function 1 isn't a GLOBAL with the four language globals",
         [](Program& p) {
             p.functions[1].symbolSizes = {1, 1, 1};
         }},
        {"GLOBAL's first four symbols aren't one word each",
         [](Program& p) {
             p.functions[1].symbolSizes = {1, 1, 2, 1};
         }},
        {"f: the code doesn't end with Return",
         [](Program& p) {
             p.functions[2].code = {w(Opcode::PushInt), 72};
         }},
        {"f: unknown opcode 80",
         [](Program& p) {
             p.functions[2].code = {80, w(Opcode::Jump), 1, 72};
         }},
        {"f: code cut short",
         [](Program& p) {
             p.functions[2].code = {w(Opcode::LoadVarInt), 72};
         }},
        {"f: a Return before the end",
         [](Program& p) {
             p.functions[2].code = {72, 72};
         }},
        {"f: a jump into an instruction",
         [](Program& p) {
             p.functions[2].code = {w(Opcode::Jump), 1, 72};
         }},
        {"f: a jump into an instruction",
         [](Program& p) {
             p.functions[2].code = {w(Opcode::Jump), 3, 72};
         }},
        {"f: a variable's global flag that isn't 0 or 1",
         [](Program& p) {
             p.functions[2].code = {w(Opcode::LoadVarInt), 2, 0, 72};
         }},
        {"f: a negative global",
         [](Program& p) {
             p.functions[2].code = {w(Opcode::LoadVarInt), 1, neg(-1), 72};
         }},
        {"f: an object variable that isn't there",
         [](Program& p) {
             p.functions[2].code = {w(Opcode::LoadVarInt), 0, neg(-5), 72};
         }},
        {"f: an object variable that isn't there",
         [](Program& p) {
             p.functions[2].code = {w(Opcode::LoadVarInt), 0, 0x80000000u, 72};
         }},
        {"GLOBAL reads its own symbols as locals, or an object variable",
         [](Program& p) {
             p.functions[1].code = {w(Opcode::LoadVarInt), 0, 0, 72};
         }},
        {"f: a variable that isn't there",
         [](Program& p) {
             p.functions[2].code = {w(Opcode::LoadVarInt), 1, 99, 72};
         }},
        {"f: a call to function 1",
         [](Program& p) {
             p.functions[2].code = {w(Opcode::CallScript), 1, 72};
         }},
        {"f: no builtin 211",
         [](Program& p) {
             p.functions[2].code = {w(Opcode::CallBuiltin), 211, 72};
         }},
        {"f: no string 5",
         [](Program& p) {
             p.functions[2].code = {w(Opcode::PushString), 5, 72};
         }},
        {"f: an argument that isn't one word",
         [](Program& p) {
             p.functions[2].argumentWords = 2;
             p.functions[2].symbolSizes = {1};
         }},
        {"a function named 'GLOBAL'", [](Program& p) { p.functions[2].name = "GLOBAL"; }},
        {"string 1 is pushed twice",
         [](Program& p) {
             p.strings = {"a", "b"};
             p.functions[2].code = {w(Opcode::PushString), 1, w(Opcode::PushString), 1, 72};
         }},
        {"f: its strings aren't numbered in code order",
         [](Program& p) {
             p.strings = {"a", "b", "c"};
             p.functions[2].code = {w(Opcode::PushString), 0, w(Opcode::PushString), 2, 72};
         }},
        {"a global's initialiser has a string out of the source's order",
         [](Program& p) {
             p.strings = {"a", "b"};
             p.functions[1].symbolSizes = {1, 1, 1, 1, 1, 1};
             p.functions[1].code = {w(Opcode::LoadVarPtr),
                                    1,
                                    4,
                                    w(Opcode::PushString),
                                    1,
                                    w(Opcode::StoreString),
                                    w(Opcode::LoadVarPtr),
                                    1,
                                    5,
                                    w(Opcode::PushString),
                                    0,
                                    w(Opcode::StoreString),
                                    72};
         }},
        {"string constants with no function to keep them in",
         [](Program& p) {
             p.strings = {"lonely"};
             p.functions.resize(2);
         }},
    };
    for (const Case& c : cases) {
        Program p = programWith({72});
        c.change(p);
        Decompiled d = run(p);
        EXPECT_EQ(d.source, "") << c.message;
        ASSERT_EQ(d.notes.size(), 1u) << c.message;
        EXPECT_EQ(d.notes[0], c.message);
        EXPECT_FALSE(d.identical);
    }
}

// Functions print in the order of their strings; one without strings keeps
// its place after the function numbered just below it.
TEST(DecompileAnalysis, FunctionOrderFollowsTheStrings) {
    auto order = [](std::vector<std::uint32_t> first, std::vector<std::uint32_t> third) {
        Program p = programWith({72}, {});
        p.functions[2] = function("fa", {}, {w(Opcode::PushString), first[0], w(Opcode::PushString), first[1], 72});
        p.functions.push_back(function("fb", {}, {72}));
        p.functions.push_back(
            function("fc", {}, {w(Opcode::PushString), third[0], w(Opcode::PushString), third[1], 72}));
        p.strings = {"s0", "s1", "s2", "s3"};
        Decompiled d = decompile(p, {});
        EXPECT_TRUE(d.identical) << d.source;
        EXPECT_TRUE(d.notes.empty()) << d.source;
        std::string names;
        for (std::size_t at = d.source.find("\n{\n"); at != std::string::npos; at = d.source.find("\n{\n", at + 1)) {
            std::size_t start = d.source.rfind("void ", at);
            names += d.source.substr(start + 5, at - start - 7) + " ";
        }
        return names;
    };
    EXPECT_EQ(order({0, 1}, {2, 3}), "fa fb fc ");
    EXPECT_EQ(order({2, 3}, {0, 1}), "fc fa fb ");
}

TEST(DecompileAnalysis, TheTwoGlobalFunctionsAloneDeclareTheGlobals) {
    Program p = programWith({72});
    p.functions.resize(2);
    p.functions[1].symbolSizes = {1, 1, 1, 1, 1};
    Decompiled d = run(p);
    EXPECT_EQ(d.source, "// Decompiled by QoR Core.\n\nint g4;\n");
    EXPECT_TRUE(d.notes.empty());
    EXPECT_TRUE(d.identical);
}

TEST(DecompileDriver, NoScriptAndEmbeddedSource) {
    Decompiled none = run(Program{});
    EXPECT_EQ(none.source, "// (no script)\n");
    EXPECT_TRUE(none.identical);
    Program stringsOnly;
    stringsOnly.strings = {"x"};
    EXPECT_FALSE(run(stringsOnly).identical);

    CompileOptions embed = test::objectVarsAllowed();
    embed.embedSource = true;
    const std::string source = "// mine\nvoid main() { Print(\"hi\"); }\n";
    CompileResult r = compile(source, embed);
    ASSERT_TRUE(r.program) << test::problemsOf(r);
    DecompileOptions prefer;
    prefer.preferEmbeddedSource = true;
    Decompiled d = decompile(*r.program, prefer);
    EXPECT_EQ(d.source, source);
    EXPECT_TRUE(d.notes.empty());
    EXPECT_TRUE(d.identical);

    CompileResult empty = compile("", embed);
    ASSERT_TRUE(empty.program);
    Decompiled e = decompile(*empty.program, prefer);
    EXPECT_EQ(e.source, "");
    EXPECT_TRUE(e.notes.empty());

    // A copy that isn't this script's source is not shown as its source.
    Program tampered = *r.program;
    tampered.strings[0] = std::string(kEmbeddedSourceTag) + "void main() { Print(\"other\"); }\n";
    Decompiled t = decompile(tampered, prefer);
    ASSERT_FALSE(t.notes.empty());
    EXPECT_EQ(t.notes[0], "the embedded source isn't this script's source");
    EXPECT_EQ(t.source.rfind("// Decompiled by QoR Core.\n", 0), 0u) << t.source;
    EXPECT_NE(t.source.find("Print(\"hi\");"), std::string::npos) << t.source;
}

// A case label inside an if of the switch's body: the structure fails, the
// flat form with gotos compiles back to the same code.
TEST(DecompileDriver, AStructureThatResistsComesOutWithGotos) {
    Program p = programWith({w(Opcode::LoadVarPtr),
                             0,
                             1, // 0
                             w(Opcode::PushInt),
                             5, // 3
                             w(Opcode::StoreInt),
                             w(Opcode::LoadVarInt),
                             0,
                             1, // 6
                             w(Opcode::PushInt),
                             1, // 9
                             w(Opcode::IntEq),
                             w(Opcode::JumpIf),
                             21, // 12
                             w(Opcode::Jump),
                             25, // 14
                             w(Opcode::LoadVarInt),
                             0,
                             0, // 16
                             w(Opcode::JumpIfNot),
                             25, // 19
                             w(Opcode::PushInt),
                             7, // 21
                             w(Opcode::PushInt),
                             8, // 23
                             72});
    Decompiled d = run(p);
    ASSERT_EQ(d.notes.size(), 1u) << d.source;
    EXPECT_EQ(d.notes[0], "f: gotos: a switch's case labels aren't all at its top level");
    EXPECT_TRUE(d.identical) << d.source;
    EXPECT_NE(d.source.find("__goto_if(v1 == 1, L21);\n    goto L25;\n"), std::string::npos) << d.source;
    EXPECT_NE(d.source.find("\nL21:\n"), std::string::npos) << d.source;
}

TEST(DecompileDriver, AFunctionThatFailsInBothFormsIsAStub) {
    Program p = programWith({w(Opcode::PushFloat), 0xBF800000u, 72}, {});
    Decompiled d = run(p);
    EXPECT_NE(d.source.find("void f()\n{\n    // (couldn't be decompiled: a float constant that can't be written as a "
                            "literal)\n}\n"),
              std::string::npos)
        << d.source;
    ASSERT_EQ(d.notes.size(), 1u);
    EXPECT_EQ(d.notes[0], "f: different: a float constant that can't be written as a literal");
    EXPECT_FALSE(d.identical);
}

TEST(DecompileDriver, DeepExpressionsAreRefusedWithoutExhaustingTheStack) {
    std::vector<std::uint32_t> code = {w(Opcode::PushInt), 1};
    for (int i = 0; i < 200000; ++i) {
        code.push_back(w(Opcode::PushInt));
        code.push_back(1);
        code.push_back(w(Opcode::IntAdd));
    }
    code.push_back(72);
    Decompiled d = run(programWith(code, {}));
    ASSERT_EQ(d.notes.size(), 1u);
    EXPECT_EQ(d.notes[0], "f: different: an expression nests too deeply");
    EXPECT_FALSE(d.identical);

    // Nesting of statements is bounded too: 5,000 ifs inside each other.
    std::vector<std::uint32_t> ifs;
    const std::uint32_t depth = 5000;
    for (std::uint32_t i = 0; i < depth; ++i) {
        ifs.push_back(w(Opcode::PushInt));
        ifs.push_back(1);
        ifs.push_back(w(Opcode::JumpIfNot));
        ifs.push_back(4 * depth);
    }
    ifs.push_back(72);
    Decompiled nested = run(programWith(ifs, {}));
    EXPECT_TRUE(nested.identical) << (nested.notes.empty() ? "" : nested.notes[0]);
    ASSERT_EQ(nested.notes.size(), 1u);
    EXPECT_EQ(nested.notes[0], "f: gotos: statements nest too deeply");
}

TEST(DecompilePrinter, PrintsTheFewestParenthesesAndTheCompilersForms) {
    const std::string source =
        "int object.count;\nfloat object.list[4];\n"
        "int f(int a, int b, int c) {\n"
        "    int x; float y; int i;\n"
        "    x = a + b * c; x = (a + b) * c; x = a - (b - c); x = a && (b || c);\n"
        "    x = -(a + b); x = -a; x = - -a;\n"
        "    Print(IntToString((x = 1)));\n"
        "    (\"dropped\");\n"
        "    y = 100.0; y = 1.0e10; x = -2147483647 - 1; x = 0xFFFFFFFF;\n"
        "    for (i = 0; i < 3; i += 1) { x += 1; }\n"
        "    while (i < 9) { if (i == 4) { continue; } i += 1; }\n"
        "    if (a) { x = 1; } else if (b) { x = 2; } else { x = 3; }\n"
        "    if (c) { x = 4; } else { }\n"
        "    switch (a) { case 1: x = 5; break; default: x = 6; }\n"
        "    again: x += 1; __goto_if(x < 3, again);\n"
        "    object.count = object.count + 1; object.list[2] = y;\n"
        "    return x;\n"
        "}\n";
    CompileResult r = compile(source, test::objectVarsAllowed());
    ASSERT_TRUE(r.program) << test::problemsOf(r);
    Decompiled d = decompile(*r.program, {});
    EXPECT_TRUE(d.identical) << d.source;
    EXPECT_TRUE(d.notes.empty()) << d.notes.front();
    for (const char* line : {
             "int object.ov2;\nfloat object.ov3[4];\n",
             "\nint f(int a0, int a1, int a2)\n{\n    int v3;\n    float v4;\n    int v5;\n",
             "    v3 = a0 + a1 * a2;\n",
             "    v3 = (a0 + a1) * a2;\n",
             "    v3 = a0 - (a1 - a2);\n",
             "    v3 = a0 && (a1 || a2);\n",
             "    v3 = -(a0 + a1);\n",
             "    v3 = -a0;\n",
             "    v3 = -(-a0);\n",
             "    Print(IntToString((v3 = 1)));\n",
             "    (\"dropped\");\n",
             "    v4 = 100.0;\n",
             "    v4 = 1.0e+10;\n",
             "    v3 = 0xFFFFFFFF;\n",
             "    for (v5 = 0; v5 < 3; v5 += 1) {\n        v3 += 1;\n    }\n",
             "    while (v5 < 9) {\n        if (v5 == 4) {\n            continue;\n        }\n        v5 += 1;\n    "
             "}\n",
             "    if (a0) {\n        v3 = 1;\n    } else if (a1) {\n        v3 = 2;\n    } else {\n        v3 = 3;\n"
             "    }\n",
             "    if (a2) {\n        v3 = 4;\n    } else {\n    }\n",
             "    switch (a0) {\n    case 1:\n        v3 = 5;\n        break;\n    default:\n        v3 = 6;\n    }\n",
             "L", // a named label stands in column 0
             "    object.ov2 = object.ov2 + 1;\n",
             "    object.ov3[2] = v4;\n",
             "    return v3;\n}\n",
         })
        EXPECT_NE(d.source.find(line), std::string::npos) << line << "\n---\n" << d.source;
    EXPECT_NE(d.source.find("\nL"), std::string::npos) << d.source;
}

TEST(DecompileNames, DebugTypesThatCantBeDeclaredAndTakenNames) {
    CompileResult r = compile("int total = 1;\nint count;\nvoid main() { count = total; }", {});
    ASSERT_TRUE(r.program) << test::problemsOf(r);
    DebugInfo debug = r.debugInfo;
    ASSERT_GE(debug.globals.size(), 6u);
    debug.globals[4].type = 5; // function: never a variable's declared type
    debug.globals[5].type = 0; // void
    debug.globals[5].name = "TRUE";
    DecompileOptions options;
    options.debugInfo = &debug;
    Decompiled d = decompile(*r.program, options);
    EXPECT_NE(d.source.find("int total = 1;\nint TRUE_;\n"), std::string::npos) << d.source;
    EXPECT_TRUE(d.identical) << d.source;
    EXPECT_TRUE(d.notes.empty());
}

TEST(DecompileNames, UsableNames) {
    for (const char* bad : {"", "2x", "a-b", "while", "__goto_if", "GLOBAL", "Print"})
        EXPECT_FALSE(isUsableName(bad)) << bad;
    EXPECT_TRUE(isUsableName("_x1"));
}

} // namespace
} // namespace qor::script
