#include "modes/script/luau_vm.h"

#include "modes/script/budget_alarm.h"

#include "luau/runtime.h"
#include "luau/script_output.h"

#include <fmt/format.h>
#include <lua.hpp>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <stdexcept>

namespace qor::modes::script {

namespace {

constexpr const char* kBudgetSpent = LuauVm::kBudgetSpentMessage;

// Safepoints come from a count hook, which runs the interrupt once every
// kInterruptsPerHook interrupts' worth of them: the hook's call out costs
// more than a short loop's turn, and loops then run at nearly full speed,
// while the budget is checked every few microseconds of a script's work.
// A small count of checks is kept to within a sixteenth: the hook then
// calls out more often. Once the budget is spent they come at every
// instruction, so that a script catching the error with pcall meets the next
// one outside the pcall.
constexpr std::uint64_t kInterruptsPerHook = 128;

int safepointsPerHook(std::uint64_t maxChecks) {
    return luau::kSafepointsPerInterrupt *
           static_cast<int>(std::clamp<std::uint64_t>(maxChecks / 16, 1, kInterruptsPerHook));
}

void setSafepointInterval(lua_State* L, int instructions) {
    lua_sethook(L, lua_gethook(L), lua_gethookmask(L), instructions);
}

[[noreturn]] void raiseSpent(lua_State* L) {
    setSafepointInterval(L, 1);
    luau::luaL_error(L, "%s", kBudgetSpent);
}

// The front end's time on top of the call budget, per MiB of source. It
// compiles a MiB of ordinary script (about 25,000 lines) in 60 to 200 ms on
// one core of a busy machine, in time linear in the source: a large mod
// script is not refused for its size (a call's budget of 20 ms would refuse
// anything past about 100 KB), while a source that makes the front end slower
// than linear is stopped within about ten times what a script of its size
// needs. LuaJIT's own load of the lowered chunk is linear and not checked.
constexpr std::int64_t kCompileMsPerMiB = 1000;

struct CompileDeadline {
    std::int64_t (*clock)();
    std::int64_t deadline;
};

bool compileExpired(void* context) {
    auto* d = static_cast<CompileDeadline*>(context);
    return d->clock() > d->deadline;
}

// A thread's globals read the names they lack from the base globals through
// a metamethod, which every use of a library name (string, math, print) paid.
// They start with a copy of the base names instead, so those reads are plain
// hits. Scripts here cannot reach a thread's globals table itself (getfenv,
// setfenv and loadstring are gone, _G is the base table), so only the speed
// shows: the base globals are frozen before any thread is made, so the copies
// never go stale; a global a script assigns shadows the base one in its
// thread only, and one it sets to nil reads through to the base, as before.
// Every thread a script runs on is made this way.
void sandboxThread(lua_State* L) {
    luau::luaL_sandboxthread(L);
    if (!lua_getmetatable(L, LUA_GLOBALSINDEX))
        return;
    lua_pushliteral(L, "__index");
    lua_rawget(L, -2);
    if (lua_istable(L, -1)) {
        lua_pushnil(L);
        while (lua_next(L, -2)) {
            lua_pushvalue(L, -2);
            lua_insert(L, -2);
            lua_rawset(L, LUA_GLOBALSINDEX);
        }
    }
    lua_pop(L, 2);
}

// A clock that runs at least as fast as any thread's CPU clock, read
// without a system call.
std::int64_t wallNanos() {
    timespec ts{};
    if (clock_gettime(CLOCK_MONOTONIC_RAW, &ts) != 0)
        return 0;
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

} // namespace

LuauVm::LuauVm(Limits limits) : limits_(limits), interval_(safepointsPerHook(limits.maxChecks)) {
    arena_ = luaJIT_newarena();
    if (!arena_)
        throw std::runtime_error("a script VM couldn't be made");
    state_ = luau::lua_newstate(allocate, this);
    if (!state_) {
        luaJIT_closearena(arena_);
        throw std::runtime_error("a script VM couldn't be made");
    }
    luau::lua_Callbacks* callbacks = luau::lua_callbacks(state_);
    callbacks->userdata = this;
    callbacks->interrupt = interrupt;
    luau::luaL_openlibs(state_);
    // A game script's print is cut, bounded and never waits for the output;
    // its owner may send it to a log of its own.
    luau::setPrintSink(state_, luau::printToOutput, nullptr);
    for (const char* name : {"getfenv", "setfenv", "loadstring"}) {
        lua_pushnil(state_);
        lua_setglobal(state_, name);
    }
    luau::luaL_sandbox(state_);
    thread_ = lua_newthread(state_);
    threadRef_ = luau::lua_ref(state_, -1);
    lua_pop(state_, 1);
    sandboxThread(thread_);
}

LuauVm::~LuauVm() {
    luau::lua_close(state_);
    luaJIT_closearena(arena_);
}

void* LuauVm::obtain(std::size_t size) {
    switch (kindOf(size)) {
        case Kind::pooled: {
            void*& head = pools_[poolClass(size)];
            if (!head)
                return luaJIT_arenaalloc(arena_, nullptr, 0, (poolClass(size) + 1) * kPoolGranule);
            void* block = head;
            head = *static_cast<void**>(block);
            pooledBytes_ -= (poolClass(size) + 1) * kPoolGranule;
            return block;
        }
        case Kind::arena:
            return luaJIT_arenaalloc(arena_, nullptr, 0, size);
        case Kind::large:
            break;
    }
    return std::malloc(size);
}

void LuauVm::release(void* block, std::size_t size) {
    switch (kindOf(size)) {
        case Kind::pooled: {
            const std::size_t bytes = (poolClass(size) + 1) * kPoolGranule;
            if (pooledBytes_ + bytes <= kPoolHeldBytes) {
                void*& head = pools_[poolClass(size)];
                *static_cast<void**>(block) = head;
                head = block;
                pooledBytes_ += bytes;
                return;
            }
            [[fallthrough]];
        }
        case Kind::arena:
            luaJIT_arenaalloc(arena_, block, size, 0);
            return;
        case Kind::large:
            break;
    }
    std::free(block);
}

void* LuauVm::resize(void* block, std::size_t osize, std::size_t nsize) {
    const Kind from = kindOf(osize);
    if (from == kindOf(nsize)) {
        if (from == Kind::arena)
            return luaJIT_arenaalloc(arena_, block, osize, nsize);
        if (from == Kind::large)
            return std::realloc(block, nsize);
        if (poolClass(osize) == poolClass(nsize))
            return block;
    }
    void* moved = obtain(nsize);
    if (moved) {
        std::memcpy(moved, block, std::min(osize, nsize));
        release(block, osize);
    }
    return moved;
}

// The cap counts the bytes the state asks for; the state gives each block's
// size back with it (osize), so a block's kind is known when it is freed or
// resized.
void* LuauVm::allocate(void* ud, void* ptr, std::size_t osize, std::size_t nsize) {
    auto* vm = static_cast<LuauVm*>(ud);
    if (nsize == 0) {
        if (ptr) {
            vm->release(ptr, osize);
            vm->bytesInUse_ -= osize;
        }
        return nullptr;
    }
    const std::size_t old = ptr ? osize : 0;
    if (nsize > old && vm->bytesInUse_ + (nsize - old) > vm->limits_.memoryBytes)
        return nullptr;
    void* block = ptr ? vm->resize(ptr, osize, nsize) : vm->obtain(nsize);
    if (!block)
        return nullptr;
    vm->bytesInUse_ = vm->bytesInUse_ + nsize - old;
    return block;
}

void LuauVm::interrupt(lua_State* L, int gc) {
    if (gc >= 0)
        return;
    luau::lua_Callbacks* callbacks = luau::lua_callbacks(L);
    auto* vm = callbacks ? static_cast<LuauVm*>(callbacks->userdata) : nullptr;
    if (!vm || !vm->inCall_)
        return;
    if (vm->spent_)
        raiseSpent(L);
    vm->checks_ += static_cast<std::uint64_t>(luau::interruptsPassed(L));
    // The clock is checked at every interrupt, against the time the call
    // started; the call's alarm brings an interrupt as soon as its time is
    // up, whatever native the script was in.
    if (vm->checks_ > vm->limits_.maxChecks || vm->overBudget()) {
        vm->spent_ = true;
        raiseSpent(L);
    }
    // The alarm of an outer call (or a repeat of this call's) set the count
    // to one so that this safepoint looked: the usual pace comes back.
    if (lua_gethookcount(L) != vm->interval_)
        setSafepointInterval(L, vm->interval_);
}

// The CPU time one outermost call may use, in nanoseconds: the budget from
// the call's start whatever its count of checks (a native that does much in
// one call passes few safepoints), the hard budget when it is shorter.
std::int64_t LuauVm::timeLimitNanos() const {
    constexpr std::int64_t kLongestMs = std::int64_t{1} << 40; // years; keeps the nanoseconds in range
    std::int64_t ms = std::min(limits_.budgetMs, kLongestMs);
    if (limits_.hardBudgetMs > 0)
        ms = std::min(ms, limits_.hardBudgetMs);
    return ms * 1000000;
}

// The thread's CPU clock is a system call (a microsecond or more, longer
// than many interrupts' worth of a short loop); the wall clock is a read of
// memory. The CPU time a thread has used since the call started can never be
// more than the time passed since, so the CPU clock is read only once the
// time passed since its last reading could have taken it past the limit (a
// 1/1024 margin covers the two clocks' rates). On a busy machine that is a
// few readings a call.
bool LuauVm::overBudget() {
    const std::int64_t limit = timeLimitNanos();
    const std::int64_t wall = wallNanos();
    const std::int64_t passed = wall - wallAtCpuRead_;
    if (cpuUsed_ + passed + passed / 1024 <= limit)
        return false;
    cpuUsed_ = clock_() - callStart_;
    wallAtCpuRead_ = wall;
    return cpuUsed_ > limit;
}

LuauVm* LuauVm::running(lua_State* L) {
    luau::lua_Callbacks* callbacks = luau::lua_callbacks(L);
    auto* vm = callbacks ? static_cast<LuauVm*>(callbacks->userdata) : nullptr;
    return vm && vm->inCall_ ? vm : nullptr;
}

bool LuauVm::budgetSpent(lua_State* L) {
    LuauVm* vm = running(L);
    if (!vm)
        return false;
    if (!vm->spent_ && (vm->checks_ > vm->limits_.maxChecks || vm->overBudget())) {
        vm->spent_ = true;
        setSafepointInterval(L, 1);
    }
    return vm->spent_;
}

void LuauVm::addWait(lua_State* L, std::int64_t ns) {
    if (LuauVm* vm = running(L))
        vm->waitNs_ += std::max<std::int64_t>(ns, 0);
}

LuauVm::Wait::Wait(lua_State* L) : vm_(running(L)) {
    if (!vm_)
        return;
    wall_ = wallNanos();
    cpu_ = vm_->clock_();
}

LuauVm::Wait::~Wait() {
    if (!vm_ || !vm_->inCall_)
        return;
    const std::int64_t wall = wallNanos() - wall_;
    const std::int64_t cpu = vm_->clock_() - cpu_;
    vm_->waitNs_ += std::max<std::int64_t>(wall - cpu, 0);
}

std::int64_t LuauVm::budgetLeftMs() const {
    std::int64_t budget = limits_.budgetMs;
    if (limits_.hardBudgetMs > 0)
        budget = std::min(budget, limits_.hardBudgetMs);
    if (!inCall_)
        return budget;
    const std::int64_t used = (clock_() - callStart_) / 1000000;
    return std::max<std::int64_t>(0, budget - used);
}

void LuauVm::collect() {
    lua_gc(state_, LUA_GCCOLLECT, 0);
    bytesAtLastCollect_ = bytesInUse_;
}

bool LuauVm::call(int nargs, int nresults, std::string& error) {
    int status;
    if (inCall_) {
        if (!luau::enterNativeCall(thread_)) {
            lua_pop(thread_, nargs + 1);
            error = "stack overflow (calls nested too deep through natives)";
            return false;
        }
        status = lua_pcall(thread_, nargs, nresults, 0);
        luau::leaveNativeCall(thread_);
    } else {
        std::uint64_t cap = limits_.memoryBytes;
        std::uint64_t used = bytesInUse_;
        if (used > (cap / 10) * 6 && (used > cap / 32 + bytesAtLastCollect_ || used > cap - cap / 8))
            collect();
        checks_ = 0;
        setSafepointInterval(thread_, interval_);
        callStart_ = clock_();
        cpuUsed_ = 0;
        waitNs_ = 0;
        wallAtCpuRead_ = wallNanos();
        luau::resetProtectedDepth(thread_);
        inCall_ = true;
        spent_ = false;
        {
            BudgetAlarm alarm(state_, callStart_ + timeLimitNanos());
            status = lua_pcall(thread_, nargs, nresults, 0);
        }
        inCall_ = false;
        const std::int64_t sinceRead = wallNanos() - wallAtCpuRead_;
        lastCpuNs_ =
            sinceRead <= kShortCallNs ? cpuUsed_ + std::max<std::int64_t>(sinceRead, 0) : clock_() - callStart_;
        lastWaitNs_ = waitNs_;
        if (spent_ || lua_gethookcount(state_) != interval_)
            setSafepointInterval(state_, interval_);
    }
    if (status == 0)
        return true;
    if (status == LUA_ERRMEM) {
        error = fmt::format("the script ran out of memory (its cap is {} MB)", limits_.memoryBytes / 1048576);
        lua_pop(thread_, 1);
        collect();
        return false;
    }
    int type = lua_type(thread_, -1);
    error = type == LUA_TSTRING || type == LUA_TNUMBER ? lua_tostring(thread_, -1) : "the script failed";
    lua_pop(thread_, 1);
    return false;
}

bool LuauVm::load(std::string_view name, std::string_view source, int nresults, std::string& error) {
    luau::lua_CompileOptions options;
    options.optimizationLevel = 1;
    options.debugLevel = 1;
    // The compile stays within what is left of the memory cap and a time of
    // its own (the loader then counts the front end's memory with its own).
    options.memoryBytes = std::max<std::uint64_t>(1, limits_.memoryBytes - std::min(bytesInUse_, limits_.memoryBytes));
    std::int64_t allowanceMs =
        limits_.budgetMs + static_cast<std::int64_t>(source.size() * kCompileMsPerMiB / (1u << 20));
    CompileDeadline deadline{clock_, clock_() + allowanceMs * 1000000};
    options.expired = compileExpired;
    options.expiredContext = &deadline;
    std::size_t size = 0;
    char* bytecode = luau::luau_compile(source.data(), source.size(), &options, &size);
    if (!bytecode) {
        error = fmt::format("{}: couldn't be compiled", name);
        return false;
    }
    std::string chunkName = fmt::format("={}", name);
    int status = luau::luau_load(thread_, chunkName.c_str(), bytecode, size, 0);
    std::free(bytecode);
    if (status != 0) {
        const char* message = lua_isstring(thread_, -1) ? lua_tostring(thread_, -1) : nullptr;
        error = message ? std::string(message) : fmt::format("{}: couldn't be loaded", name);
        lua_pop(thread_, 1);
        return false;
    }
    return call(0, nresults, error);
}

void LuauVm::renewThread() {
    int top = lua_gettop(state_);
    int ref = 0;
    try {
        lua_State* fresh = lua_newthread(state_);
        ref = luau::lua_ref(state_, -1);
        lua_settop(state_, top);
        sandboxThread(fresh);
        luau::lua_unref(state_, threadRef_);
        thread_ = fresh;
        threadRef_ = ref;
    } catch (...) {
        lua_settop(state_, top);
        if (ref)
            luau::lua_unref(state_, ref);
        throw;
    }
}

void* LuauVm::ownerOf(lua_State* L) {
    luau::lua_Callbacks* callbacks = luau::lua_callbacks(L);
    if (!callbacks || !callbacks->userdata)
        return nullptr;
    return static_cast<LuauVm*>(callbacks->userdata)->owner_;
}

} // namespace qor::modes::script
