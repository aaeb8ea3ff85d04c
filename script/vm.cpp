#include "script/vm.h"

#include "qor/core/startup_globals.h"
#include "script/instruction_set.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <exception>
#include <iterator>

namespace qor::script {

namespace {

// Two's-complement arithmetic without undefined behaviour: the work is done on
// unsigned words, and the conversion back to signed is modular.
constexpr std::int32_t wrap(std::uint32_t v) noexcept {
    return static_cast<std::int32_t>(v);
}
constexpr std::uint32_t bits(std::int32_t v) noexcept {
    return static_cast<std::uint32_t>(v);
}
constexpr std::int32_t addWrap(std::int32_t a, std::int32_t b) noexcept {
    return wrap(bits(a) + bits(b));
}
constexpr std::int32_t subWrap(std::int32_t a, std::int32_t b) noexcept {
    return wrap(bits(a) - bits(b));
}
constexpr std::int32_t mulWrap(std::int32_t a, std::int32_t b) noexcept {
    return wrap(bits(a) * bits(b));
}
constexpr std::int32_t negWrap(std::int32_t a) noexcept {
    return wrap(0u - bits(a));
}
constexpr bool divisionUndefined(std::int32_t a, std::int32_t b) noexcept {
    return b == 0 || (a == std::numeric_limits<std::int32_t>::min() && b == -1);
}
constexpr std::int32_t divide(std::int32_t a, std::int32_t b) noexcept {
    return divisionUndefined(a, b) ? 0 : a / b;
}
constexpr std::int32_t modulo(std::int32_t a, std::int32_t b) noexcept {
    return divisionUndefined(a, b) ? 0 : a % b;
}
constexpr std::int32_t shiftLeft(std::int32_t a, std::int32_t b) noexcept {
    return wrap(bits(a) << (bits(b) & 31u));
}
constexpr std::int32_t shiftRight(std::int32_t a, std::int32_t b) noexcept {
    return a >> (bits(b) & 31u); // arithmetic in C++20
}
inline float asFloat(std::int32_t w) noexcept {
    return std::bit_cast<float>(w);
}
inline std::int32_t asWord(float f) noexcept {
    return std::bit_cast<std::int32_t>(f);
}
inline bool unordered(float a, float b) noexcept {
    return std::isnan(a) || std::isnan(b);
}
// IEEE arithmetic, except that a NaN operand comes back made quiet, the first
// one when both are NaN. Left to the processor, which of two NaNs an addition
// or a product gives back follows the operand order the compiler chose, and
// it may swap them: the result would change with the build.
template <class Op>
inline float floatArith(float a, float b, Op op) noexcept {
    constexpr std::uint32_t kQuietBit = 0x00400000u;
    if (std::isnan(a))
        return std::bit_cast<float>(std::bit_cast<std::uint32_t>(a) | kQuietBit);
    if (std::isnan(b))
        return std::bit_cast<float>(std::bit_cast<std::uint32_t>(b) | kQuietBit);
    return op(a, b);
}
inline float floatAdd(float a, float b) noexcept {
    return floatArith(a, b, [](float x, float y) { return x + y; });
}
inline float floatSub(float a, float b) noexcept {
    return floatArith(a, b, [](float x, float y) { return x - y; });
}
inline float floatMul(float a, float b) noexcept {
    return floatArith(a, b, [](float x, float y) { return x * y; });
}
inline float floatDiv(float a, float b) noexcept {
    return floatArith(a, b, [](float x, float y) { return x / y; });
}
inline std::int32_t flag(bool b) noexcept {
    return b ? 1 : 0;
}

const std::string& emptyText() {
    static const std::string empty;
    return empty;
}

bool takesPrefabSuffix(std::uint32_t id) noexcept {
    return id == 0 || id == 60 || id == 110 || id == 112 || id == 111 || id == 113;
}
bool takesPrefabOffset(std::uint32_t id) noexcept {
    return id == 0 || id == 67 || id == 68 || id == 72 || id == 97;
}

// A variable's place: global or local storage, or (negative word) an object
// variable; `size` is its element count.
struct Address {
    bool found = false;
    bool global = false;
    std::int64_t word = 0;
    std::uint32_t size = 0;
};

Address resolve(const Program& program, std::uint32_t f, bool global, std::int32_t index) {
    Address a;
    a.global = global;
    const ScriptFunction* table = nullptr;
    std::int64_t symbol = index;
    bool objectVariable = false;
    if (global) {
        if (program.functions.size() < 2)
            return a;
        table = &program.functions[1];
    } else if (index >= 0) {
        table = &program.functions[f];
    } else {
        if (program.functions.empty())
            return a;
        table = &program.functions[0];
        symbol = -static_cast<std::int64_t>(index);
        objectVariable = true;
    }
    if (symbol < 0 || static_cast<std::uint64_t>(symbol) >= table->symbolSizes.size() ||
        static_cast<std::uint64_t>(symbol) >= table->symbolOffsets.size())
        return a;
    a.found = true;
    a.size = table->symbolSizes[static_cast<std::size_t>(symbol)];
    std::int64_t offset = table->symbolOffsets[static_cast<std::size_t>(symbol)];
    a.word = objectVariable ? -offset : offset;
    return a;
}

// Restores the nesting and depth when a host exception passes through.
struct NestingGuard {
    Vm& vm;
    std::int32_t nesting;
    std::int32_t depth;
    int exceptions = std::uncaught_exceptions();
    ~NestingGuard() {
        if (std::uncaught_exceptions() > exceptions) {
            vm.hostNesting = nesting;
            vm.depth = depth;
            if (nesting == 0)
                vm.dropTempStrings();
        }
    }
};

} // namespace

int Host::objectVariable(int) {
    return 0;
}

void Host::setObjectVariable(int, int) {}

std::string concatCapped(std::string_view a, std::string_view b) {
    std::string text;
    text.reserve(std::min(a.size() + b.size(), kMaxTextBytes));
    text.append(a.substr(0, kMaxTextBytes));
    if (text.size() < kMaxTextBytes)
        text.append(b.substr(0, kMaxTextBytes - text.size()));
    return text;
}

void Vm::reset(const Program& p, Host& h) {
    program = &p;
    host = &h;
    stack.fill(0);
    sp = 0;
    strings = p.strings;
    programStringCount = strings.size();
    storage.clear();
    storage.reserve(p.functions.size());
    for (const ScriptFunction& f : p.functions)
        storage.emplace_back(f.localWords, 0);
    caller = 0;
    trigger = 0;
    prefabSuffix = {};
    prefabOffsetX = 0;
    prefabOffsetY = 0;
    inPrefab = false;
    callInstructions = 0;
    callLimit = 0;
    frameInstructions = 0;
    lastCallInstructions = 0;
    lastStopReason = StopReason::none;
    stopReason = StopReason::none;
    hostNesting = 0;
    depth = 0;
    stopped = false;
    decoded_.assign(p.functions.size(), {});
    frames_.assign(kMaxCallDepth + 1, Frame{});
}

const std::string& Vm::string(std::uint32_t i) const noexcept {
    return i < strings.size() ? strings[i] : emptyText();
}

std::uint32_t Vm::addString(std::string text) {
    if (strings.size() >= kMaxStrings)
        return static_cast<std::uint32_t>(strings.size() - 1);
    strings.push_back(std::move(text));
    return static_cast<std::uint32_t>(strings.size() - 1);
}

void Vm::dropTempStrings() {
    if (strings.size() > programStringCount)
        strings.resize(programStringCount);
}

std::span<std::int32_t> Vm::globals() noexcept {
    if (storage.size() < 2)
        return {};
    return storage[1];
}

void Vm::stop(StopReason reason) noexcept {
    stopped = true;
    if (stopReason == StopReason::none)
        stopReason = reason;
    callLimit = callInstructions;
}

std::int32_t Vm::readWord(std::uint32_t f, bool global, std::int64_t word) {
    if (global || word >= 0) {
        std::size_t fn = global ? 1 : f;
        if (fn >= storage.size() || word < 0 || static_cast<std::uint64_t>(word) >= storage[fn].size())
            return 0;
        return storage[fn][static_cast<std::size_t>(word)];
    }
    if (-word > std::numeric_limits<std::int32_t>::max())
        return 0;
    return host->objectVariable(static_cast<int>(-word));
}

std::int32_t Vm::loadVariable(std::uint32_t f, bool global, std::int32_t index) {
    if (program == nullptr || (!global && f >= program->functions.size()))
        return 0;
    Address a = resolve(*program, f, global, index);
    return a.found ? readWord(f, global, a.word) : 0;
}

void Vm::storeWord(std::uint32_t f, bool global, std::int64_t word, std::int32_t value) {
    if (global || word >= 0) {
        std::size_t fn = global ? 1 : f;
        if (fn >= storage.size() || word < 0 || static_cast<std::uint64_t>(word) >= storage[fn].size())
            return;
        storage[fn][static_cast<std::size_t>(word)] = value;
        return;
    }
    if (-word > std::numeric_limits<std::int32_t>::max())
        return;
    host->setObjectVariable(static_cast<int>(-word), value);
}

int Vm::compareStrings(std::uint32_t a, std::uint32_t b) const noexcept {
    return std::strcmp(string(a).c_str(), string(b).c_str());
}

std::string_view Vm::joinText(std::int32_t index) const noexcept {
    std::uint32_t i = bits(index);
    return i < strings.size() ? std::string_view(strings[i]) : kScriptNullText;
}

void Vm::returnTo(std::uint64_t entry, std::uint32_t resultWords) noexcept {
    if (sp == entry + resultWords)
        return;
    if (resultWords == 0) {
        sp = std::min<std::uint64_t>(entry, kMaxStack);
        return;
    }
    std::int32_t top = sp > 0 ? stack[sp - 1] : 0;
    if (entry < kMaxStack) {
        stack[entry] = top;
        sp = entry + 1;
    } else {
        sp = entry;
    }
}

bool Vm::run(std::uint32_t f, int d, std::uint64_t from, std::uint64_t to) {
    depth = d;
    if (d > kMaxCallDepth) {
        stop(StopReason::callDepth);
        return false;
    }
    const ScriptFunction& fn = program->functions[f];
    std::vector<std::int32_t>& local = storage[f];
    if (from == 0 && to == kWholeFunction) {
        // The top word is the first argument: it lands in word 0.
        for (std::uint64_t j = 0; j < fn.argumentWords; ++j) {
            if (sp == 0 && j >= local.size())
                break;
            // A parameter the stack does not hold (code compiled by us always
            // pushes every argument) costs an instruction of the call's
            // budget: damaged code could otherwise ask for millions of words
            // on every call and never run out of budget.
            if (sp == 0 && ++callInstructions > callLimit) {
                stopped = true;
                return false;
            }
            std::int32_t w = pop();
            if (j < local.size())
                local[j] = w;
        }
    }
    const std::uint64_t entry = sp;
    if (!checkEveryStep && to >= fn.code.size())
        return runSteps(f, d, from, entry);
    return runChecked(f, d, from, std::min<std::uint64_t>(to, fn.code.size()), entry);
}

bool Vm::runChecked(std::uint32_t f, int d, std::uint64_t from, std::uint64_t end, std::uint64_t entry) {
    const ScriptFunction& fn = program->functions[f];
    const std::uint32_t resultWords = fn.resultWords;
    const std::uint32_t* code = fn.code.data();
    std::uint64_t pc = from;
    auto operand = [&]() noexcept -> std::uint32_t {
        std::uint32_t w = pc < end ? code[pc] : kMissingWord;
        ++pc;
        return w;
    };
    // Pops b, then a, and pushes op(a, b).
    auto binary = [&](auto op) {
        std::int32_t b = pop();
        std::int32_t a = pop();
        push(op(a, b));
    };
    auto binaryFloat = [&](auto op) {
        float b = asFloat(pop());
        float a = asFloat(pop());
        push(op(a, b));
    };
    auto strings2 = [&](auto test) {
        std::int32_t b = pop();
        std::int32_t a = pop();
        push(flag(test(compareStrings(bits(a), bits(b)))));
    };
    // Pops value, word and flag; stores op(current, value) and pushes it.
    auto storeOp = [&](auto op) {
        std::int32_t value = pop();
        std::int32_t word = pop();
        bool global = pop() != 0;
        std::int32_t result = op(readWord(f, global, word), value);
        storeWord(f, global, word, result);
        push(result);
    };
    auto storeFloat = [&](auto op) {
        storeOp([&](std::int32_t cur, std::int32_t value) { return asWord(op(asFloat(cur), asFloat(value))); });
    };

    for (;;) {
        if (++callInstructions > callLimit) {
            stopped = true;
            return false;
        }
        if (pc >= end) {
            returnTo(entry, resultWords);
            return true;
        }
        const std::uint32_t op = code[pc++];
        switch (op) {
            case 0:   // LoadVarInt
            case 1:   // LoadVarFloat
            case 3: { // LoadVarString
                bool global = operand() != 0;
                std::int32_t index = wrap(operand());
                push(loadVariable(f, global, index));
                break;
            }
            case 2: { // LoadVarPtr
                std::uint32_t flagWord = operand();
                std::int32_t index = wrap(operand());
                Address a = resolve(*program, f, flagWord != 0, index);
                if (a.found) {
                    if (a.size > 1)
                        push(wrap(a.size));
                    push(wrap(flagWord));
                    push(wrap(static_cast<std::uint32_t>(a.word)));
                } else {
                    push(wrap(flagWord));
                    push(0);
                }
                break;
            }
            case 4:
            case 5:
            case 6:
                push(wrap(operand()));
                break;
            case 7:
                binary(addWrap);
                break;
            case 8:
                binaryFloat([](float a, float b) { return asWord(floatAdd(a, b)); });
                break;
            case 9:
                binary(subWrap);
                break;
            case 10:
                binaryFloat([](float a, float b) { return asWord(floatSub(a, b)); });
                break;
            case 11:
                binary(mulWrap);
                break;
            case 12:
                binaryFloat([](float a, float b) { return asWord(floatMul(a, b)); });
                break;
            case 13:
                binary(divide);
                break;
            case 14:
                binaryFloat([](float a, float b) { return asWord(floatDiv(a, b)); });
                break;
            case 15:
                binary(modulo);
                break;
            case 16:
                binary([](std::int32_t a, std::int32_t b) { return a & b; });
                break;
            case 17:
                binary([](std::int32_t a, std::int32_t b) { return a | b; });
                break;
            case 18:
                binary([](std::int32_t a, std::int32_t b) { return a ^ b; });
                break;
            case 19: // Jump
                pc = operand();
                break;
            case 20: { // JumpIf
                std::uint32_t target = operand();
                if (pop() != 0)
                    pc = target;
                break;
            }
            case 21: { // JumpIfNot
                std::uint32_t target = operand();
                if (pop() == 0)
                    pc = target;
                break;
            }
            case 22:
            case 23:
            case 24: { // StoreInt, StoreFloat, StoreString
                std::int32_t value = pop();
                std::int32_t word = pop();
                bool global = pop() != 0;
                storeWord(f, global, word, value);
                push(value);
                break;
            }
            case 25:
                storeOp(mulWrap);
                break;
            case 26:
                storeFloat(floatMul);
                break;
            case 27:
                storeOp(divide);
                break;
            case 28:
                storeFloat(floatDiv);
                break;
            case 29:
                storeOp(addWrap);
                break;
            case 30:
                storeFloat(floatAdd);
                break;
            case 31: // StoreStringAdd
                storeOp([&](std::int32_t cur, std::int32_t value) {
                    return wrap(addString(concatCapped(joinText(cur), joinText(value))));
                });
                break;
            case 32:
                storeOp(subWrap);
                break;
            case 33:
                storeFloat(floatSub);
                break;
            case 34:
                storeOp(modulo);
                break;
            case 35:
                binary([](std::int32_t a, std::int32_t b) { return flag(a == b); });
                break;
            case 36:
                binaryFloat([](float a, float b) { return flag(a == b || unordered(a, b)); });
                break;
            case 37:
                strings2([](int c) { return c == 0; });
                break;
            case 38:
                binary(shiftLeft);
                break;
            case 39:
                binary(shiftRight);
                break;
            case 40:
                binary([](std::int32_t a, std::int32_t b) { return flag(a < b); });
                break;
            case 41:
                binaryFloat([](float a, float b) { return flag(a < b || unordered(a, b)); });
                break;
            case 42:
                strings2([](int c) { return c < 0; });
                break;
            case 43:
                binary([](std::int32_t a, std::int32_t b) { return flag(a > b); });
                break;
            case 44:
                binaryFloat([](float a, float b) { return flag(a > b); });
                break;
            case 45:
                strings2([](int c) { return c > 0; });
                break;
            case 46:
                binary([](std::int32_t a, std::int32_t b) { return flag(a <= b); });
                break;
            case 47:
                binaryFloat([](float a, float b) { return flag(a <= b || unordered(a, b)); });
                break;
            case 48:
                strings2([](int c) { return c <= 0; });
                break;
            case 49:
                binary([](std::int32_t a, std::int32_t b) { return flag(a >= b); });
                break;
            case 50:
                binaryFloat([](float a, float b) { return flag(a >= b); });
                break;
            case 51:
                strings2([](int c) { return c >= 0; });
                break;
            case 52:
                binary([](std::int32_t a, std::int32_t b) { return flag(a != b); });
                break;
            case 53:
                binaryFloat([](float a, float b) { return flag(a != b && !unordered(a, b)); });
                break;
            case 54:
                strings2([](int c) { return c != 0; });
                break;
            case 55:
                binary([](std::int32_t a, std::int32_t b) { return flag(a != 0 && b != 0); });
                break;
            case 56:
                binary([](std::int32_t a, std::int32_t b) { return flag((a | b) != 0); });
                break;
            case 57:
                storeOp(shiftLeft);
                break;
            case 58:
                storeOp(shiftRight);
                break;
            case 59:
                storeOp([](std::int32_t a, std::int32_t b) { return a & b; });
                break;
            case 60:
                storeOp([](std::int32_t a, std::int32_t b) { return a | b; });
                break;
            case 61:
                storeOp([](std::int32_t a, std::int32_t b) { return a ^ b; });
                break;
            case 62:
                push(flag(pop() == 0));
                break;
            case 63:
                push(~pop());
                break;
            case 64:
                push(negWrap(pop()));
                break;
            case 65:
                push(wrap(bits(pop()) ^ 0x80000000u));
                break;
            case 66:   // IndexInt
            case 67:   // IndexFloat
            case 68: { // IndexPtr
                std::int32_t index = pop();
                std::int32_t word = pop();
                std::int32_t flagWord = pop();
                std::int32_t size = pop();
                bool global = flagWord != 0;
                bool objectVariable = !global && word < 0;
                if (op == 68) {
                    push(flagWord);
                    push(objectVariable ? subWrap(word, index) : addWrap(word, index));
                } else if (objectVariable) {
                    std::int64_t n = static_cast<std::int64_t>(word) - index;
                    push(n < std::numeric_limits<std::int32_t>::min() ? 0 : host->objectVariable(static_cast<int>(n)));
                } else {
                    push(readWord(f, global, static_cast<std::int64_t>(word) + index));
                }
                bool outside = index < 0 || (op == 66 ? index >= size : index > size);
                if (outside) {
                    returnTo(entry, resultWords);
                    return true;
                }
                break;
            }
            case 69: { // CallBuiltin
                std::uint32_t id = operand();
                inPrefab = false;
                prefabSuffix = {};
                prefabOffsetX = prefabOffsetY = 0;
                if (fn.annotation) {
                    inPrefab = true;
                    if (takesPrefabSuffix(id))
                        prefabSuffix = fn.annotation->text;
                    if (takesPrefabOffset(id)) {
                        prefabOffsetX = fn.annotation->first;
                        prefabOffsetY = fn.annotation->second;
                    }
                }
                int result = 0;
                if (id <= kLastBuiltin)
                    result = host->callBuiltin(id, *this);
                inPrefab = false;
                prefabSuffix = {};
                prefabOffsetX = prefabOffsetY = 0;
                if (result == 1) {
                    returnTo(entry, resultWords);
                    return true;
                }
                break;
            }
            case 70: { // CallScript
                std::uint32_t n = operand();
                if (isFunction(n)) {
                    bool ok = run(n, d + 1, 0, kWholeFunction);
                    depth = d;
                    if (!ok)
                        return false;
                }
                depth = d;
                if (stopped)
                    return false;
                break;
            }
            case 71:
            case 72:
                returnTo(entry, resultWords);
                return true;
            case 73: { // StringAdd
                std::int32_t b = pop();
                std::int32_t a = pop();
                push(wrap(addString(concatCapped(joinText(a), joinText(b)))));
                break;
            }
            default: // unknown opcode: the function ends
                returnTo(entry, resultWords);
                return true;
        }
    }
}

namespace {

// Step ops beyond the opcodes (0 to 73 keep their numbers).
enum : std::uint8_t {
    kLoadLocal = 100,  // storage word `word` of the running function
    kLoadGlobal = 101, // global word `word`
    kLoadObject = 102, // object variable x
    kPushWords = 103,  // pushes x, y, z (the first `count`)
    kNop = 104,        // a jump to the next word
    kPop = 105,        // a conditional jump to the next word
    // Runs of instructions the compiler emits together, done in one step
    // while the stack has room for the words they pass through (else the
    // first instruction alone runs); `arith` is the integer opcode.
    kArithConst = 110, // PushInt x; arith
    kArithLocal = 111, // LoadVarInt (word, global when count); arith
    kLoadArith = 112,  // LoadVarInt (word, global when count); PushInt x; arith
    kStorePop = 113,   // StoreInt; a conditional jump to the next word
    kStepBranch = 114, // LoadVarPtr (x, y); PushInt z; StoreIntAdd/Sub; JumpIf/JumpIfNot (count) word
    // An integer expression worked in registers: an operand, then `count`
    // pairs of an operand and an integer opcode, each applied to the value so
    // far. The operands are the steps from `word` on (PushInt as op 4 with x,
    // kLoadLocal or kLoadGlobal). With kChainTarget in `arith` a LoadVarPtr
    // of a storage word (x, y) comes first; with kChainStore as well the value
    // is stored there and the statement's value dropped (StoreInt and a
    // conditional jump to the next word). Only the words the plain steps leave
    // on the stack are written there, once.
    kChain = 115,
    // kStepBranch on a storage word the running function's storage holds.
    kStepBranchStored = 116,
};

enum : std::uint8_t {
    kChainTarget = 1,
    kChainStore = 2,
    // Then the counter step of a loop (kStepBranch, the operand after the
    // pairs) while the stack has room for it.
    kChainBranch = 4,
};

// The most operand and opcode pairs one expression step takes.
constexpr std::uint32_t kMaxChainPairs = 32;

bool endsRun(std::uint8_t op) noexcept {
    return (op >= 19 && op <= 21) || (op >= 66 && op <= 71) || op == kStepBranch || op == kStepBranchStored;
}

// Integer opcodes with no effect beyond their result, as an X-list: the
// expression step's links below are numbered in this order.
#define QOR_FUSABLE_OPS(X) \
    X(7) X(9) X(11) X(13) X(15) X(16) X(17) X(18) X(35) X(38) X(39) X(40) X(43) X(46) X(49) X(52) X(55) X(56)
#define QOR_LIST_OP(n) n,
constexpr std::uint8_t kFusableOps[] = {QOR_FUSABLE_OPS(QOR_LIST_OP)};
#undef QOR_LIST_OP
constexpr std::uint8_t kFusableCount = sizeof(kFusableOps);

bool fusable(std::uint8_t op) noexcept {
    return std::find(std::begin(kFusableOps), std::end(kFusableOps), op) != std::end(kFusableOps);
}

// How an expression step's operand is read: a constant, a local or a global
// word.
enum : std::uint8_t { kReadConst = 0, kReadLocal = 1, kReadGlobal = 2 };

// Each operand of an expression step carries a link, the code that reads it
// and applies it, so the step runs as threaded code with one jump an operand:
// a pair's link is 3 * (its opcode's place in the list) + how it is read; the
// end comes after them, then the first operand's three reads.
constexpr std::uint8_t kLinkEnd = 3 * kFusableCount;
constexpr std::uint8_t kLinkFirst = kLinkEnd + 1;

std::uint8_t readOf(const Vm::Step& operand) noexcept {
    return operand.op == 4 ? kReadConst : operand.op == kLoadLocal ? kReadLocal : kReadGlobal;
}
std::uint8_t pairLink(const Vm::Step& operand) noexcept {
    const auto place =
        std::find(std::begin(kFusableOps), std::end(kFusableOps), operand.arith) - std::begin(kFusableOps);
    return static_cast<std::uint8_t>(3 * place + readOf(operand));
}

__attribute__((always_inline)) inline std::int32_t intOp(std::uint8_t op, std::int32_t a, std::int32_t b) noexcept {
    switch (op) {
        case 7:
            return addWrap(a, b);
        case 9:
            return subWrap(a, b);
        case 11:
            return mulWrap(a, b);
        case 13:
            return divide(a, b);
        case 15:
            return modulo(a, b);
        case 16:
            return a & b;
        case 17:
            return a | b;
        case 18:
            return a ^ b;
        case 35:
            return flag(a == b);
        case 38:
            return shiftLeft(a, b);
        case 39:
            return shiftRight(a, b);
        case 40:
            return flag(a < b);
        case 43:
            return flag(a > b);
        case 46:
            return flag(a <= b);
        case 49:
            return flag(a >= b);
        case 52:
            return flag(a != b);
        case 55:
            return flag(a != 0 && b != 0);
        default: // 56
            return flag((a | b) != 0);
    }
}

// The steps of function f: one per code word and one for the end.
std::vector<Vm::Step> decode(const Program& program, std::uint32_t f) {
    const ScriptFunction& fn = program.functions[f];
    const std::uint32_t* code = fn.code.data();
    const std::uint64_t size = fn.code.size();
    std::vector<Vm::Step> steps(size + 1);
    auto clamp = [&](std::uint64_t at) { return static_cast<std::uint32_t>(std::min(at, size)); };
    for (std::uint64_t pc = 0; pc < size; ++pc) {
        Vm::Step& s = steps[pc];
        const std::uint32_t op = code[pc];
        auto operand = [&](std::uint64_t k) { return pc + k < size ? code[pc + k] : kMissingWord; };
        s.next = clamp(pc + 1 + (op < 74 ? operandWords(op) : 0));
        if (op >= 74) {
            s.op = 71; // unknown opcode: the function ends
            continue;
        }
        s.op = static_cast<std::uint8_t>(op);
        switch (op) {
            case 0:
            case 1:
            case 3: {
                bool global = operand(1) != 0;
                Address a = resolve(program, f, global, wrap(operand(2)));
                s.op = 4; // a constant 0 unless the variable is there
                s.x = 0;
                if (!a.found)
                    break;
                if (global || a.word >= 0) {
                    if (a.word >= 0) {
                        s.op = global ? kLoadGlobal : kLoadLocal;
                        s.word = static_cast<std::uint64_t>(a.word);
                    }
                } else if (-a.word <= std::numeric_limits<std::int32_t>::max()) {
                    s.op = kLoadObject;
                    s.x = static_cast<std::int32_t>(-a.word);
                }
                break;
            }
            case 2: {
                std::uint32_t flagWord = operand(1);
                Address a = resolve(program, f, flagWord != 0, wrap(operand(2)));
                s.op = kPushWords;
                if (a.found && a.size > 1) {
                    s.count = 3;
                    s.x = wrap(a.size);
                    s.y = wrap(flagWord);
                    s.z = wrap(static_cast<std::uint32_t>(a.word));
                } else {
                    s.count = 2;
                    s.x = wrap(flagWord);
                    s.y = a.found ? wrap(static_cast<std::uint32_t>(a.word)) : 0;
                }
                break;
            }
            case 4:
            case 5:
            case 6:
                s.op = 4;
                s.x = wrap(operand(1));
                break;
            case 19:
            case 20:
            case 21:
                s.word = clamp(operand(1));
                if (s.word == s.next)
                    s.op = op == 19 ? kNop : kPop;
                break;
            case 69:
                s.word = operand(1);
                break;
            case 70: // count: whether the callee is a function of the program
                s.word = operand(1);
                s.count = s.word < program.functions.size() ? 1 : 0;
                break;
            case 72:
                s.op = 71;
                break;
            default:
                break;
        }
    }
    steps[size].op = 71; // past the code: the function returns
    steps[size].next = static_cast<std::uint32_t>(size);
    for (std::uint64_t pc = size + 1; pc-- > 0;) {
        Vm::Step& s = steps[pc];
        s.run = endsRun(s.op) ? 1 : 1 + steps[s.next].run;
    }
    // The steps run: the plain ones, then (at n on) the same with runs joined.
    const std::uint64_t n = size + 1;
    steps.resize(2 * n);
    std::copy(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(n),
              steps.begin() + static_cast<std::ptrdiff_t>(n));
    auto isLoad = [](const Vm::Step& s) { return s.op == kLoadLocal || s.op == kLoadGlobal; };
    auto isOperand = [&](const Vm::Step& s) { return s.op == 4 || isLoad(s); };
    // The operands of the expression steps, after both sets of steps. They
    // read storage words unchecked: a word past its function's storage is
    // the constant 0 it reads as, and a store or counter outside is left to
    // the plain steps.
    std::vector<Vm::Step> operands;
    const std::uint64_t localWords = fn.localWords;
    const std::uint64_t globalWords = program.functions.size() >= 2 ? program.functions[1].localWords : 0;
    auto inStorage = [&](bool global, std::int32_t word) {
        return word >= 0 && static_cast<std::uint64_t>(word) < (global ? globalWords : localWords);
    };
    auto checkedOperand = [&](Vm::Step o) {
        if (isLoad(o) && o.word >= (o.op == kLoadGlobal ? globalWords : localWords)) {
            o.op = 4;
            o.x = 0;
        }
        return o;
    };
    // The expression step at pc, if there is one, and the instructions it covers.
    auto chainAt = [&](std::uint64_t pc, Vm::Step& out) -> std::uint32_t {
        const Vm::Step* s = &steps[n + pc];
        Vm::Step chain;
        chain.op = kChain;
        std::uint32_t covered = 0;
        if (s->op == kPushWords && s->count == 2) {
            chain.arith = kChainTarget;
            chain.x = s->x;
            chain.y = s->y;
            s = &steps[n + s->next];
            ++covered;
        }
        if (!isOperand(*s))
            return 0;
        const std::size_t first = operands.size();
        operands.push_back(checkedOperand(*s));
        operands.back().link = static_cast<std::uint8_t>(kLinkFirst + readOf(operands.back()));
        ++covered;
        std::uint64_t at = s->next;
        while (chain.count < kMaxChainPairs) {
            const Vm::Step& value = steps[n + at];
            if (!isOperand(value) || !fusable(steps[n + value.next].op))
                break;
            Vm::Step pair = checkedOperand(value);
            pair.arith = steps[n + value.next].op;
            pair.link = pairLink(pair);
            operands.push_back(pair);
            ++chain.count;
            covered += 2;
            at = steps[n + value.next].next;
        }
        // The store's target must be a storage word for the step to reach it
        // without the host.
        const Vm::Step& store = steps[n + at];
        if (chain.arith == kChainTarget && store.op >= 22 && store.op <= 24 && steps[n + store.next].op == kPop &&
            inStorage(chain.x != 0, chain.y)) {
            chain.arith |= kChainStore;
            covered += 2;
            at = steps[n + store.next].next;
            const Vm::Step& a = steps[n + at];
            const Vm::Step& b = steps[n + a.next];
            const Vm::Step& c = steps[n + b.next];
            const Vm::Step& e = steps[n + c.next];
            if (at < size && a.op == kPushWords && a.count == 2 && b.op == 4 && (c.op == 29 || c.op == 32) &&
                (e.op == 20 || e.op == 21) && inStorage(a.x != 0, a.y)) {
                Vm::Step branch;
                branch.op = kStepBranch;
                branch.x = a.x;
                branch.y = a.y;
                branch.z = b.x;
                branch.arith = c.op == 29 ? 7 : 9;
                branch.count = e.op;
                branch.word = e.word;
                branch.next = e.next;
                operands.push_back(branch);
                chain.arith |= kChainBranch;
            }
        }
        // The operand after the pairs ends the threaded code: the counter
        // step when there is one, else a step of its own.
        if ((chain.arith & kChainBranch) == 0)
            operands.emplace_back();
        operands.back().link = kLinkEnd;
        chain.word = first; // moved past both sets of steps below
        chain.next = static_cast<std::uint32_t>(at);
        out = chain;
        return covered;
    };
    for (std::uint64_t pc = 0; pc < size; ++pc) {
        const std::size_t mark = operands.size();
        Vm::Step chain;
        const std::uint32_t covered = chainAt(pc, chain);
        if (covered >= 4 ||
            (covered >= 2 && (chain.arith & kChainTarget) != 0 && steps[n + steps[n + pc].next].op != 4)) {
            chain.run = steps[pc].run;
            steps[pc] = chain;
            continue;
        }
        operands.resize(mark);
        const Vm::Step& a = steps[n + pc];
        const Vm::Step& b = steps[n + a.next];
        const Vm::Step& c = steps[n + b.next];
        const Vm::Step& e = steps[n + c.next];
        Vm::Step& out = steps[pc];
        if (a.op == 4 && fusable(b.op)) {
            out.op = kArithConst;
            out.x = a.x;
            out.arith = b.op;
            out.next = b.next;
        } else if (isLoad(a) && b.op == 4 && fusable(c.op)) {
            out.op = kLoadArith;
            out.count = a.op == kLoadGlobal;
            out.word = a.word;
            out.x = b.x;
            out.arith = c.op;
            out.next = c.next;
        } else if (isLoad(a) && fusable(b.op)) {
            out.op = kArithLocal;
            out.count = a.op == kLoadGlobal;
            out.word = a.word;
            out.arith = b.op;
            out.next = b.next;
        } else if (a.op >= 22 && a.op <= 24 && b.op == kPop) {
            out.op = kStorePop;
            out.next = b.next;
        } else if (a.op == kPushWords && a.count == 2 && b.op == 4 && (c.op == 29 || c.op == 32) &&
                   (e.op == 20 || e.op == 21)) {
            out.op = inStorage(a.x != 0, a.y) ? kStepBranchStored : kStepBranch;
            out.x = a.x;
            out.y = a.y;
            out.z = b.x;
            out.arith = c.op == 29 ? 7 : 9;
            out.count = e.op;
            out.word = e.word;
            out.next = e.next;
        }
    }
    for (std::uint64_t pc = 0; pc < size; ++pc)
        if (steps[pc].op == kChain)
            steps[pc].word += 2 * n;
    steps.insert(steps.end(), operands.begin(), operands.end());
    return steps;
}

} // namespace

const std::vector<Vm::Step>& Vm::steps(std::uint32_t f) {
    if (decoded_.size() != program->functions.size())
        decoded_.assign(program->functions.size(), {});
    std::vector<Step>& s = decoded_[f];
    if (s.empty())
        s = decode(*program, f);
    return s;
}

bool Vm::runSteps(std::uint32_t f0, int d, std::uint64_t from, std::uint64_t entry) {
    // A script function called from here runs in this loop. What the running
    // function's steps do not need at every step (its function, storage,
    // entry and return place) stays in frames_[its depth], the caller's
    // while a callee runs; the steps' own values stay in locals.
    const int d0 = d;
    std::vector<std::int32_t>& local0 = storage[f0];
    const ScriptFunction& fn0 = program->functions[f0];
    // The expression steps read and write storage words unchecked, decoded
    // for the storage reset gives each function: storage of another shape
    // runs the checked way.
    const bool shaped = local0.size() == fn0.localWords &&
                        (program->functions.size() < 2 ||
                         (storage.size() >= 2 && storage[1].size() == program->functions[1].localWords));
    if (!shaped)
        return runChecked(f0, d, from, fn0.code.size(), entry);
    const Step* base = steps(f0).data();
    Frame* frame = &frames_[static_cast<std::size_t>(d)];
    *frame = Frame{&fn0, base, base + fn0.code.size() + 1, nullptr, &local0, local0.data(), entry, f0, fn0.resultWords};
    const Step* s = base + std::min<std::uint64_t>(from, fn0.code.size());
    std::int32_t* const st = stack.data();
    std::uint64_t top = sp;
    std::int32_t* localData = local0.data();
    std::int32_t* const globalData = storage.size() >= 2 ? storage[1].data() : nullptr;
    auto push = [&](std::int32_t w) __attribute__((always_inline)) {
        if (top < kMaxStack)
            st[top++] = w;
    };
    auto pop = [&]() __attribute__((always_inline))->std::int32_t {
        return top > 0 ? st[--top] : st[0];
    };
    auto binary = [&](auto op) __attribute__((always_inline)) {
        std::int32_t b = pop();
        std::int32_t a = pop();
        push(op(a, b));
    };
    auto binaryFloat = [&](auto op) __attribute__((always_inline)) {
        float b = asFloat(pop());
        float a = asFloat(pop());
        push(op(a, b));
    };
    auto strings2 = [&](auto test) __attribute__((always_inline)) {
        std::int32_t b = pop();
        std::int32_t a = pop();
        push(flag(test(compareStrings(bits(a), bits(b)))));
    };
    // Storage words in place; object variables reach the host, which sees
    // the stack as it stands.
    auto wordsOf = [&](bool global) __attribute__((always_inline))->std::vector<std::int32_t>* {
        if (!global)
            return frame->local;
        return storage.size() >= 2 ? &storage[1] : nullptr;
    };
    auto loadAt = [&](bool global, std::uint64_t word) __attribute__((always_inline))->std::int32_t {
        std::vector<std::int32_t>* words = wordsOf(global);
        return words != nullptr && word < words->size() ? (*words)[word] : 0;
    };
    auto readAt = [&](bool global, std::int32_t word) __attribute__((always_inline))->std::int32_t {
        if (global || word >= 0) {
            std::vector<std::int32_t>* words = wordsOf(global);
            return words != nullptr && word >= 0 && static_cast<std::uint32_t>(word) < words->size()
                       ? (*words)[static_cast<std::uint32_t>(word)]
                       : 0;
        }
        sp = top;
        std::int32_t v = readWord(frame->f, global, word);
        top = sp;
        return v;
    };
    auto storeAt = [&](bool global, std::int32_t word, std::int32_t value) __attribute__((always_inline)) {
        if (global || word >= 0) {
            std::vector<std::int32_t>* words = wordsOf(global);
            if (words != nullptr && word >= 0 && static_cast<std::uint32_t>(word) < words->size())
                (*words)[static_cast<std::uint32_t>(word)] = value;
            return;
        }
        sp = top;
        storeWord(frame->f, global, word, value);
        top = sp;
    };
    auto storeOp = [&](auto op) __attribute__((always_inline)) {
        std::int32_t value = pop();
        std::int32_t word = pop();
        bool global = pop() != 0;
        std::int32_t result = op(readAt(global, word), value);
        storeAt(global, word, result);
        push(result);
    };
    auto storeFloat = [&](auto op) __attribute__((always_inline)) {
        storeOp([&](std::int32_t cur, std::int32_t value) { return asWord(op(asFloat(cur), asFloat(value))); });
    };

    // Each step jumps straight to the next step's code.
    static const void* const dispatch[256] = {
        &&op_default, &&op_default, &&op_default, &&op_default, &&op_4,       &&op_default, &&op_default, &&op_7,
        &&op_8,       &&op_9,       &&op_10,      &&op_11,      &&op_12,      &&op_13,      &&op_14,      &&op_15,
        &&op_16,      &&op_17,      &&op_18,      &&op_19,      &&op_20,      &&op_21,      &&op_22,      &&op_23,
        &&op_24,      &&op_25,      &&op_26,      &&op_27,      &&op_28,      &&op_29,      &&op_30,      &&op_31,
        &&op_32,      &&op_33,      &&op_34,      &&op_35,      &&op_36,      &&op_37,      &&op_38,      &&op_39,
        &&op_40,      &&op_41,      &&op_42,      &&op_43,      &&op_44,      &&op_45,      &&op_46,      &&op_47,
        &&op_48,      &&op_49,      &&op_50,      &&op_51,      &&op_52,      &&op_53,      &&op_54,      &&op_55,
        &&op_56,      &&op_57,      &&op_58,      &&op_59,      &&op_60,      &&op_61,      &&op_62,      &&op_63,
        &&op_64,      &&op_65,      &&op_66,      &&op_67,      &&op_68,      &&op_69,      &&op_70,      &&op_default,
        &&op_default, &&op_73,      &&op_default, &&op_default, &&op_default, &&op_default, &&op_default, &&op_default,
        &&op_default, &&op_default, &&op_default, &&op_default, &&op_default, &&op_default, &&op_default, &&op_default,
        &&op_default, &&op_default, &&op_default, &&op_default, &&op_default, &&op_default, &&op_default, &&op_default,
        &&op_default, &&op_default, &&op_default, &&op_default, &&op_100,     &&op_101,     &&op_102,     &&op_103,
        &&op_104,     &&op_105,     &&op_default, &&op_default, &&op_default, &&op_default, &&op_110,     &&op_111,
        &&op_112,     &&op_113,     &&op_114,     &&op_115,     &&op_116,     &&op_default, &&op_default, &&op_default,
        &&op_default, &&op_default, &&op_default, &&op_default, &&op_default, &&op_default, &&op_default, &&op_default,
        &&op_default, &&op_default, &&op_default, &&op_default, &&op_default, &&op_default, &&op_default, &&op_default,
        &&op_default, &&op_default, &&op_default, &&op_default, &&op_default, &&op_default, &&op_default, &&op_default,
        &&op_default, &&op_default, &&op_default, &&op_default, &&op_default, &&op_default, &&op_default, &&op_default,
        &&op_default, &&op_default, &&op_default, &&op_default, &&op_default, &&op_default, &&op_default, &&op_default,
        &&op_default, &&op_default, &&op_default, &&op_default, &&op_default, &&op_default, &&op_default, &&op_default,
        &&op_default, &&op_default, &&op_default, &&op_default, &&op_default, &&op_default, &&op_default, &&op_default,
        &&op_default, &&op_default, &&op_default, &&op_default, &&op_default, &&op_default, &&op_default, &&op_default,
        &&op_default, &&op_default, &&op_default, &&op_default, &&op_default, &&op_default, &&op_default, &&op_default,
        &&op_default, &&op_default, &&op_default, &&op_default, &&op_default, &&op_default, &&op_default, &&op_default,
        &&op_default, &&op_default, &&op_default, &&op_default, &&op_default, &&op_default, &&op_default, &&op_default,
        &&op_default, &&op_default, &&op_default, &&op_default, &&op_default, &&op_default, &&op_default, &&op_default,
        &&op_default, &&op_default, &&op_default, &&op_default, &&op_default, &&op_default, &&op_default, &&op_default,
        &&op_default, &&op_default, &&op_default, &&op_default, &&op_default, &&op_default, &&op_default, &&op_default,
        &&op_default, &&op_default, &&op_default, &&op_default, &&op_default, &&op_default, &&op_default, &&op_default,
        &&op_default, &&op_default, &&op_default, &&op_default, &&op_default, &&op_default, &&op_default, &&op_default,
        &&op_default, &&op_default, &&op_default, &&op_default, &&op_default, &&op_default, &&op_default, &&op_default};
#define QOR_NEXT_STEP          \
    do {                       \
        i = s;                 \
        s = base + i->next;    \
        goto* dispatch[i->op]; \
    } while (false)
// A joined step without room on the stack runs its first instruction alone.
#define QOR_PLAIN_STEP                 \
    do {                               \
        i = frame->plain + (i - base); \
        s = base + i->next;            \
        goto* dispatch[i->op];         \
    } while (false)

    // The links of the expression step's operands, in their numbering.
#define QOR_CHAIN_LABELS(n) &&chain_const_##n, &&chain_local_##n, &&chain_global_##n,
    static const void* const chainLinks[] = {QOR_FUSABLE_OPS(QOR_CHAIN_LABELS) && chain_end, &&chain_first_const,
                                             &&chain_first_local, &&chain_first_global};
#undef QOR_CHAIN_LABELS
    static_assert(std::size(chainLinks) == kLinkFirst + 3);
    std::uint64_t chainAt = 0;
    const Step* chainOperand = nullptr;
    std::int32_t chainValue = 0;
    std::int32_t chainLast = 0;

    const Step* i = s;
leader:
    // The start of a straight run: charge it whole, or finish one instruction
    // at a time when the budget ends inside it.
    if (callInstructions + s->run > callLimit) {
        sp = top;
        if (!runChecked(frame->f, d, static_cast<std::uint64_t>(s - base), frame->fn->code.size(), frame->entry)) {
            depth = d0;
            return false;
        }
        if (d == d0)
            return true;
        goto resume; // the callee finished: its caller goes on
    }
    callInstructions += s->run;
    QOR_NEXT_STEP;
op_4:
    push(i->x);
    QOR_NEXT_STEP;
op_110:
    if (top == 0 || top >= kMaxStack) {
        QOR_PLAIN_STEP;
    }
    st[top] = i->x; // the words past the top stay as the plain steps leave them
    st[top - 1] = intOp(i->arith, st[top - 1], i->x);
    QOR_NEXT_STEP;
op_111:
    if (top == 0 || top >= kMaxStack) {
        QOR_PLAIN_STEP;
    }
    st[top] = loadAt(i->count != 0, i->word);
    st[top - 1] = intOp(i->arith, st[top - 1], st[top]);
    QOR_NEXT_STEP;
op_112:
    if (top + 2 > kMaxStack) {
        QOR_PLAIN_STEP;
    }
    st[top + 1] = i->x;
    st[top] = intOp(i->arith, loadAt(i->count != 0, i->word), i->x);
    ++top;
    QOR_NEXT_STEP;
op_113 : {
    if (top < 3) {
        QOR_PLAIN_STEP;
    }
    std::int32_t value = st[top - 1];
    std::int32_t word = st[top - 2];
    bool global = st[top - 3] != 0;
    top -= 3;
    storeAt(global, word, value);
    st[top] = value;
    QOR_NEXT_STEP;
}
op_114 : {
    if (top + 3 > kMaxStack) {
        QOR_PLAIN_STEP;
    }
    bool global = i->x != 0;
    std::int32_t result = intOp(i->arith, readAt(global, i->y), i->z);
    storeAt(global, i->y, result);
    st[top] = result;
    st[top + 1] = i->y;
    st[top + 2] = i->z;
    if ((result != 0) == (i->count == 20))
        s = base + i->word;
    goto leader;
}
op_116 : {
    if (top + 3 > kMaxStack) {
        QOR_PLAIN_STEP;
    }
    std::int32_t& counter = (i->x != 0 ? globalData : localData)[i->y];
    const std::int32_t result = i->arith == 7 ? addWrap(counter, i->z) : subWrap(counter, i->z);
    counter = result;
    st[top] = result;
    st[top + 1] = i->y;
    st[top + 2] = i->z;
    if ((result != 0) == (i->count == 20))
        s = base + i->word;
    goto leader;
}
op_115:
    // The expression step: threaded code through its operands' links, one
    // jump an operand, to the end link's store and loop step.
    chainAt = top + ((i->arith & kChainTarget) != 0 ? 2 : 0); // where the value stands
    if (chainAt + (i->count != 0 ? 2 : 1) > kMaxStack) {
        QOR_PLAIN_STEP;
    }
    chainOperand = base + i->word;
    chainLast = 0;
    goto* chainLinks[chainOperand->link];
#define QOR_CHAIN_READ(read) \
    (read == kReadConst ? chainOperand->x : (read == kReadLocal ? localData : globalData)[chainOperand->word])
#define QOR_CHAIN_PAIR(n, read, label)            \
    label:                                        \
    chainLast = QOR_CHAIN_READ(read);             \
    chainValue = intOp(n, chainValue, chainLast); \
    ++chainOperand;                               \
    goto* chainLinks[chainOperand->link];
#define QOR_CHAIN_PAIRS(n)                         \
    QOR_CHAIN_PAIR(n, kReadConst, chain_const_##n) \
    QOR_CHAIN_PAIR(n, kReadLocal, chain_local_##n) \
    QOR_CHAIN_PAIR(n, kReadGlobal, chain_global_##n)
    QOR_FUSABLE_OPS(QOR_CHAIN_PAIRS)
#define QOR_CHAIN_FIRST(read, label)   \
    label:                             \
    chainValue = QOR_CHAIN_READ(read); \
    ++chainOperand;                    \
    goto* chainLinks[chainOperand->link];
    QOR_CHAIN_FIRST(kReadConst, chain_first_const)
    QOR_CHAIN_FIRST(kReadLocal, chain_first_local)
    QOR_CHAIN_FIRST(kReadGlobal, chain_first_global)
#undef QOR_CHAIN_FIRST
#undef QOR_CHAIN_PAIRS
#undef QOR_CHAIN_PAIR
#undef QOR_CHAIN_READ
chain_end : {
    if (i->count != 0)
        st[chainAt + 1] = chainLast;
    st[chainAt] = chainValue;
    if ((i->arith & kChainTarget) == 0) {
        top = chainAt + 1;
        QOR_NEXT_STEP;
    }
    st[top + 1] = i->y;
    if ((i->arith & kChainStore) == 0) {
        st[top] = i->x;
        top = chainAt + 1;
        QOR_NEXT_STEP;
    }
    (i->x != 0 ? globalData : localData)[i->y] = chainValue;
    st[top] = chainValue; // the statement's value, dropped
    if ((i->arith & kChainBranch) == 0 || top + 3 > kMaxStack) {
        QOR_NEXT_STEP;
    }
    const Step& branch = *chainOperand; // the end link is the counter step's
    std::int32_t& counter = (branch.x != 0 ? globalData : localData)[branch.y];
    const std::int32_t result = branch.arith == 7 ? addWrap(counter, branch.z) : subWrap(counter, branch.z);
    counter = result;
    st[top] = result;
    st[top + 1] = branch.y;
    st[top + 2] = branch.z;
    s = base + ((result != 0) == (branch.count == 20) ? branch.word : branch.next);
    goto leader;
}
op_104:
    QOR_NEXT_STEP;
op_105:
    pop();
    QOR_NEXT_STEP;
op_100:
op_101:
    push(loadAt(i->op == kLoadGlobal, i->word));
    QOR_NEXT_STEP;
op_102 : {
    sp = top;
    std::int32_t v = host->objectVariable(i->x);
    top = sp;
    push(v);
    QOR_NEXT_STEP;
}
op_103:
    if (i->count == 3)
        push(i->x);
    push(i->count == 3 ? i->y : i->x);
    push(i->count == 3 ? i->z : i->y);
    QOR_NEXT_STEP;
op_7:
    binary([](std::int32_t a, std::int32_t b) { return addWrap(a, b); });
    QOR_NEXT_STEP;
op_8:
    binaryFloat([](float a, float b) { return asWord(floatAdd(a, b)); });
    QOR_NEXT_STEP;
op_9:
    binary([](std::int32_t a, std::int32_t b) { return subWrap(a, b); });
    QOR_NEXT_STEP;
op_10:
    binaryFloat([](float a, float b) { return asWord(floatSub(a, b)); });
    QOR_NEXT_STEP;
op_11:
    binary([](std::int32_t a, std::int32_t b) { return mulWrap(a, b); });
    QOR_NEXT_STEP;
op_12:
    binaryFloat([](float a, float b) { return asWord(floatMul(a, b)); });
    QOR_NEXT_STEP;
op_13:
    binary([](std::int32_t a, std::int32_t b) { return divide(a, b); });
    QOR_NEXT_STEP;
op_14:
    binaryFloat([](float a, float b) { return asWord(floatDiv(a, b)); });
    QOR_NEXT_STEP;
op_15:
    binary([](std::int32_t a, std::int32_t b) { return modulo(a, b); });
    QOR_NEXT_STEP;
op_16:
    binary([](std::int32_t a, std::int32_t b) { return a & b; });
    QOR_NEXT_STEP;
op_17:
    binary([](std::int32_t a, std::int32_t b) { return a | b; });
    QOR_NEXT_STEP;
op_18:
    binary([](std::int32_t a, std::int32_t b) { return a ^ b; });
    QOR_NEXT_STEP;
op_19:
    s = base + i->word;
    goto leader;
op_20:
    if (pop() != 0)
        s = base + i->word;
    goto leader;
op_21:
    if (pop() == 0)
        s = base + i->word;
    goto leader;
op_22:
op_23:
op_24 : {
    std::int32_t value = pop();
    std::int32_t word = pop();
    bool global = pop() != 0;
    storeAt(global, word, value);
    push(value);
    QOR_NEXT_STEP;
}
op_25:
    storeOp([](std::int32_t a, std::int32_t b) { return mulWrap(a, b); });
    QOR_NEXT_STEP;
op_26:
    storeFloat(floatMul);
    QOR_NEXT_STEP;
op_27:
    storeOp([](std::int32_t a, std::int32_t b) { return divide(a, b); });
    QOR_NEXT_STEP;
op_28:
    storeFloat(floatDiv);
    QOR_NEXT_STEP;
op_29:
    storeOp([](std::int32_t a, std::int32_t b) { return addWrap(a, b); });
    QOR_NEXT_STEP;
op_30:
    storeFloat(floatAdd);
    QOR_NEXT_STEP;
op_31:
    storeOp([&](std::int32_t cur, std::int32_t value) {
        return wrap(addString(concatCapped(joinText(cur), joinText(value))));
    });
    QOR_NEXT_STEP;
op_32:
    storeOp([](std::int32_t a, std::int32_t b) { return subWrap(a, b); });
    QOR_NEXT_STEP;
op_33:
    storeFloat(floatSub);
    QOR_NEXT_STEP;
op_34:
    storeOp([](std::int32_t a, std::int32_t b) { return modulo(a, b); });
    QOR_NEXT_STEP;
op_35:
    binary([](std::int32_t a, std::int32_t b) { return flag(a == b); });
    QOR_NEXT_STEP;
op_36:
    binaryFloat([](float a, float b) { return flag(a == b || unordered(a, b)); });
    QOR_NEXT_STEP;
op_37:
    strings2([](int c) { return c == 0; });
    QOR_NEXT_STEP;
op_38:
    binary([](std::int32_t a, std::int32_t b) { return shiftLeft(a, b); });
    QOR_NEXT_STEP;
op_39:
    binary([](std::int32_t a, std::int32_t b) { return shiftRight(a, b); });
    QOR_NEXT_STEP;
op_40:
    binary([](std::int32_t a, std::int32_t b) { return flag(a < b); });
    QOR_NEXT_STEP;
op_41:
    binaryFloat([](float a, float b) { return flag(a < b || unordered(a, b)); });
    QOR_NEXT_STEP;
op_42:
    strings2([](int c) { return c < 0; });
    QOR_NEXT_STEP;
op_43:
    binary([](std::int32_t a, std::int32_t b) { return flag(a > b); });
    QOR_NEXT_STEP;
op_44:
    binaryFloat([](float a, float b) { return flag(a > b); });
    QOR_NEXT_STEP;
op_45:
    strings2([](int c) { return c > 0; });
    QOR_NEXT_STEP;
op_46:
    binary([](std::int32_t a, std::int32_t b) { return flag(a <= b); });
    QOR_NEXT_STEP;
op_47:
    binaryFloat([](float a, float b) { return flag(a <= b || unordered(a, b)); });
    QOR_NEXT_STEP;
op_48:
    strings2([](int c) { return c <= 0; });
    QOR_NEXT_STEP;
op_49:
    binary([](std::int32_t a, std::int32_t b) { return flag(a >= b); });
    QOR_NEXT_STEP;
op_50:
    binaryFloat([](float a, float b) { return flag(a >= b); });
    QOR_NEXT_STEP;
op_51:
    strings2([](int c) { return c >= 0; });
    QOR_NEXT_STEP;
op_52:
    binary([](std::int32_t a, std::int32_t b) { return flag(a != b); });
    QOR_NEXT_STEP;
op_53:
    binaryFloat([](float a, float b) { return flag(a != b && !unordered(a, b)); });
    QOR_NEXT_STEP;
op_54:
    strings2([](int c) { return c != 0; });
    QOR_NEXT_STEP;
op_55:
    binary([](std::int32_t a, std::int32_t b) { return flag(a != 0 && b != 0); });
    QOR_NEXT_STEP;
op_56:
    binary([](std::int32_t a, std::int32_t b) { return flag((a | b) != 0); });
    QOR_NEXT_STEP;
op_57:
    storeOp([](std::int32_t a, std::int32_t b) { return shiftLeft(a, b); });
    QOR_NEXT_STEP;
op_58:
    storeOp([](std::int32_t a, std::int32_t b) { return shiftRight(a, b); });
    QOR_NEXT_STEP;
op_59:
    storeOp([](std::int32_t a, std::int32_t b) { return a & b; });
    QOR_NEXT_STEP;
op_60:
    storeOp([](std::int32_t a, std::int32_t b) { return a | b; });
    QOR_NEXT_STEP;
op_61:
    storeOp([](std::int32_t a, std::int32_t b) { return a ^ b; });
    QOR_NEXT_STEP;
op_62:
    push(flag(pop() == 0));
    QOR_NEXT_STEP;
op_63:
    push(~pop());
    QOR_NEXT_STEP;
op_64:
    push(negWrap(pop()));
    QOR_NEXT_STEP;
op_65:
    push(wrap(bits(pop()) ^ 0x80000000u));
    QOR_NEXT_STEP;
op_66:
op_67:
op_68 : {
    std::int32_t index = pop();
    std::int32_t word = pop();
    std::int32_t flagWord = pop();
    std::int32_t size = pop();
    bool global = flagWord != 0;
    bool objectVariable = !global && word < 0;
    sp = top;
    if (i->op == 68) {
        push(flagWord);
        push(objectVariable ? subWrap(word, index) : addWrap(word, index));
    } else if (objectVariable) {
        std::int64_t n = static_cast<std::int64_t>(word) - index;
        std::int32_t v = n < std::numeric_limits<std::int32_t>::min() ? 0 : host->objectVariable(static_cast<int>(n));
        top = sp;
        push(v);
    } else {
        std::int32_t v = readWord(frame->f, global, static_cast<std::int64_t>(word) + index);
        top = sp;
        push(v);
    }
    bool outside = index < 0 || (i->op == 66 ? index >= size : index > size);
    if (outside)
        goto leave;
    goto leader;
}
op_69 : { // CallBuiltin
    std::uint32_t id = static_cast<std::uint32_t>(i->word);
    inPrefab = false;
    prefabSuffix = {};
    prefabOffsetX = prefabOffsetY = 0;
    if (const auto& annotation = frame->fn->annotation) {
        inPrefab = true;
        if (takesPrefabSuffix(id))
            prefabSuffix = annotation->text;
        if (takesPrefabOffset(id)) {
            prefabOffsetX = annotation->first;
            prefabOffsetY = annotation->second;
        }
    }
    int result = 0;
    sp = top;
    if (id <= kLastBuiltin)
        result = host->callBuiltin(id, *this);
    top = sp;
    inPrefab = false;
    prefabSuffix = {};
    prefabOffsetX = prefabOffsetY = 0;
    if (result == 1)
        goto leave;
    goto leader;
}
op_70 : { // CallScript
    const std::uint32_t n = static_cast<std::uint32_t>(i->word);
    if (i->count == 0) { // not a function of the program
        if (stopped) {
            sp = top;
            depth = d0;
            return false;
        }
        goto leader;
    }
    const ScriptFunction& callee = program->functions[n];
    std::vector<std::int32_t>& calleeLocal = storage[n];
    if (checkEveryStep || calleeLocal.size() != callee.localWords) {
        // Storage of another shape: the callee runs the checked way.
        sp = top;
        const bool ok = run(n, d + 1, 0, kWholeFunction);
        top = sp;
        depth = d;
        if (!ok || stopped) {
            depth = d0;
            return false;
        }
        goto leader;
    }
    if (d + 1 > kMaxCallDepth) {
        sp = top;
        stop(StopReason::callDepth);
        depth = d0;
        return false;
    }
    // The top word is the first argument: it lands in word 0. A parameter
    // the stack does not hold costs an instruction (see run).
    for (std::uint64_t j = 0; j < callee.argumentWords; ++j) {
        if (top == 0 && j >= calleeLocal.size())
            break;
        if (top == 0 && ++callInstructions > callLimit) {
            stopped = true;
            sp = top;
            depth = d0;
            return false;
        }
        const std::int32_t word = pop();
        if (j < calleeLocal.size())
            calleeLocal[j] = word;
    }
    frame->resume = s;
    depth = ++d;
    const std::vector<Step>& decoded = decoded_[n];
    base = decoded.empty() ? steps(n).data() : decoded.data();
    s = base;
    localData = calleeLocal.data();
    frame = &frames_[static_cast<std::size_t>(d)];
    *frame = Frame{&callee,           base, base + callee.code.size() + 1, nullptr, &calleeLocal, localData, top, n,
                   callee.resultWords};
    goto leader;
}
op_73 : {
    std::int32_t b = pop();
    std::int32_t a = pop();
    push(wrap(addString(concatCapped(joinText(a), joinText(b)))));
    QOR_NEXT_STEP;
}
op_default: // 71: a return, an unknown opcode or the end of the code
leave:
    sp = top;
    if (top != frame->entry + frame->resultWords)
        returnTo(frame->entry, frame->resultWords);
    if (d == d0)
        return true;
resume : { // back in the caller, the callee's result on the stack
    frame = &frames_[static_cast<std::size_t>(--d)];
    base = frame->base;
    s = frame->resume;
    localData = frame->localData;
    top = sp;
    depth = d;
    if (stopped) {
        depth = d0;
        return false;
    }
    goto leader;
}

#undef QOR_NEXT_STEP
#undef QOR_PLAIN_STEP
}

bool Vm::callFunction(std::uint32_t f, std::uint64_t from, std::uint64_t to) {
    stopped = false;
    if (hostNesting == 0) {
        callInstructions = 0;
        stopReason = StopReason::none;
        depth = 0;
        callLimit = frameInstructions >= kFrameBudget ? 0 : std::min(kFrameBudget - frameInstructions, kCallBudget);
        hostNesting = 1;
        bool ok;
        {
            NestingGuard guard{*this, 0, 0};
            ok = run(f, 0, from, to);
        }
        hostNesting = 0;
        depth = 0;
        std::uint64_t used = std::min(callLimit, callInstructions);
        frameInstructions += used;
        lastCallInstructions = used;
        if (ok) {
            lastStopReason = StopReason::none;
            return true;
        }
        StopReason reason = stopReason;
        if (reason == StopReason::none) {
            if (callInstructions <= callLimit) {
                lastStopReason = StopReason::none;
                return false;
            }
            reason = callLimit < kCallBudget ? StopReason::frameBudget : StopReason::callBudget;
        }
        sp = 0;
        lastStopReason = reason;
        return false;
    }
    if (hostNesting > kMaxHostNesting) {
        stop(StopReason::handlerDepth);
        return false;
    }
    std::int32_t savedDepth = depth;
    ++hostNesting;
    bool ok;
    {
        NestingGuard guard{*this, hostNesting - 1, savedDepth};
        ok = run(f, savedDepth + 1, from, to);
    }
    --hostNesting;
    depth = savedDepth;
    return ok;
}

bool Vm::call(std::uint32_t f, std::uint32_t callerId, std::uint32_t triggerId) {
    if (!isFunction(f))
        return true;
    caller = callerId;
    trigger = triggerId;
    return callFunction(f, 0, kWholeFunction);
}

bool Vm::callRange(std::uint32_t f, std::uint64_t from, std::uint64_t to) {
    if (!isFunction(f) || from >= to)
        return true;
    caller = 0;
    trigger = 0;
    return callFunction(f, from, to);
}

bool Vm::callByName(std::string_view name, std::uint32_t callerId, std::uint32_t triggerId) {
    if (program == nullptr)
        return true;
    std::optional<std::size_t> f = program->findFunction(name);
    if (!f || *f > std::numeric_limits<std::uint32_t>::max())
        return true;
    return call(static_cast<std::uint32_t>(*f), callerId, triggerId);
}

} // namespace qor::script
