// The mod analysis: a mod of 30 scripts of 500 lines (target under 2 s), one
// module of 5,000 lines (target under 200 ms), and the first build of the
// reference lists.
#include "luau/check/checker.h"
#include "mapedit/mod_analysis/mod_analysis.h"
#include "mapedit/mod_model/reference.h"

#include <benchmark/benchmark.h>

#include <map>
#include <string>

namespace {

std::string script(int lines, int seed) {
    std::string text = "local M = {}\n";
    for (int i = 0; i < lines - 2; i += 5) {
        const std::string n = std::to_string(seed) + "_" + std::to_string(i);
        text += "function M.f" + n + "(a, b)\n";
        text += "    local total = a + b * 2\n";
        text += "    if total > 10 then qor.log(\"big \" .. tostring(total)) end\n";
        text += "    return math.floor(total)\n";
        text += "end\n";
    }
    return text + "return M\n";
}

void BM_ModAnalysisThirtyFiles(benchmark::State& state) {
    std::map<std::string, std::string> files;
    for (int i = 0; i < 30; ++i)
        files[(i % 2 ? "ui/s" : "server/s") + std::to_string(i) + ".luau"] = script(500, i);
    for (auto _ : state)
        benchmark::DoNotOptimize(qor::mapedit::ModAnalysis::analyse(files));
}
BENCHMARK(BM_ModAnalysisThirtyFiles)->Unit(benchmark::kMillisecond);

void BM_CheckerFiveThousandLines(benchmark::State& state) {
    const qor::luau::check::Checker checker(
        qor::luau::check::makeGlobals(qor::luau::check::parseDefinitions(qor::mapedit::declarationText(0))));
    const std::string source = script(5000, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(checker.check("server/big.luau", source, {}));
}
BENCHMARK(BM_CheckerFiveThousandLines)->Unit(benchmark::kMillisecond);

void BM_ReferenceEntriesFirstCall(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(qor::mapedit::readDeclarations(qor::mapedit::declarationText(0)));
        benchmark::DoNotOptimize(qor::mapedit::readDeclarations(qor::mapedit::declarationText(1)));
    }
}
BENCHMARK(BM_ReferenceEntriesFirstCall)->Unit(benchmark::kMicrosecond);

} // namespace
