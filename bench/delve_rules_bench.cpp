// The Vadov's rules: a call of a one-number rule (goal: under 5 us), a
// borrow and give-back of a spare rules object, and the data module's read
// and check (what the first delveData call costs).

#include "modes/delve/delve_rules.h"
#include "modes/delve/rules_pool.h"
#include "modes/delve_data/delve_data.h"

#include <benchmark/benchmark.h>

#include <optional>
#include <string>

namespace {

void BM_DelveRuleCallOneNumber(benchmark::State& state) {
    std::string main = "local mode = {}\n";
    for (const auto& [name, member] : qor::server::DelveRules::table())
        main += std::string("function mode.") + name + "(a) return (a or 0) + 1 end\n";
    main += "return mode\n";
    qor::server::DelveRules rules =
        qor::server::makeScript(nullptr, {}, [main](std::string_view path) -> std::optional<std::string> {
            return path == "server/main.luau" ? std::optional<std::string>(main) : std::nullopt;
        });
    double out[1] = {};
    double x = 0;
    for (auto _ : state) {
        rules.call(rules.toughens, {x}, out);
        x = out[0];
    }
    benchmark::DoNotOptimize(x);
}
BENCHMARK(BM_DelveRuleCallOneNumber);

void BM_DelveRulesBorrowAndGiveBack(benchmark::State& state) {
    { qor::server::BorrowedRules warm; } // the one object made, then reused
    for (auto _ : state) {
        qor::server::BorrowedRules rules;
        benchmark::DoNotOptimize(&*rules);
    }
}
BENCHMARK(BM_DelveRulesBorrowAndGiveBack);

void BM_DelveDataRead(benchmark::State& state) {
    for (auto _ : state) {
        qor::server::DelveData d = qor::server::readDelveData();
        benchmark::DoNotOptimize(d.blessings.size());
    }
}
BENCHMARK(BM_DelveDataRead)->Unit(benchmark::kMillisecond);

} // namespace
