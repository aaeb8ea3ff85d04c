// Decompiling large map scripts: the compiler benchmark's generated script of
// 1,000 functions of 100 lines each, and one function with 50,000 jump
// targets (loops holding if/else), which must take well under 2 s.
#include "script/compile.h"
#include "script/decompile.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// The same generator as the compiler's benchmark: every statement and
// expression form, 100 lines per function.
void appendFunction(std::string& out, int n) {
    const std::string name = "Work" + std::to_string(n);
    const bool strings = n % 4 == 0;
    out += "int " + name + "(int a, float b, string c)\n{\n";
    out += "    int i;\n    int j = a * 2;\n    float f = b;\n    string s;\n    int arr[8];\n";
    out += "    object o;\n    i = 0;\n";
    for (int block = 0; block < 6; ++block) {
        out += "    while (i < 10) {\n        i += 1;\n        if (i % 3 == 0) continue;\n";
        out += "        if (i > 8) break;\n        arr[i & 7] = arr[(i + 1) & 7] + i;\n    }\n";
        out += "    for (j = 0; j < 4; j = j + 1) {\n        f = f * 1.5 - b / 2.0;\n";
        out += "        j <<= 1; j >>= 1;\n    }\n";
    }
    out += "    switch (j) {\n        case 1: i -= 1;\n        case 2: i *= 2; break;\n";
    out += "        default: i /= 3;\n    }\n";
    out += "    switch (i = Random(0, 5)) { case 0: i %= 2; }\n";
    out += "    if (!(i != 0) || (j >= 2 && ~i < -3)) { i |= 1; } else { i ^= 5; i &= 7; }\n";
    out += "    o = home;\n    if (o == home) i = i + 1;\n";
    out += "    again:\n    __goto_ifnot(i < 20, done);\n    i = i + 5;\n    goto again;\n";
    out += "    done:\n    __goto_if(i > 100, done2);\n    done2:\n";
    if (strings) {
        out += "    s = c + \"!\";\n    s += IntToString(i) + FloatToString(f);\n";
        out += "    if (s == c) Print(s);\n    assert(i >= 0, \"positive\");\n";
    } else {
        out += "    s = c + c;\n    s += IntToString(i) + FloatToString(f);\n";
        out += "    if (s == c) Print(s);\n    while (0) { }\n";
    }
    out += "    object.count = object.count + 1;\n    object.list[i & 3] = j;\n    j = object.list[2];\n";
    out += "    SecondTimer(30, Tick);\n";
    if (n > 0)
        out += "    i = i + Work" + std::to_string(n - 1) + "(i, f, s);\n";
    else
        out += "    i = i + 1;\n";
    out += "    f = -f + +b;\n    j = (i + j) * (i - j) / 3;\n    f = f / 3.0 + 2.5e1;\n";
    out += "    i = j == 3;\n    return i + j;\n}\n";
}

std::string bigScript() {
    std::string out =
        "int object.count;\nint object.list[4];\nint total = 0; object home;\nvoid Tick() { total = total + 1; }\n";
    for (int n = 0; n < 1000; ++n)
        appendFunction(out, n);
    return out;
}

// 12,500 loops, each with an if/else: four jump targets apiece.
std::string manyTargets() {
    std::string out = "void Many()\n{\n    int i;\n    int j;\n";
    for (int n = 0; n < 12500; ++n)
        out += "    while (i < " + std::to_string(n) + ") { if (j) { j = 1; } else { j = 2; } i += 1; }\n";
    out += "}\n";
    return out;
}

void decompileSource(benchmark::State& state, const std::string& source) {
    qor::script::CompileOptions options;
    options.allowObjectVariables = true;
    const qor::script::CompileResult compiled = qor::script::compile(source, options);
    if (!compiled.program) {
        state.SkipWithError("the script did not compile");
        return;
    }
    bool identical = true;
    for (auto _ : state) {
        qor::script::Decompiled d = qor::script::decompile(*compiled.program, {});
        identical = identical && d.identical;
        benchmark::DoNotOptimize(d);
    }
    if (!identical)
        state.SkipWithError("the decompiled script did not compile back to the same bytes");
}

void BM_DecompileBigScript(benchmark::State& state) {
    decompileSource(state, bigScript());
}
void BM_DecompileManyJumpTargets(benchmark::State& state) {
    decompileSource(state, manyTargets());
}

BENCHMARK(BM_DecompileBigScript)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecompileManyJumpTargets)->Unit(benchmark::kMillisecond);

} // namespace
