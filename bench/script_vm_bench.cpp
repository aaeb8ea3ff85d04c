// The map-script machine's speed per instruction: an arithmetic loop, script
// calls and builtin calls to a host that does nothing, and one world frame's
// whole budget of 2,000,000 instructions (which must stay well under a 33 ms
// frame).

#include "qor/script/builtin_table.h"
#include "script/instruction_set.h"
#include "script/tests/script_fixtures.h"
#include "script/vm.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

using qor::script::Opcode;
using qor::script::opcodeWord;

constexpr std::uint32_t op(Opcode o) {
    return opcodeWord(o);
}

// Takes each builtin's arguments and gives 0 for its result.
struct NoOpHost : qor::script::Host {
    int callBuiltin(unsigned id, qor::script::Vm& vm) override {
        qor::script::StackEffect effect = qor::script::builtinStackEffect(id);
        for (unsigned i = 0; i < effect.arguments; ++i)
            vm.pop();
        if (effect.results != 0)
            vm.push(0);
        return 0;
    }
};

// Function 2 loops until the call budget stops it; `body` runs each turn.
qor::script::Program looping(std::vector<std::uint32_t> body) {
    std::vector<std::uint32_t> code = body;
    code.push_back(op(Opcode::Jump));
    code.push_back(0);
    qor::script::ScriptFunction loop = qor::script::test::makeFunction("Loop", {1, 1}, code);
    qor::script::ScriptFunction leaf = qor::script::test::makeFunction(
        "Leaf", {1}, {op(Opcode::LoadVarInt), 0, 0, op(Opcode::PushInt), 1, op(Opcode::IntAdd), op(Opcode::Return)});
    leaf.argumentWords = 1;
    leaf.resultWords = 1;
    return qor::script::test::makeProgram({}, 0, 4, {std::move(loop), std::move(leaf)});
}

void runLoop(benchmark::State& state, std::vector<std::uint32_t> body) {
    qor::script::Program program = looping(std::move(body));
    NoOpHost host;
    qor::script::Vm vm;
    vm.reset(program, host);
    std::uint64_t instructions = 0;
    for (auto _ : state) {
        vm.frameInstructions = 0;
        vm.call(2, 0, 0);
        instructions += vm.lastCallInstructions;
    }
    state.counters["ns_per_instruction"] = benchmark::Counter(
        static_cast<double>(instructions) / 1e9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// local1 = local1 * 3 + local0 ^ 5
void BM_ArithmeticLoop(benchmark::State& state) {
    runLoop(state, {op(Opcode::LoadVarPtr), 0, 1, op(Opcode::LoadVarInt), 0, 1, op(Opcode::PushInt), 3,
                    op(Opcode::IntMul), op(Opcode::LoadVarInt), 0, 0, op(Opcode::IntAdd), op(Opcode::PushInt), 5,
                    op(Opcode::IntXor), op(Opcode::StoreInt), op(Opcode::JumpIfNot), 0});
}
BENCHMARK(BM_ArithmeticLoop)->Unit(benchmark::kMillisecond);

// Leaf(local0) each turn: a call, its argument, its body and its return.
void BM_ScriptCalls(benchmark::State& state) {
    runLoop(state, {op(Opcode::LoadVarInt), 0, 0, op(Opcode::CallScript), 3, op(Opcode::JumpIfNot), 0});
}
BENCHMARK(BM_ScriptCalls)->Unit(benchmark::kMillisecond);

// Random(1, 6) each turn on a host that does nothing.
void BM_BuiltinCalls(benchmark::State& state) {
    runLoop(state,
            {op(Opcode::PushInt), 1, op(Opcode::PushInt), 6, op(Opcode::CallBuiltin), 45, op(Opcode::JumpIfNot), 0});
}
BENCHMARK(BM_BuiltinCalls)->Unit(benchmark::kMillisecond);

// A world frame whose scripts use the whole frame budget: two calls of
// 1,000,000 instructions each.
void BM_FrameBudget(benchmark::State& state) {
    qor::script::Program program =
        looping({op(Opcode::PushInt), 1, op(Opcode::PushInt), 2, op(Opcode::IntAdd), op(Opcode::JumpIfNot), 0});
    NoOpHost host;
    qor::script::Vm vm;
    vm.reset(program, host);
    for (auto _ : state) {
        vm.frameInstructions = 0;
        while (vm.frameInstructions < qor::script::kFrameBudget)
            vm.call(2, 0, 0);
        benchmark::DoNotOptimize(vm.frameInstructions);
    }
}
BENCHMARK(BM_FrameBudget)->Unit(benchmark::kMillisecond);

} // namespace
