// One sandboxed Luau state with its sandbox thread, memory cap, budget per
// call and owner pointer. Every piece of Luau code the program runs runs in one.
#pragma once

#include "modes/script/budget_alarm.h"
#include "qor/core/sanitizers.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct lua_State;

namespace qor::modes::script {

class LuauVm {
public:
    // A call's budget is its CPU time (budgetMs, or hardBudgetMs when that
    // is shorter) from its start, and its count of checks. budgetAfterChecks
    // once held the time budget back for a call's first checks; that let a
    // loop around a slow native run for as long as the hard budget, so the
    // time now counts from the start and the field is kept only for the
    // callers that name it.
    struct Limits {
        std::uint64_t memoryBytes = 16777216;
        std::uint64_t maxChecks = 1000000; // all ones: no limit
        std::int64_t budgetMs = 20;
        std::uint64_t budgetAfterChecks = 0;
        std::int64_t hardBudgetMs = 0; // 0 or less: off
    };

    explicit LuauVm(Limits limits);
    ~LuauVm();
    LuauVm(const LuauVm&) = delete;
    LuauVm& operator=(const LuauVm&) = delete;
    LuauVm(LuauVm&&) = delete;
    LuauVm& operator=(LuauVm&&) = delete;

    lua_State* state() const { return state_; }
    lua_State* thread() const { return thread_; }

    // Runs the function below nargs arguments on thread() in protected mode.
    bool call(int nargs, int nresults, std::string& error);
    // Compiles source, loads it as "=name" and runs it through call().
    bool load(std::string_view name, std::string_view source, int nresults, std::string& error);
    // A fresh sandbox thread with fresh globals.
    void renewThread();

    void setOwner(void* owner) { owner_ = owner; }
    static void* ownerOf(lua_State* L);

    const Limits& limits() const { return limits_; }
    // CPU time (ms) the running outermost call has left of `budgetMs` (and
    // of `hardBudgetMs` when set); the whole budget between calls. Work a
    // script asks a native to do on its thread fits in this.
    std::int64_t budgetLeftMs() const;
    std::uint64_t bytesInUse() const { return bytesInUse_; }
    // Whether the last outermost call was stopped by its budget (or its
    // count of checks); false while none has run.
    bool lastCallSpent() const { return spent_; }
    // What the last outermost call cost the thread: its CPU time, and the
    // real time its natives waited off the CPU (Wait). The CPU time is read
    // on the clock once a call, at its start, where the budget needs it:
    // a call that ends within kShortCallNs of the wall clock after the last
    // reading used no more CPU time than that (the thread's CPU clock never
    // runs faster), and is charged that bound; a longer call reads it again.
    static constexpr std::int64_t kShortCallNs = 50000;
    std::int64_t lastCallCpuNs() const { return lastCpuNs_; }
    std::int64_t lastCallWaitNs() const { return lastWaitNs_; }

    // A native's wait inside the running outermost call of the VM that L
    // belongs to (a file read, a lock another thread holds, work of another
    // thread it waits for): the real time it takes beyond the CPU time it
    // uses counts as the call's own hold on the thread, where a wait for a
    // core on a busy machine does not. Outside a call it counts nothing.
    class Wait {
    public:
        explicit Wait(lua_State* L);
        ~Wait();
        Wait(const Wait&) = delete;
        Wait& operator=(const Wait&) = delete;

    private:
        LuauVm* vm_ = nullptr;
        std::int64_t wall_ = 0;
        std::int64_t cpu_ = 0;
    };
    // Adds a wait of `ns` to the running outermost call (what Wait does once
    // it has measured one).
    static void addWait(lua_State* L, std::int64_t ns);

    // The budget's error text.
    static constexpr const char* kBudgetSpentMessage = "the script ran too long (its budget per call is spent)";
    // Whether the running outermost call of the VM that L belongs to has
    // spent its budget (time or count), without raising: host code that does
    // long work for a script between safepoints (and may not be unwound
    // through) asks between its steps and gives up with its own error; the
    // script's next safepoint then raises the budget's. False outside a
    // call and for a state that no VM runs a call on.
    static bool budgetSpent(lua_State* L);

private:
    static LuauVm* running(lua_State* L);
    static void* allocate(void* ud, void* ptr, std::size_t osize, std::size_t nsize);
    static void interrupt(lua_State* L, int gc);
    std::int64_t timeLimitNanos() const;
    bool overBudget();
    void collect();
    // Blocks by size: the smallest by size class, a freed one waiting in its
    // class's list for the next block of that class (the collector frees
    // strings and the next ones take the same sizes), the lists holding at
    // most kPoolHeldBytes; those and the middling ones from LuaJIT's own
    // allocator in an arena of this VM's (several times as quick as the C
    // library's for blocks that come and go); the large ones (long strings,
    // large tables) from the C library's, which keeps large freed blocks for
    // the next ones where LuaJIT's maps and unmaps each.
    static constexpr std::size_t kPoolGranule = 16;
    static constexpr std::size_t kPoolLargest = 512;
    static constexpr std::size_t kPoolHeldBytes = 262144;
    static constexpr std::size_t kLargeBlock = 131072;
    // Under the address sanitizer every block comes from the C library,
    // which it watches: the arena is memory it neither checks nor scans for
    // the pointers the state keeps there, so its leak check would take what
    // the state holds only through the arena for lost.
    static constexpr bool kWatchedHeap = underAddressSanitizer;
    enum class Kind { pooled, arena, large };
    static Kind kindOf(std::size_t size) {
        if constexpr (kWatchedHeap)
            return Kind::large;
        return size <= kPoolLargest ? Kind::pooled : size <= kLargeBlock ? Kind::arena : Kind::large;
    }
    static std::size_t poolClass(std::size_t size) { return (size - 1) / kPoolGranule; }
    void* obtain(std::size_t size);
    void release(void* block, std::size_t size);
    void* resize(void* block, std::size_t osize, std::size_t nsize);

    Limits limits_;
    lua_State* state_ = nullptr;
    lua_State* thread_ = nullptr;
    int threadRef_ = 0;
    void* owner_ = nullptr;
    void* arena_ = nullptr;
    std::uint64_t bytesInUse_ = 0;
    std::array<void*, kPoolLargest / kPoolGranule> pools_{};
    std::size_t pooledBytes_ = 0;
    std::uint64_t bytesAtLastCollect_ = 0;
    std::uint64_t checks_ = 0;
    std::int64_t callStart_ = 0;     // the clock when the outermost call started
    std::int64_t cpuUsed_ = 0;       // since then, at the clock's last reading
    std::int64_t wallAtCpuRead_ = 0; // the wall clock at that reading
    std::int64_t waitNs_ = 0;        // the running call's waits
    std::int64_t lastCpuNs_ = 0;
    std::int64_t lastWaitNs_ = 0;
    int interval_; // the count hook's interval: safepoints per hook
    bool inCall_ = false;
    bool spent_ = false;
    std::int64_t (*clock_)() = threadCpuNanos;
};

} // namespace qor::modes::script
