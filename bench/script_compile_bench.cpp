// Compiling a large map script: 1,000 functions of 100 lines each that use
// every statement and expression form, with the map checks off and on.
#include "script/compile.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr int kFunctions = 1000;

// One function of exactly 100 lines. Every fourth function uses string
// literals and assert (which adds one), so the script stays inside the
// game's 1024 strings.
void appendFunction(std::string& out, int n) {
    const std::string name = "Work" + std::to_string(n);
    const bool strings = n % 4 == 0;
    out += "int " + name + "(int a, float b, string c)\n";
    out += "{\n";
    out += "    int i;\n    int j = a * 2;\n    float f = b;\n    string s;\n    int arr[8];\n";
    out += "    object o;\n    i = 0;\n";
    for (int block = 0; block < 6; ++block) {
        out += "    while (i < 10) {\n";
        out += "        i += 1;\n";
        out += "        if (i % 3 == 0) continue;\n";
        out += "        if (i > 8) break;\n";
        out += "        arr[i & 7] = arr[(i + 1) & 7] + i;\n";
        out += "    }\n";
        out += "    for (j = 0; j < 4; j = j + 1) {\n";
        out += "        f = f * 1.5 - b / 2.0;\n";
        out += "        j <<= 1; j >>= 1;\n";
        out += "    }\n";
    }
    // 7 + 60 lines so far, after the two header lines.
    out += "    switch (j) {\n";
    out += "        case 1: i -= 1;\n";
    out += "        case 2: i *= 2; break;\n";
    out += "        default: i /= 3;\n";
    out += "    }\n";
    out += "    switch (i = Random(0, 5)) { case 0: i %= 2; }\n";
    out += "    if (!(i != 0) || (j >= 2 && ~i < -3)) { i |= 1; } else { i ^= 5; i &= 7; }\n";
    out += "    o = home;\n";
    out += "    if (o == home) i = i + 1;\n";
    out += "    again:\n";
    out += "    __goto_ifnot(i < 20, done);\n";
    out += "    i = i + 5;\n";
    out += "    goto again;\n";
    out += "    done:\n";
    out += "    __goto_if(i > 100, done2);\n";
    out += "    done2:\n";
    if (strings) {
        out += "    s = c + \"!\";\n";
        out += "    s += IntToString(i) + FloatToString(f);\n";
        out += "    if (s == c) Print(s);\n";
        out += "    assert(i >= 0, \"positive\");\n";
    } else {
        out += "    s = c + c;\n";
        out += "    s += IntToString(i) + FloatToString(f);\n";
        out += "    if (s == c) Print(s);\n";
        out += "    while (0) { }\n";
    }
    out += "    object.count = object.count + 1;\n";
    out += "    object.list[i & 3] = j;\n";
    out += "    j = object.list[2];\n";
    out += "    SecondTimer(30, Tick);\n";
    if (n > 0)
        out += "    i = i + Work" + std::to_string(n - 1) + "(i, f, s);\n";
    else
        out += "    i = i + 1;\n";
    out += "    f = -f + +b;\n";
    out += "    j = (i + j) * (i - j) / 3;\n";
    out += "    f = f / 3.0 + 2.5e1;\n";
    out += "    i = j == 3;\n";
    out += "    return i + j;\n";
    out += "}\n";
}

std::string bigScript() {
    std::string out;
    // Four lines of declarations, then the functions.
    out += "int object.count;\nint object.list[4];\nint total = 0; object home;\nvoid Tick() { total = total + 1; }\n";
    for (int n = 0; n < kFunctions; ++n)
        appendFunction(out, n);
    return out;
}

int lineCount(const std::string& text) {
    int lines = 0;
    for (char c : text)
        lines += c == '\n';
    return lines;
}

void compileBig(benchmark::State& state, bool checkMap) {
    const std::string source = bigScript();
    qor::script::CompileOptions options;
    options.allowObjectVariables = true;
    options.checkMap = checkMap;
    bool ok = true;
    for (auto _ : state) {
        qor::script::CompileResult r = qor::script::compile(source, options);
        ok = ok && r.program.has_value();
        benchmark::DoNotOptimize(r);
    }
    if (!ok)
        state.SkipWithError("the script did not compile");
    const int lines = lineCount(source);
    state.counters["lines"] = lines;
    state.counters["lines_per_second"] = benchmark::Counter(
        static_cast<double>(lines) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_CompileScript(benchmark::State& state) {
    compileBig(state, false);
}
void BM_CompileScriptWithMapChecks(benchmark::State& state) {
    compileBig(state, true);
}

BENCHMARK(BM_CompileScript)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompileScriptWithMapChecks)->Unit(benchmark::kMillisecond);

} // namespace
