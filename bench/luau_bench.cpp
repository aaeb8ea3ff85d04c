// Luau front end: parse and lower a generated 100,000-line script.
// Target: at least 500,000 lines a second on one core.
#include "luau/compile.h"
#include "luau/lowering.h"
#include "luau/parser.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <sys/resource.h>

#include <string>

namespace {

// About 25 lines a unit, mixing the Luau features with plain Lua.
std::string generateScript(int lines) {
    std::string source = "--!strict\n";
    int unit = 0;
    while (true) {
        std::string block =
            fmt::format(R"(export type Item{0}<T = number> = {{name: string, weight: T, tags: {{string}}?}}
type Handler{0} = (item: Item{0}<number>, count: number) -> (boolean, string?)
local total{0}: number = 0
@native
local function weigh{0}(items: {{Item{0}<number>}}, limit: number): (number, boolean)
  local sum = 0
  for i, item in items do
    if item.weight <= 0 then continue end
    sum += item.weight * (i // 2 + 1)
    local label = if sum > limit then "heavy" elseif sum > limit // 2 then "medium" else "light"
    total{0} ..= ""
  end
  return sum, sum > limit
end
local Bag{0} = {{}}
Bag{0}.__index = Bag{0}
function Bag{0}.new(capacity: number): any
  return setmetatable({{items = {{}}, capacity = capacity, name = `bag {0}`}}, Bag{0})
end
function Bag{0}:add(item: Item{0}<number>): boolean
  local weight, over = weigh{0}(self.items, self.capacity)
  if over then return false end
  table.insert(self.items, item :: any)
  return true
end
local message{0} = `bag {{{0}}} holds {{#Bag{0}}} items, {{total{0} or 0}} in all`
)",
                        unit++);
        source += block;
        if (unit * 25 >= lines)
            break;
    }
    return source;
}

std::size_t countLines(const std::string& text) {
    std::size_t n = 1;
    for (char c : text)
        n += c == '\n';
    return n;
}

void BM_LuauParseAndLower(benchmark::State& state) {
    const std::string source = generateScript(100000);
    const std::size_t lines = countLines(source);
    std::size_t arenaBytes = 0;
    std::size_t outputBytes = 0;
    for (auto _ : state) {
        auto parsed = qor::luau::parse(source);
        if (parsed.error) {
            state.SkipWithError(parsed.error->message.c_str());
            return;
        }
        auto lowered = qor::luau::lower(*parsed.root);
        if (lowered.error) {
            state.SkipWithError(lowered.error->message.c_str());
            return;
        }
        arenaBytes = parsed.arena.reserved();
        outputBytes = lowered.source.size();
        benchmark::DoNotOptimize(lowered.source.data());
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["lines"] = static_cast<double>(lines);
    state.counters["lines_per_second"] =
        benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["source_MiB"] = static_cast<double>(source.size()) / (1 << 20);
    state.counters["tree_MiB"] = static_cast<double>(arenaBytes) / (1 << 20);
    state.counters["output_MiB"] = static_cast<double>(outputBytes) / (1 << 20);
    state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024;
}
BENCHMARK(BM_LuauParseAndLower)->Unit(benchmark::kMillisecond);

void BM_LuauCompile(benchmark::State& state) {
    const std::string source = generateScript(100000);
    const std::size_t lines = countLines(source);
    for (auto _ : state) {
        auto result = qor::luau::compile(source);
        if (!result.ok()) {
            state.SkipWithError(result.error->message.c_str());
            return;
        }
        benchmark::DoNotOptimize(result.chunk.data());
    }
    state.counters["lines_per_second"] =
        benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_LuauCompile)->Unit(benchmark::kMillisecond);

} // namespace
