#include "script/vm.h"

#include "script/instruction_set.h"

#include "script/tests/script_fixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cfenv>
#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace qor::script {
namespace {

using test::makeFunction;
using test::makeProgram;

constexpr std::uint32_t op(Opcode o) {
    return opcodeWord(o);
}
constexpr std::uint32_t w(std::int32_t v) {
    return static_cast<std::uint32_t>(v);
}
std::uint32_t fw(float f) {
    return std::bit_cast<std::uint32_t>(f);
}

// Records builtin calls; `onBuiltin` may act on the machine.
struct RecordingHost : Host {
    std::vector<unsigned> calls;
    std::function<int(unsigned, Vm&)> onBuiltin;
    int callBuiltin(unsigned id, Vm& vm) override {
        calls.push_back(id);
        return onBuiltin ? onBuiltin(id, vm) : 0;
    }
};

ScriptFunction function(std::string name, std::vector<std::uint32_t> sizes, std::vector<std::uint32_t> code,
                        std::uint32_t result = 0, std::uint32_t args = 0) {
    ScriptFunction f = makeFunction(std::move(name), std::move(sizes), std::move(code));
    f.resultWords = result;
    f.argumentWords = args;
    return f;
}

struct Machine {
    Program program;
    RecordingHost host;
    Vm vm;
    explicit Machine(Program p) : program(std::move(p)) { vm.reset(program, host); }
};

// Runs `code` as function 2 (one result word) and gives the result.
std::int32_t evaluate(std::vector<std::uint32_t> code, std::vector<std::string> strings = {}) {
    code.push_back(op(Opcode::Return));
    Machine m(makeProgram(std::move(strings), 0, 4, {function("F", {1, 1, 1, 1}, std::move(code), 1)}));
    EXPECT_TRUE(m.vm.call(2, 0, 0));
    EXPECT_EQ(m.vm.sp, 1u);
    return m.vm.pop();
}

std::vector<std::uint32_t> intOp(std::int32_t a, std::int32_t b, Opcode o) {
    return {op(Opcode::PushInt), w(a), op(Opcode::PushInt), w(b), op(o)};
}
std::vector<std::uint32_t> floatOp(float a, float b, Opcode o) {
    return {op(Opcode::PushFloat), fw(a), op(Opcode::PushFloat), fw(b), op(o)};
}

TEST(Vm, IntegerArithmeticWrapsWithoutUndefinedBehaviour) {
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    struct Case {
        std::int32_t a, b;
        Opcode o;
        std::int32_t expected;
    };
    const Case cases[] = {
        {kMax, 1, Opcode::IntAdd, kMin}, {kMin, 1, Opcode::IntSub, kMax}, {kMin, -1, Opcode::IntMul, kMin},
        {7, 0, Opcode::IntDiv, 0},       {kMin, -1, Opcode::IntDiv, 0},   {-7, 2, Opcode::IntDiv, -3},
        {7, 0, Opcode::IntMod, 0},       {kMin, -1, Opcode::IntMod, 0},   {-7, 2, Opcode::IntMod, -1},
        {1, 33, Opcode::IntLsh, 2},      {-1, 31, Opcode::IntLsh, kMin},  {kMin, 31, Opcode::IntRsh, -1},
        {-8, 65, Opcode::IntRsh, -4},    {6, 3, Opcode::IntAnd, 2},       {6, 3, Opcode::IntXor, 5},
        {0, 3, Opcode::BoolAnd, 0},      {0, 3, Opcode::BoolOr, 1},       {-1, 1, Opcode::IntLt, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(evaluate(intOp(c.a, c.b, c.o)), c.expected) << c.a << " op " << static_cast<int>(c.o) << " " << c.b;
    EXPECT_EQ(evaluate({op(Opcode::PushInt), w(kMin), op(Opcode::IntNeg)}), kMin);
    EXPECT_EQ(evaluate({op(Opcode::PushInt), 5, op(Opcode::IntNot)}), ~5);
}

TEST(Vm, FloatComparisonsCountNaNAsLessAndEqual) {
    float nan = std::nanf("");
    EXPECT_EQ(evaluate(floatOp(nan, 1.0f, Opcode::FloatLt)), 1);
    EXPECT_EQ(evaluate(floatOp(nan, 1.0f, Opcode::FloatGt)), 0);
    EXPECT_EQ(evaluate(floatOp(nan, 1.0f, Opcode::FloatEq)), 1);
    EXPECT_EQ(evaluate(floatOp(nan, 1.0f, Opcode::FloatLte)), 1);
    EXPECT_EQ(evaluate(floatOp(nan, 1.0f, Opcode::FloatGte)), 0);
    EXPECT_EQ(evaluate(floatOp(nan, nan, Opcode::FloatNeq)), 0);
    EXPECT_EQ(evaluate(floatOp(1.0f, 2.0f, Opcode::FloatNeq)), 1);
    EXPECT_EQ(std::bit_cast<float>(evaluate(floatOp(1.0f, 0.0f, Opcode::FloatDiv))),
              std::numeric_limits<float>::infinity());
    EXPECT_EQ(std::bit_cast<float>(evaluate({op(Opcode::PushFloat), fw(2.5f), op(Opcode::FloatNeg)})), -2.5f);
}

TEST(Vm, FloatArithmeticOnNaNsKeepsTheFirstNaNWhicheverWayItRuns) {
    // Which NaN an addition or a product gives back when both operands are
    // NaN is the processor's choice of operand order, which the compiler may
    // swap: the first operand's must come back (made quiet) in both ways of
    // running, in the stack operations and the stores alike.
    constexpr std::uint32_t kQuiet = 0x00400000u;
    const std::uint32_t first = 0xfffffe40u;  // quiet, negative
    const std::uint32_t second = 0xfffffffcu; // quiet, negative
    const std::uint32_t signaling = 0x7f800001u;
    const std::uint32_t one = fw(1.0f);
    struct Case {
        std::uint32_t a, b, expected;
    };
    const Case cases[] = {
        {first, second, first},
        {second, first, second},
        {signaling, first, signaling | kQuiet},
        {first, signaling, first},
        {one, signaling, signaling | kQuiet},
        {signaling, one, signaling | kQuiet},
    };
    const Opcode stackOps[] = {Opcode::FloatAdd, Opcode::FloatSub, Opcode::FloatMul, Opcode::FloatDiv};
    const Opcode storeOps[] = {Opcode::StoreFloatAdd, Opcode::StoreFloatSub, Opcode::StoreFloatMul,
                               Opcode::StoreFloatDiv};
    // Runs `code` with local 0 holding a; gives the top word and local 0.
    auto run = [](std::vector<std::uint32_t> code, std::uint32_t a, bool stepwise) {
        code.push_back(op(Opcode::Return));
        Machine m(makeProgram({}, 0, 0, {function("F", {1, 1}, std::move(code), 1)}));
        m.vm.checkEveryStep = stepwise;
        m.vm.storage[2][0] = static_cast<std::int32_t>(a);
        EXPECT_TRUE(m.vm.call(2, 0, 0));
        return std::pair<std::uint32_t, std::uint32_t>(static_cast<std::uint32_t>(m.vm.pop()),
                                                       static_cast<std::uint32_t>(m.vm.storage[2][0]));
    };
    for (const Case& c : cases) {
        for (const bool stepwise : {false, true}) {
            for (Opcode o : stackOps) {
                const auto [top, local] =
                    run({op(Opcode::PushFloat), c.a, op(Opcode::PushFloat), c.b, op(o)}, c.a, stepwise);
                EXPECT_EQ(top, c.expected) << std::hex << c.a << " op " << std::dec << static_cast<int>(o) << " "
                                           << std::hex << c.b << (stepwise ? " stepwise" : "");
            }
            for (Opcode o : storeOps) {
                const auto [top, local] =
                    run({op(Opcode::LoadVarPtr), 0, 0, op(Opcode::PushFloat), c.b, op(o)}, c.a, stepwise);
                EXPECT_EQ(top, c.expected) << std::hex << c.a << " op " << std::dec << static_cast<int>(o) << " "
                                           << std::hex << c.b << (stepwise ? " stepwise" : "");
                EXPECT_EQ(local, c.expected);
            }
        }
    }
}

TEST(Vm, FloatOperationsFollowTheThreadsRoundingMode) {
    auto third = [] { return std::bit_cast<float>(evaluate(floatOp(1.0f, 3.0f, Opcode::FloatDiv))); };
    const int saved = std::fegetround();
    std::fesetround(FE_TOWARDZERO);
    float down = third();
    std::fesetround(FE_UPWARD);
    float up = third();
    std::fesetround(saved);
    EXPECT_LT(down, up);
}

TEST(Vm, StackEdges) {
    // IntAdd with one word on the stack adds it to itself: both pops give stack[0].
    EXPECT_EQ(evaluate({op(Opcode::PushInt), 21, op(Opcode::IntAdd)}), 42);
    Machine m(makeProgram({}, 0, 0));
    for (int i = 0; i < 1030; ++i)
        m.vm.push(i);
    EXPECT_EQ(m.vm.sp, kMaxStack);
    EXPECT_EQ(m.vm.stack[1023], 1023);
    m.vm.sp = 0;
    EXPECT_EQ(m.vm.pop(), 0);
    EXPECT_EQ(m.vm.sp, 0u);
}

TEST(Vm, StringsJoinCapAndFillThePool) {
    Machine m(makeProgram({"ab", std::string(200, 'x')}, 0, 0,
                          {function("F", {},
                                    {op(Opcode::PushString), 0, op(Opcode::PushString), 99, op(Opcode::StringAdd),
                                     op(Opcode::PushString), 1, op(Opcode::PushString), 1, op(Opcode::StringAdd),
                                     op(Opcode::CallBuiltin), 5, op(Opcode::Return)})}));
    std::vector<std::string> texts;
    m.host.onBuiltin = [&](unsigned, Vm& vm) {
        for (std::uint64_t i = 0; i < vm.sp; ++i)
            texts.push_back(vm.string(static_cast<std::uint32_t>(vm.stack[i])));
        return 0;
    };
    ASSERT_TRUE(m.vm.call(2, 0, 0));
    EXPECT_EQ(texts, (std::vector<std::string>{"ab(null)", std::string(255, 'x')}));
    EXPECT_EQ(m.vm.string(5000), "");
    while (m.vm.strings.size() < kMaxStrings)
        m.vm.addString("s");
    EXPECT_EQ(m.vm.addString("one too many"), 1023u);
    EXPECT_EQ(m.vm.strings.size(), kMaxStrings);
    m.vm.dropTempStrings();
    EXPECT_EQ(m.vm.strings.size(), 2u);
    EXPECT_EQ(evaluate({op(Opcode::PushString), 0, op(Opcode::PushString), 7, op(Opcode::StringLt)}, {"a"}), 0);
}

TEST(Vm, TwoArgumentCallPutsTheTopWordInTheFirstParameter) {
    // Sub(a, b) returns a - b; the caller pushes b, then a, as compiled calls do.
    ScriptFunction sub = function(
        "Sub", {1, 1},
        {op(Opcode::LoadVarInt), 0, 0, op(Opcode::LoadVarInt), 0, 1, op(Opcode::IntSub), op(Opcode::Return)}, 1, 2);
    ScriptFunction main =
        function("Main", {},
                 {op(Opcode::PushInt), 3, op(Opcode::PushInt), 10, op(Opcode::CallScript), 2, op(Opcode::Return)}, 1);
    Machine m(makeProgram({}, 0, 0, {std::move(sub), std::move(main)}));
    ASSERT_TRUE(m.vm.call(3, 0, 0));
    EXPECT_EQ(m.vm.pop(), 7);
    EXPECT_EQ(m.vm.storage[2][0], 10);
    EXPECT_EQ(m.vm.storage[2][1], 3);
}

TEST(Vm, LoadVarPtrAndIndexing) {
    // Local 0 is an int, local 1 an array of 3.
    ScriptFunction f = function(
        "F", {1, 3},
        {op(Opcode::LoadVarPtr), 0, 0, op(Opcode::LoadVarPtr), 0, 1, op(Opcode::CallBuiltin), 5, op(Opcode::Return)});
    Machine m(makeProgram({}, 0, 0, {std::move(f)}));
    std::vector<std::int32_t> words;
    m.host.onBuiltin = [&](unsigned, Vm& vm) {
        words.assign(vm.stack.begin(), vm.stack.begin() + static_cast<long>(vm.sp));
        return 0;
    };
    ASSERT_TRUE(m.vm.call(2, 0, 0));
    EXPECT_EQ(words, (std::vector<std::int32_t>{0, 0, 3, 0, 1}));
    EXPECT_EQ(m.vm.sp, 0u); // a void function cuts the stack back

    // Array at words 1..3, word 4 after it holds 77. Index 3 (= size): IndexFloat
    // reads word 4 and goes on; IndexInt reads it and returns; -1 returns too.
    auto probe = [](Opcode o, std::int32_t index) {
        std::vector<std::uint32_t> code = {op(Opcode::LoadVarPtr), 0,        1,
                                           op(Opcode::PushInt),    w(index), op(o),
                                           op(Opcode::PushInt),    555,      op(Opcode::IntAdd),
                                           op(Opcode::Return)};
        Machine m(makeProgram({}, 0, 0, {function("F", {1, 3, 1}, code, 1)}));
        m.vm.storage[2][4] = 77;
        EXPECT_TRUE(m.vm.call(2, 0, 0));
        return m.vm.pop();
    };
    EXPECT_EQ(probe(Opcode::IndexFloat, 3), 77 + 555);
    EXPECT_EQ(probe(Opcode::IndexInt, 3), 77);
    EXPECT_EQ(probe(Opcode::IndexInt, -1), 0); // word 0, then return
    EXPECT_EQ(probe(Opcode::IndexFloat, 1), 555);
}

TEST(Vm, UnknownBuiltinsAndMissingOperands) {
    Machine m(makeProgram({}, 0, 0,
                          {function("F", {},
                                    {op(Opcode::CallBuiltin), 211, op(Opcode::CallBuiltin), 45, op(Opcode::PushInt), 5,
                                     op(Opcode::Return)},
                                    1),
                           function("Cut", {}, {op(Opcode::PushInt)}, 1)}));
    ASSERT_TRUE(m.vm.call(2, 0, 0));
    EXPECT_EQ(m.host.calls, std::vector<unsigned>{45});
    EXPECT_EQ(m.vm.pop(), 5);
    ASSERT_TRUE(m.vm.call(3, 0, 0));
    EXPECT_EQ(m.vm.pop(), static_cast<std::int32_t>(kMissingWord));
    EXPECT_TRUE(m.vm.call(99, 0, 0)); // no such function: nothing runs
}

TEST(Vm, StopScriptReturnsAndPrefabFieldsAreSetOnlyDuringTheBuiltin) {
    ScriptFunction f = function(
        "Door%Left", {},
        {op(Opcode::CallBuiltin), 60, op(Opcode::CallBuiltin), 38, op(Opcode::CallBuiltin), 1, op(Opcode::Return)});
    f.annotation = NameAnnotation{"Left", 3, 4};
    Machine m(makeProgram({}, 0, 0, {std::move(f)}));
    std::vector<std::string> seen;
    m.host.onBuiltin = [&](unsigned id, Vm& vm) {
        seen.push_back(std::string(vm.prefabSuffix) + "/" + std::to_string(vm.prefabOffsetX) + "/" +
                       std::to_string(vm.inPrefab));
        return id == 38 ? 1 : 0;
    };
    ASSERT_TRUE(m.vm.call(2, 0, 0));
    EXPECT_EQ(m.host.calls, (std::vector<unsigned>{60, 38}));
    EXPECT_EQ(seen, (std::vector<std::string>{"Left/0/1", "/0/1"}));
    EXPECT_FALSE(m.vm.inPrefab);
}

// Jump, Jump, then a loop of 4 instructions a turn that counts local 0 down;
// a call with argument n counts 4n + 3 instructions.
ScriptFunction countdown() {
    return function("Countdown", {1},
                    {op(Opcode::Jump), 2, op(Opcode::Jump), 4, op(Opcode::LoadVarPtr), 0, 0, op(Opcode::PushInt), 1,
                     op(Opcode::StoreIntSub), op(Opcode::JumpIf), 4, op(Opcode::Return)},
                    0, 1);
}

TEST(Vm, ParametersTheStackDoesNotHoldCostBudget) {
    // Damaged code asking for four million parameters on an empty stack: each
    // word it fills costs an instruction, so the call stops at its budget
    // instead of filling words for nothing, and a refused call fills none.
    const std::uint32_t words = 4000000;
    Machine m(makeProgram({}, 0, 0, {function("Huge", {words}, {op(Opcode::Return)}, 0, words)}));
    ASSERT_FALSE(m.vm.call(2, 0, 0));
    EXPECT_EQ(m.vm.lastStopReason, StopReason::callBudget);
    EXPECT_EQ(m.vm.lastCallInstructions, kCallBudget);
    m.vm.frameInstructions = kFrameBudget;
    ASSERT_FALSE(m.vm.call(2, 0, 0));
    EXPECT_EQ(m.vm.lastStopReason, StopReason::frameBudget);
    EXPECT_EQ(m.vm.lastCallInstructions, 0u);
    // Arguments that are on the stack cost nothing more than before.
    Machine small(makeProgram({}, 0, 0, {function("Two", {1, 1}, {op(Opcode::Return)}, 0, 2)}));
    small.vm.push(1);
    small.vm.push(2);
    ASSERT_TRUE(small.vm.call(2, 0, 0));
    EXPECT_EQ(small.vm.lastCallInstructions, 1u);
}

TEST(Vm, CallAndFrameBudgets) {
    Machine m(makeProgram({}, 0, 0, {countdown(), function("Forever", {}, {op(Opcode::Jump), 0})}));
    m.vm.push(1);
    m.vm.push(2);
    ASSERT_FALSE(m.vm.call(3, 0, 0));
    EXPECT_EQ(m.vm.lastStopReason, StopReason::callBudget);
    EXPECT_EQ(m.vm.lastCallInstructions, kCallBudget);
    EXPECT_EQ(m.vm.sp, 0u);

    m.vm.frameInstructions = 0;
    const std::int32_t turns = 249999; // 999,999 instructions
    m.vm.push(turns);
    ASSERT_TRUE(m.vm.call(2, 0, 0));
    EXPECT_EQ(m.vm.lastCallInstructions, 999999u);
    m.vm.push(turns);
    ASSERT_TRUE(m.vm.call(2, 0, 0));
    EXPECT_EQ(m.vm.frameInstructions, 1999998u);
    m.vm.push(turns);
    ASSERT_FALSE(m.vm.call(2, 0, 0));
    EXPECT_EQ(m.vm.lastStopReason, StopReason::frameBudget);
    EXPECT_EQ(m.vm.lastCallInstructions, 2u);
    m.vm.push(turns);
    ASSERT_FALSE(m.vm.call(2, 0, 0));
    EXPECT_EQ(m.vm.lastStopReason, StopReason::frameBudget);
    EXPECT_EQ(m.vm.lastCallInstructions, 0u);
    m.vm.frameInstructions = 0; // a new world frame
    m.vm.push(turns);
    EXPECT_TRUE(m.vm.call(2, 0, 0));
}

// Counts global 0 down and calls itself while it is not 0: global n reaches
// depth n - 1.
Machine recursion(std::int32_t n) {
    Machine m(makeProgram({}, 0, 1,
                          {function("Deep", {},
                                    {op(Opcode::LoadVarPtr), 1, 0, op(Opcode::PushInt), 1, op(Opcode::StoreIntSub),
                                     op(Opcode::JumpIfNot), 10, op(Opcode::CallScript), 2, op(Opcode::Return)})}));
    m.vm.globals()[0] = n;
    return m;
}

TEST(Vm, CallDepth) {
    Machine ok = recursion(257); // depths 0 to 256
    EXPECT_TRUE(ok.vm.call(2, 0, 0));
    Machine deep = recursion(258); // would run at 257
    EXPECT_FALSE(deep.vm.call(2, 0, 0));
    EXPECT_EQ(deep.vm.lastStopReason, StopReason::callDepth);
    EXPECT_EQ(deep.vm.depth, 0);
    EXPECT_EQ(deep.vm.hostNesting, 0);
}

TEST(Vm, HostNestingStopsAtThirtyThree) {
    Machine m(makeProgram({}, 0, 0, {function("Again", {}, {op(Opcode::CallBuiltin), 5, op(Opcode::Return)})}));
    int deepest = 0;
    m.host.onBuiltin = [&](unsigned, Vm& vm) {
        deepest = std::max(deepest, static_cast<int>(vm.hostNesting));
        vm.call(2, 0, 0);
        return 0;
    };
    EXPECT_FALSE(m.vm.call(2, 0, 0));
    EXPECT_EQ(m.vm.lastStopReason, StopReason::handlerDepth);
    EXPECT_EQ(deepest, 33);
    EXPECT_EQ(m.vm.hostNesting, 0);
}

TEST(Vm, HostExceptionsPassAndRestoreTheNesting) {
    Machine m(makeProgram({}, 0, 0, {function("Throw", {}, {op(Opcode::CallBuiltin), 5, op(Opcode::Return)})}));
    m.host.onBuiltin = [](unsigned, Vm& vm) -> int {
        vm.addString("temporary");
        throw std::bad_alloc();
    };
    EXPECT_THROW(m.vm.call(2, 0, 0), std::bad_alloc);
    EXPECT_EQ(m.vm.hostNesting, 0);
    EXPECT_EQ(m.vm.strings.size(), 0u);
}

TEST(Vm, ObjectVariablesGoThroughTheHost) {
    struct VarHost : RecordingHost {
        std::vector<std::pair<int, int>> writes;
        int objectVariable(int n) override { return n * 100; }
        void setObjectVariable(int n, int value) override { writes.emplace_back(n, value); }
    };
    // Object variables 1 (offset 0... placeholder) and 2: function 0 sizes {0, 1, 1}.
    Program p =
        makeProgram({}, 2, 0,
                    {function("F", {},
                              {op(Opcode::LoadVarInt), 0, w(-2), op(Opcode::LoadVarPtr), 0, w(-2), op(Opcode::PushInt),
                               9, op(Opcode::StoreInt), op(Opcode::IntAdd), op(Opcode::Return)},
                              1)});
    VarHost host;
    Vm vm;
    vm.reset(p, host);
    ASSERT_TRUE(vm.call(2, 0, 0));
    EXPECT_EQ(vm.pop(), 109);
    EXPECT_EQ(host.writes, (std::vector<std::pair<int, int>>{{1, 9}}));
}

TEST(Vm, ResetZeroesEverything) {
    Machine m(makeProgram({"a"}, 0, 2, {countdown()}));
    m.vm.push(3);
    m.vm.globals()[1] = 5;
    m.vm.addString("run-time");
    m.vm.frameInstructions = 10;
    m.vm.reset(m.program, m.host);
    EXPECT_EQ(m.vm.sp, 0u);
    EXPECT_EQ(m.vm.stack[0], 0);
    EXPECT_EQ(m.vm.globals()[1], 0);
    EXPECT_EQ(m.vm.strings, std::vector<std::string>{"a"});
    EXPECT_EQ(m.vm.frameInstructions, 0u);
    EXPECT_EQ(m.vm.storage.size(), 3u);
}

TEST(Vm, CallRangeRunsASliceWithoutArguments) {
    Machine m(makeProgram({}, 0, 2, {}));
    Program& p = m.program;
    p.functions[1].code = {op(Opcode::LoadVarPtr), 1, 0, op(Opcode::PushInt), 4, op(Opcode::StoreInt),
                           op(Opcode::LoadVarPtr), 1, 1, op(Opcode::PushInt), 6, op(Opcode::StoreInt),
                           op(Opcode::Return)};
    m.vm.reset(p, m.host);
    EXPECT_TRUE(m.vm.callRange(1, 6, 12));
    EXPECT_EQ(m.vm.globals()[0], 0);
    EXPECT_EQ(m.vm.globals()[1], 6);
    EXPECT_TRUE(m.vm.callRange(1, 6, 6)); // empty range: nothing runs
    EXPECT_TRUE(m.vm.callByName("Nothing", 0, 0));
}

// Everything a call leaves behind, to compare the two ways of running.
struct Outcome {
    bool ok = false;
    StopReason reason = StopReason::none;
    std::uint64_t instructions = 0;
    std::uint64_t sp = 0;
    std::array<std::int32_t, kMaxStack> stack{};
    std::vector<std::vector<std::int32_t>> storage;
    std::vector<std::string> strings;
    std::vector<unsigned> builtins;
    std::int32_t depth = 0;
    std::int32_t hostNesting = 0;
    int thrown = 0;
    bool operator==(const Outcome&) const = default;
};

// Acts on the machine before the calls (after the standard builtins are set).
using Prepare = std::function<void(Vm&, RecordingHost&)>;

Outcome runOnce(const Program& p, bool stepwise, std::uint64_t frameUsed, std::uint32_t f = 2, std::uint64_t fill = 0,
                std::int64_t reshape = 0, const Prepare& prepare = {}) {
    RecordingHost host;
    Vm vm;
    vm.reset(p, host);
    vm.checkEveryStep = stepwise;
    // Storage of another shape than reset gave it (a function's or the
    // globals'), grown or cut.
    if (reshape != 0) {
        std::vector<std::int32_t>& words = vm.storage[reshape > 0 ? f : 1];
        words.resize(static_cast<std::size_t>(
            std::max<std::int64_t>(0, static_cast<std::int64_t>(words.size()) + (reshape > 0 ? 2 : -2))));
    }
    for (std::uint64_t k = 0; k < fill; ++k)
        vm.push(static_cast<std::int32_t>(k));
    host.onBuiltin = [](unsigned id, Vm& vm) {
        if (id == 1)
            vm.push(static_cast<std::int32_t>(vm.callInstructions)); // the budget as a builtin sees it
        if (id == 2)
            vm.pop();
        return id == 3 ? 1 : 0;
    };
    if (prepare)
        prepare(vm, host);
    vm.push(7);
    vm.push(-3);
    vm.frameInstructions = frameUsed;
    Outcome o;
    // Host exceptions pass through the machine; the next call starts clean.
    auto guarded = [&] {
        try {
            return vm.call(f, 0, 0);
        } catch (const std::runtime_error&) {
            ++o.thrown;
            return false;
        }
    };
    o.ok = guarded();
    // A second call in the same frame starts where the first left the budget.
    guarded();
    o.reason = vm.lastStopReason;
    o.instructions = vm.frameInstructions;
    o.sp = vm.sp;
    o.stack = vm.stack;
    o.storage = vm.storage;
    o.strings = vm.strings;
    o.builtins = host.calls;
    o.depth = vm.depth;
    o.hostNesting = vm.hostNesting;
    return o;
}

TEST(Vm, RunawayLoopStopsAtItsBudgetToTheInstruction) {
    // local1 = local1 * 3 + local0 ^ 5 for ever: charged a straight run at a
    // time, it still stops at exactly the budget, whichever instruction of
    // the run the budget ends on.
    const std::vector<std::uint32_t> body = {op(Opcode::LoadVarPtr),
                                             0,
                                             1,
                                             op(Opcode::LoadVarInt),
                                             0,
                                             1,
                                             op(Opcode::PushInt),
                                             3,
                                             op(Opcode::IntMul),
                                             op(Opcode::LoadVarInt),
                                             0,
                                             0,
                                             op(Opcode::IntAdd),
                                             op(Opcode::PushInt),
                                             5,
                                             op(Opcode::IntXor),
                                             op(Opcode::StoreInt),
                                             op(Opcode::JumpIfNot),
                                             0,
                                             op(Opcode::Jump),
                                             0};
    Program p = makeProgram({}, 0, 0, {function("Loop", {1, 1}, body)});
    {
        Machine m(p);
        EXPECT_FALSE(m.vm.call(2, 0, 0));
        EXPECT_EQ(m.vm.lastStopReason, StopReason::callBudget);
        EXPECT_EQ(m.vm.lastCallInstructions, kCallBudget);
    }
    for (std::uint64_t left = 0; left < 40; ++left) {
        Outcome fast = runOnce(p, false, kFrameBudget - 1000 - left);
        Outcome slow = runOnce(p, true, kFrameBudget - 1000 - left);
        EXPECT_EQ(fast.reason, StopReason::frameBudget);
        EXPECT_EQ(fast.instructions, kFrameBudget);
        EXPECT_TRUE(fast == slow) << "budget left " << 1000 + left;
    }
}

TEST(Vm, DecodedRunsMatchOneInstructionAtATime) {
    // Random code, damaged operands, jumps into operand words, calls,
    // builtins that return or read the budget, and budgets ending anywhere:
    // both ways of running leave the same machine behind.
    std::uint64_t seed = 0x9e3779b97f4a7c15u;
    auto next = [&]() {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return seed;
    };
    for (int round = 0; round < 3000; ++round) {
        std::vector<ScriptFunction> functions;
        for (int n = 0; n < 3; ++n) {
            std::vector<std::uint32_t> code;
            const std::size_t length = 2 + next() % 40;
            while (code.size() < length) {
                std::uint64_t r = next() % 100;
                const std::uint32_t k = static_cast<std::uint32_t>(next() % 8);
                const std::uint32_t here = static_cast<std::uint32_t>(code.size());
                // Now and then the runs the compiler emits together.
                if (r < 4)
                    code.insert(code.end(), {op(Opcode::PushInt), k, op(Opcode::IntAdd)});
                else if (r < 8)
                    code.insert(code.end(),
                                {op(Opcode::LoadVarInt), k % 3, k % 4, op(Opcode::PushInt), k, op(Opcode::IntMul)});
                else if (r < 11)
                    code.insert(code.end(), {op(Opcode::LoadVarInt), 0, k % 4, op(Opcode::IntSub)});
                else if (r < 14)
                    code.insert(code.end(), {op(Opcode::StoreInt), op(Opcode::JumpIfNot), here + 3});
                else if (r < 17)
                    code.insert(code.end(),
                                {op(Opcode::LoadVarPtr), k % 2, k % 4, op(Opcode::PushInt), 1, op(Opcode::StoreIntSub),
                                 op(Opcode::JumpIf), static_cast<std::uint32_t>(next() % (here + 1))});
                else
                    code.push_back(r < 80 ? static_cast<std::uint32_t>(next() % 76)
                                          : static_cast<std::uint32_t>(r < 95 ? next() % 8 : next()));
            }
            ScriptFunction fn = function("F" + std::to_string(n), {1, 2, 1}, std::move(code), next() % 2, next() % 3);
            functions.push_back(std::move(fn));
        }
        Program p = makeProgram({"a", "b"}, 2, 3, std::move(functions));
        std::uint64_t used = next() % 2 == 0 ? kFrameBudget - next() % 3000 : kFrameBudget - 50000;
        // Some rounds start with the stack (nearly) full, where joined runs
        // give way to their single instructions.
        std::uint64_t fill = round % 3 == 0 ? kMaxStack - next() % 8 : 0;
        Outcome fast = runOnce(p, false, used, 2, fill);
        Outcome slow = runOnce(p, true, used, 2, fill);
        ASSERT_TRUE(fast == slow) << "round " << round;
    }
}

TEST(Vm, DecodedExpressionStepsMatchOneInstructionAtATime) {
    // Statements as the compiler emits them: a target, an integer expression
    // of constants, locals and globals, the store and the dropped value, and
    // loop counters behind them; targets missing, out of range or object
    // variables, operands out of range, and opcodes that break an expression
    // off. Both ways of running leave the same machine behind.
    std::uint64_t seed = 0x2545f4914f6cdd1du;
    auto next = [&]() {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return seed;
    };
    const std::vector<Opcode> ops = {Opcode::IntAdd,  Opcode::IntSub, Opcode::IntMul,   Opcode::IntDiv,
                                     Opcode::IntMod,  Opcode::IntAnd, Opcode::IntOr,    Opcode::IntXor,
                                     Opcode::IntEq,   Opcode::IntLsh, Opcode::IntRsh,   Opcode::IntLt,
                                     Opcode::IntGt,   Opcode::IntLte, Opcode::IntGte,   Opcode::IntNeq,
                                     Opcode::BoolAnd, Opcode::BoolOr, Opcode::FloatAdd, Opcode::StringAdd};
    const std::vector<std::int32_t> indices = {0, 1, 2, 3, 7, -1, -2};
    const std::vector<std::uint32_t> constants = {0, 1, 2, 5, 31, 0xffffffffu, 0x80000000u, 0x7fffffffu};
    for (int round = 0; round < 3000; ++round) {
        std::vector<ScriptFunction> functions;
        for (int n = 0; n < 3; ++n) {
            std::vector<std::uint32_t> code;
            auto operand = [&] {
                if (next() % 2 == 0)
                    code.insert(code.end(), {op(Opcode::PushInt), constants[next() % constants.size()]});
                else
                    code.insert(code.end(), {op(Opcode::LoadVarInt), static_cast<std::uint32_t>(next() % 3 == 0),
                                             w(indices[next() % indices.size()])});
            };
            const std::size_t statements = 1 + next() % 6;
            for (std::size_t k = 0; k < statements; ++k) {
                const std::uint64_t kind = next() % 10;
                const bool target = kind < 8;
                if (target)
                    code.insert(code.end(), {op(Opcode::LoadVarPtr), static_cast<std::uint32_t>(next() % 4 == 0),
                                             w(indices[next() % indices.size()])});
                operand();
                const std::uint64_t pairs = next() % 8;
                for (std::uint64_t j = 0; j < pairs; ++j) {
                    operand();
                    // Mostly integer opcodes; now and then one that ends the expression.
                    code.push_back(op(ops[next() % (next() % 8 == 0 ? ops.size() : ops.size() - 2)]));
                }
                if (target) {
                    code.push_back(op(next() % 6 == 0 ? Opcode::StoreString : Opcode::StoreInt));
                    const std::uint32_t here = static_cast<std::uint32_t>(code.size());
                    code.insert(code.end(), {op(Opcode::JumpIfNot),
                                             next() % 8 == 0 ? static_cast<std::uint32_t>(next() % here) : here + 2});
                } else {
                    code.insert(code.end(), {op(Opcode::CallBuiltin), 2});
                }
                if (next() % 3 == 0) // a loop counter and its branch back
                    code.insert(code.end(), {op(Opcode::LoadVarPtr), static_cast<std::uint32_t>(next() % 4 == 0),
                                             w(indices[next() % 4]), op(Opcode::PushInt), 1,
                                             op(next() % 2 == 0 ? Opcode::StoreIntSub : Opcode::StoreIntAdd),
                                             op(next() % 2 == 0 ? Opcode::JumpIf : Opcode::JumpIfNot),
                                             static_cast<std::uint32_t>(next() % (code.size() + 1))});
            }
            code.push_back(op(Opcode::Return));
            functions.push_back(
                function("F" + std::to_string(n), {1, 2, 1, 1}, std::move(code), next() % 2, next() % 3));
        }
        Program p = makeProgram({"a", "b"}, 2, 3, std::move(functions));
        std::uint64_t used = next() % 2 == 0 ? kFrameBudget - next() % 3000 : kFrameBudget - 50000;
        std::uint64_t fill = round % 3 == 0 ? kMaxStack - next() % 8 : 0;
        const std::int64_t reshape = round % 7 == 0 ? (round % 2 == 0 ? 1 : -1) : 0;
        Outcome fast = runOnce(p, false, used, 2 + static_cast<std::uint32_t>(round % 3), fill, reshape);
        Outcome slow = runOnce(p, true, used, 2 + static_cast<std::uint32_t>(round % 3), fill, reshape);
        ASSERT_TRUE(fast == slow) << "round " << round;
    }
}

TEST(Vm, BudgetEndingInsideACalleeStopsAtTheSameInstruction) {
    // A loop calling a one-line function, run to the frame budget: whichever
    // instruction of the caller or the callee the budget ends on, both ways
    // of running stop there.
    const ScriptFunction loop =
        function("Loop", {1, 1},
                 {op(Opcode::LoadVarPtr), 0, 1, op(Opcode::LoadVarInt), 0, 0, op(Opcode::CallScript), 3,
                  op(Opcode::StoreInt), op(Opcode::JumpIfNot), 11, op(Opcode::Jump), 0},
                 0, 1);
    const ScriptFunction leaf =
        function("Leaf", {1},
                 {op(Opcode::LoadVarInt), 0, 0, op(Opcode::PushInt), 1, op(Opcode::IntAdd), op(Opcode::Return)}, 1, 1);
    const Program p = makeProgram({}, 0, 0, {loop, leaf});
    for (std::uint64_t left = 0; left < 24; ++left) {
        Outcome fast = runOnce(p, false, kFrameBudget - 1000 - left);
        Outcome slow = runOnce(p, true, kFrameBudget - 1000 - left);
        EXPECT_EQ(fast.reason, StopReason::frameBudget);
        EXPECT_EQ(fast.instructions, kFrameBudget);
        EXPECT_TRUE(fast == slow) << "budget left " << 1000 + left;
    }
}

TEST(Vm, CalleesSeeTheirOwnDepth) {
    // A builtin run from a callee reads the callee's depth, and a host call
    // from there counts on from it: recursion through the host cannot pass
    // the depth limit.
    const Program p =
        makeProgram({}, 0, 1,
                    {function("Outer", {}, {op(Opcode::CallScript), 3, op(Opcode::CallBuiltin), 5, op(Opcode::Return)}),
                     function("Inner", {}, {op(Opcode::CallScript), 4, op(Opcode::Return)}),
                     function("Leaf", {}, {op(Opcode::CallBuiltin), 5, op(Opcode::Return)})});
    for (bool stepwise : {false, true}) {
        RecordingHost host;
        Vm vm;
        vm.reset(p, host);
        vm.checkEveryStep = stepwise;
        std::vector<std::int32_t> seen;
        host.onBuiltin = [&](unsigned, Vm& v) {
            seen.push_back(v.depth);
            return 0;
        };
        ASSERT_TRUE(vm.call(2, 0, 0));
        EXPECT_EQ(seen, (std::vector<std::int32_t>{2, 0})) << "stepwise " << stepwise;
    }
    // Deep recursion whose innermost call calls in again through the host:
    // the host call starts at the innermost depth and runs out of it.
    const Program deep =
        makeProgram({}, 0, 1,
                    {function("Deep", {},
                              {op(Opcode::LoadVarPtr), 1, 0, op(Opcode::PushInt), 1, op(Opcode::StoreIntSub),
                               op(Opcode::JumpIfNot), 11, op(Opcode::CallScript), 2, op(Opcode::Return),
                               op(Opcode::CallBuiltin), 5, op(Opcode::Return)})});
    for (bool stepwise : {false, true}) {
        RecordingHost host;
        Vm vm;
        vm.reset(deep, host);
        vm.checkEveryStep = stepwise;
        vm.globals()[0] = 250; // the innermost call runs at depth 249
        std::vector<std::int32_t> seen;
        host.onBuiltin = [&](unsigned, Vm& v) {
            seen.push_back(v.depth);
            if (seen.size() == 1) {
                v.globals()[0] = 20; // 19 more levels: past 256
                EXPECT_FALSE(v.call(2, 0, 0));
            }
            return 0;
        };
        EXPECT_FALSE(vm.call(2, 0, 0));
        EXPECT_EQ(seen, std::vector<std::int32_t>{249}) << "stepwise " << stepwise;
        EXPECT_EQ(vm.lastStopReason, StopReason::callDepth);
        EXPECT_EQ(vm.depth, 0);
        EXPECT_EQ(vm.hostNesting, 0);
    }
}

TEST(Vm, HostExceptionsInsideNestedCallsLeaveTheCallersIntact) {
    // Outer -> Middle -> Leaf; Leaf's builtin makes a host call (Thrower ->
    // Deep -> a builtin that throws) and catches the exception. Middle and
    // Outer still return to the right places with the right results.
    const Program p = makeProgram({}, 0, 1,
                                  {function("Outer", {1},
                                            {op(Opcode::PushInt), 10, op(Opcode::CallScript), 3, op(Opcode::PushInt), 1,
                                             op(Opcode::IntAdd), op(Opcode::Return)},
                                            1),
                                   function("Middle", {1},
                                            {op(Opcode::LoadVarInt), 0, 0, op(Opcode::CallScript), 4,
                                             op(Opcode::PushInt), 100, op(Opcode::IntAdd), op(Opcode::Return)},
                                            1, 1),
                                   function("Leaf", {1},
                                            {op(Opcode::CallBuiltin), 5, op(Opcode::LoadVarInt), 0, 0,
                                             op(Opcode::PushInt), 2, op(Opcode::IntMul), op(Opcode::Return)},
                                            1, 1),
                                   function("Thrower", {}, {op(Opcode::CallScript), 6, op(Opcode::Return)}),
                                   function("Deep", {}, {op(Opcode::CallBuiltin), 6, op(Opcode::Return)})});
    for (bool stepwise : {false, true}) {
        RecordingHost host;
        Vm vm;
        vm.reset(p, host);
        vm.checkEveryStep = stepwise;
        int caught = 0;
        host.onBuiltin = [&](unsigned id, Vm& v) -> int {
            if (id == 6)
                throw std::runtime_error("host failure");
            try {
                v.call(5, 0, 0);
            } catch (const std::runtime_error&) {
                ++caught;
            }
            return 0;
        };
        ASSERT_TRUE(vm.call(2, 0, 0)) << "stepwise " << stepwise;
        EXPECT_EQ(caught, 1);
        EXPECT_EQ(vm.sp, 1u);
        EXPECT_EQ(vm.pop(), 10 * 2 + 100 + 1);
        // An exception through the machine's own frames: the next call runs
        // from a clean start.
        host.onBuiltin = [](unsigned, Vm&) -> int { throw std::runtime_error("host failure"); };
        EXPECT_THROW(vm.call(2, 0, 0), std::runtime_error);
        EXPECT_EQ(vm.depth, 0);
        EXPECT_EQ(vm.hostNesting, 0);
        host.onBuiltin = {};
        vm.sp = 0;
        ASSERT_TRUE(vm.call(2, 0, 0));
        EXPECT_EQ(vm.sp, 1u);
        EXPECT_EQ(vm.pop(), 121);
    }
}

TEST(Vm, DecodedCallsMatchOneInstructionAtATime) {
    // Functions calling each other and themselves: arguments from constants
    // and storage, results kept or dropped, callees that are not functions,
    // recursion held by a global fuel word (some rounds deep enough to reach
    // the depth limit), builtins in callees that stop the callee, read the
    // budget or the depth, call back in through the host or throw, callee
    // storage of another shape, and budgets ending anywhere. Both ways of
    // running leave the same machine behind.
    std::uint64_t seed = 0x853c49e6748fea9bu;
    auto next = [&]() {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return seed;
    };
    constexpr std::uint32_t kFunctions = 4; // 2 to 5
    for (int round = 0; round < 2000; ++round) {
        std::vector<ScriptFunction> functions;
        for (std::uint32_t n = 0; n < kFunctions; ++n) {
            // Fuel: global 0 counts down; at 0 the function returns at once.
            std::vector<std::uint32_t> code = {op(Opcode::LoadVarPtr), 1, 0,
                                               op(Opcode::PushInt),    1, op(Opcode::StoreIntSub),
                                               op(Opcode::JumpIfNot),  0};
            const std::size_t fuelJump = code.size() - 1;
            const std::size_t statements = 1 + next() % 5;
            for (std::size_t k = 0; k < statements; ++k) {
                const std::uint64_t kind = next() % 8;
                if (kind < 4) { // [target =] f(args...)
                    const bool target = next() % 2 == 0;
                    if (target)
                        code.insert(code.end(), {op(Opcode::LoadVarPtr), 0, static_cast<std::uint32_t>(next() % 3)});
                    const std::uint64_t args = next() % 3;
                    for (std::uint64_t a = 0; a < args; ++a) {
                        if (next() % 2 == 0)
                            code.insert(code.end(), {op(Opcode::PushInt), static_cast<std::uint32_t>(next() % 9)});
                        else
                            code.insert(code.end(),
                                        {op(Opcode::LoadVarInt), 0, static_cast<std::uint32_t>(next() % 3)});
                    }
                    const std::uint32_t callee =
                        next() % 16 == 0 ? 9 : 2 + static_cast<std::uint32_t>(next() % kFunctions);
                    code.insert(code.end(), {op(Opcode::CallScript), callee});
                    if (target) {
                        code.push_back(op(Opcode::StoreInt));
                        const std::uint32_t here = static_cast<std::uint32_t>(code.size());
                        code.insert(code.end(), {op(Opcode::JumpIfNot), here + 2});
                    }
                } else if (kind < 6) { // local = local + constant
                    const std::uint32_t word = static_cast<std::uint32_t>(next() % 3);
                    code.insert(code.end(),
                                {op(Opcode::LoadVarPtr), 0, word, op(Opcode::LoadVarInt), 0, word, op(Opcode::PushInt),
                                 static_cast<std::uint32_t>(next() % 5), op(Opcode::IntAdd), op(Opcode::StoreInt)});
                    const std::uint32_t here = static_cast<std::uint32_t>(code.size());
                    code.insert(code.end(), {op(Opcode::JumpIfNot), here + 2});
                } else if (kind < 7) { // a builtin: 1 budget, 2 pop, 3 stop, 4 depth, 5 host call, 6 throw
                    code.insert(code.end(), {op(Opcode::CallBuiltin), 1 + static_cast<std::uint32_t>(next() % 6)});
                } else { // a bounded loop around a call
                    const std::uint32_t top = static_cast<std::uint32_t>(code.size());
                    code.insert(code.end(),
                                {op(Opcode::CallScript), 2 + static_cast<std::uint32_t>(next() % kFunctions),
                                 op(Opcode::LoadVarPtr), 0, 2, op(Opcode::PushInt), 1, op(Opcode::StoreIntSub),
                                 op(Opcode::JumpIf), top});
                }
            }
            if (next() % 4 == 0) // now and then a function ends without a return
                code.push_back(op(Opcode::Return));
            code[fuelJump] = static_cast<std::uint32_t>(code.size());
            functions.push_back(function("F" + std::to_string(n), {1, 1, 1}, std::move(code),
                                         static_cast<std::uint32_t>(next() % 2),
                                         static_cast<std::uint32_t>(next() % 3)));
        }
        const Program p = makeProgram({"a"}, 0, 1, std::move(functions));
        const std::int32_t fuel = round % 5 == 0 ? 400 : static_cast<std::int32_t>(1 + next() % 60);
        const std::uint64_t used = next() % 2 == 0 ? kFrameBudget - next() % 4000 : kFrameBudget - 200000;
        const std::uint64_t fill = round % 9 == 0 ? kMaxStack - next() % 8 : 0;
        const std::uint32_t reshaped = round % 6 == 0 ? 2 + static_cast<std::uint32_t>(next() % kFunctions) : 0;
        const Prepare prepare = [&](Vm& vm, RecordingHost& host) {
            vm.globals()[0] = fuel;
            if (reshaped != 0)
                vm.storage[reshaped].resize(5);
            std::function<int(unsigned, Vm&)> standard = host.onBuiltin;
            host.onBuiltin = [standard](unsigned id, Vm& v) {
                if (id == 4)
                    v.push(v.depth);
                if (id == 5)
                    v.call(2 + static_cast<std::uint32_t>(v.callInstructions % kFunctions), 0, 0);
                if (id == 6 && v.callInstructions % 3 == 0)
                    throw std::runtime_error("host failure");
                return standard(id, v);
            };
        };
        Outcome fast = runOnce(p, false, used, 2, fill, 0, prepare);
        Outcome slow = runOnce(p, true, used, 2, fill, 0, prepare);
        ASSERT_TRUE(fast == slow) << "round " << round;
    }
}

} // namespace
} // namespace qor::script
