#pragma once
// The map-script machine: a stack machine of signed 32-bit words that runs a
// compiled Program. It knows nothing of the game; builtins and object
// variables are reached through Host.
//
// Nothing in the bytecode makes it fail: bad indices read 0 or write nothing, a
// missing operand reads as kMissingWord, an unknown opcode returns, a full
// stack drops pushes, an empty stack repeats its bottom word, a full string
// pool hands back its last string. Float arithmetic on a NaN gives that NaN
// made quiet, the first operand's when both are NaN, whatever the build. A
// call stops only at its instruction budget, at call depth 257 or at host
// nesting 33; lastStopReason says which.
//
// Storage belongs to functions, not activations: a function's locals keep
// their values between calls, and a recursive call shares them.
//
// Each function's code is decoded once, on its first call after reset, into
// one step per code word (a jump may land on any word): the operands read,
// variables resolved, and the number of instructions from that word to the
// end of its straight run (the next jump, call, index or return). A run is
// charged to the budget as a whole when the budget holds it; otherwise the
// machine finishes the call one instruction at a time, so a call stops at
// exactly the instruction it always stopped at. A script function called
// from decoded code runs in the caller's loop (the caller's place kept by
// depth), not through a nested call of the machine. An assignment whose value is
// an integer expression of constants and storage words (and the loop counter
// step behind it) becomes one register step: worked in locals, stored once,
// leaving on the stack exactly the words the instructions leave; it reads and
// writes storage words unchecked, decoded for the storage reset gives each
// function (storage of another shape runs the checked way). The program must
// not change under the machine between reset and its calls, nor the storage
// while a call runs.

#include "script/program.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qor::script {

class Vm;

enum class StopReason : std::uint8_t {
    none = 0,
    callBudget = 1,
    frameBudget = 2,
    callDepth = 3,
    handlerDepth = 4,
};

inline constexpr std::size_t kMaxStack = 1024;
inline constexpr std::size_t kMaxStrings = 1024;
inline constexpr std::size_t kMaxTextBytes = 255;
inline constexpr int kMaxCallDepth = 256;
inline constexpr int kMaxHostNesting = 32;
inline constexpr std::uint64_t kCallBudget = 1000000;
inline constexpr std::uint64_t kFrameBudget = 2000000;
inline constexpr std::uint32_t kMissingWord = 71; // Return0
inline constexpr unsigned kLastBuiltin = 210;
inline constexpr std::uint64_t kWholeFunction = std::numeric_limits<std::uint64_t>::max();

// What the machine reaches outside itself.
class Host {
public:
    virtual ~Host() = default;
    // Runs builtin `id` (0 to 210): it pops its arguments (last first) and
    // pushes its result, if any. 1 makes the calling function return at once.
    virtual int callBuiltin(unsigned id, Vm& vm) = 0;
    virtual int objectVariable(int n);
    virtual void setObjectVariable(int n, int value);
};

// "a" followed by "b", cut to its first 255 bytes.
std::string concatCapped(std::string_view a, std::string_view b);

class Vm {
public:
    const Program* program = nullptr;
    Host* host = nullptr;
    std::array<std::int32_t, kMaxStack> stack{};
    std::uint64_t sp = 0;
    std::vector<std::string> strings;
    std::uint64_t programStringCount = 0;
    std::vector<std::vector<std::int32_t>> storage;
    std::uint32_t caller = 0;
    std::uint32_t trigger = 0;
    // Set only while a builtin called from a prefab ('%') function runs.
    std::string_view prefabSuffix;
    std::int32_t prefabOffsetX = 0;
    std::int32_t prefabOffsetY = 0;
    bool inPrefab = false;
    std::uint64_t callInstructions = 0;
    std::uint64_t callLimit = 0;
    // The owner zeroes it at the start of every world frame.
    std::uint64_t frameInstructions = 0;
    std::uint64_t lastCallInstructions = 0;
    StopReason lastStopReason = StopReason::none;
    StopReason stopReason = StopReason::none;
    std::int32_t hostNesting = 0;
    std::int32_t depth = 0;
    bool stopped = false;
    // Runs every instruction through the one-at-a-time path (tests compare
    // the two paths).
    bool checkEveryStep = false;

    void reset(const Program& program, Host& host);

    void push(std::int32_t word) noexcept {
        if (sp < kMaxStack)
            stack[sp++] = word;
    }
    std::int32_t pop() noexcept { return sp > 0 ? stack[--sp] : stack[0]; }

    const std::string& string(std::uint32_t i) const noexcept;
    std::uint32_t addString(std::string text);
    void dropTempStrings();
    std::span<std::int32_t> globals() noexcept;
    void stop(StopReason reason) noexcept;

    std::int32_t readWord(std::uint32_t f, bool global, std::int64_t word);
    std::int32_t loadVariable(std::uint32_t f, bool global, std::int32_t index);
    void storeWord(std::uint32_t f, bool global, std::int64_t word, std::int32_t value);
    int compareStrings(std::uint32_t a, std::uint32_t b) const noexcept;

    bool run(std::uint32_t f, int depth, std::uint64_t from, std::uint64_t to);
    bool callFunction(std::uint32_t f, std::uint64_t from, std::uint64_t to);
    bool call(std::uint32_t f, std::uint32_t caller, std::uint32_t trigger);
    bool callRange(std::uint32_t f, std::uint64_t from, std::uint64_t to);
    bool callByName(std::string_view name, std::uint32_t caller, std::uint32_t trigger);

private:
    bool isFunction(std::uint32_t f) const noexcept { return program != nullptr && f < program->functions.size(); }
    // The text StringAdd joins: the pool string, or "(null)" outside the pool.
    std::string_view joinText(std::int32_t index) const noexcept;
    void returnTo(std::uint64_t entry, std::uint32_t resultWords) noexcept;
    bool runSteps(std::uint32_t f, int depth, std::uint64_t pc, std::uint64_t entry);
    bool runChecked(std::uint32_t f, int depth, std::uint64_t pc, std::uint64_t end, std::uint64_t entry);

public:
    // One decoded code word (see above).
    struct Step {
        std::uint8_t op = 0;
        std::uint8_t count = 0;
        std::uint8_t arith = 0;
        std::uint8_t link = 0; // an expression step's operand: the code that applies it
        std::uint32_t next = 0;
        std::uint32_t run = 0;
        std::int32_t x = 0, y = 0, z = 0;
        std::uint64_t word = 0;
    };

private:
    // A running script function's place in the decoded loop: its own while
    // it runs, its return point kept while its script callee runs.
    struct Frame {
        const ScriptFunction* fn = nullptr;
        const Step* base = nullptr;
        const Step* plain = nullptr;
        const Step* resume = nullptr;
        std::vector<std::int32_t>* local = nullptr;
        std::int32_t* localData = nullptr;
        std::uint64_t entry = 0;
        std::uint32_t f = 0;
        std::uint32_t resultWords = 0;
    };

    const std::vector<Step>& steps(std::uint32_t f);
    std::vector<std::vector<Step>> decoded_;
    // Indexed by depth: a host call nested in a builtin runs deeper and
    // leaves the outer functions' places alone.
    std::vector<Frame> frames_;
};

} // namespace qor::script
