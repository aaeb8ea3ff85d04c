#include "script/vm.h"

#include "qor/core/startup_globals.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <exception>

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
    const std::uint32_t resultWords = fn.resultWords;
    const std::uint32_t* code = fn.code.data();
    const std::uint64_t end = std::min<std::uint64_t>(to, fn.code.size());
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
                binaryFloat([](float a, float b) { return asWord(a + b); });
                break;
            case 9:
                binary(subWrap);
                break;
            case 10:
                binaryFloat([](float a, float b) { return asWord(a - b); });
                break;
            case 11:
                binary(mulWrap);
                break;
            case 12:
                binaryFloat([](float a, float b) { return asWord(a * b); });
                break;
            case 13:
                binary(divide);
                break;
            case 14:
                binaryFloat([](float a, float b) { return asWord(a / b); });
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
                storeFloat([](float a, float b) { return a * b; });
                break;
            case 27:
                storeOp(divide);
                break;
            case 28:
                storeFloat([](float a, float b) { return a / b; });
                break;
            case 29:
                storeOp(addWrap);
                break;
            case 30:
                storeFloat([](float a, float b) { return a + b; });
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
                storeFloat([](float a, float b) { return a - b; });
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
