#include "modes/mapgen/gen_vm.h"
#include "qor/core/program_log.h"

#include "modes/mapgen/cell_natives.h"
#include "modes/mapgen/natives.h"
#include "modes/mapgen/random_natives.h"
#include "modes/script/builtin_sources.h"
#include "modes/script/luau_vm.h"

#include "luau/runtime.h"
#include "qor/core/format_error.h"
#include "qor/core/rounding.h"

#include <fmt/format.h>
#include <lua.hpp>

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <mutex>

namespace qor::modes::script {

namespace {

constexpr const char* kCompileFailed = "mapgen: a generator script couldn't be compiled";
constexpr std::size_t kMostNativeFailures = 64;

thread_local std::uint64_t bytesLeftAtClose = 0;

// What gen.refuse raises: one address for every VM.
const char kRefusalMarker = 0;

void* refusalMarker() {
    return const_cast<char*>(&kRefusalMarker);
}

using ModuleMap = std::map<std::string, std::string, std::less<>>;

std::once_flag builtinOnce;
ModuleMap& builtinStore() {
    static ModuleMap modules;
    return modules;
}

// The rows of package mapgen, compiled once per process; a failed compile
// leaves the flag unset so that the next use tries again.
const ModuleMap& builtinModules() {
    std::call_once(builtinOnce, [] {
        ModuleMap modules;
        for (const BuiltinSource& row : builtinSources()) {
            if (row.package != "mapgen")
                continue;
            std::string_view name = row.path;
            if (name.size() > 6 && name.substr(0, 7) == "mapgen/")
                name.remove_prefix(7);
            if (name.size() > 4 && name.substr(name.size() - 5) == ".luau")
                name.remove_suffix(5);
            if (!modules.contains(name))
                modules.emplace(std::string(name), compileGenSource(row.text));
        }
        builtinStore() = std::move(modules);
    });
    return builtinStore();
}

bool validModuleName(std::string_view name) {
    if (name.empty() || name.size() > 32)
        return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    return true;
}

std::string outOfMemoryText(std::uint64_t memory) {
    return fmt::format("the script ran out of memory (its guard is {} MB)", memory / 1048576);
}

// Natives that call back into script code nest on the machine stack.
class NativeNesting {
public:
    explicit NativeNesting(lua_State* L) : L_(L) {
        if (!luau::enterNativeCall(L))
            luau::luaL_error(L, "stack overflow (calls nested too deep through natives)");
    }
    ~NativeNesting() { luau::leaveNativeCall(L_); }
    NativeNesting(const NativeNesting&) = delete;
    NativeNesting& operator=(const NativeNesting&) = delete;

private:
    lua_State* L_;
};

// The module value's field, metamethods honoured, as a protected step.
int lookupFunction(lua_State* L) {
    lua_gettable(L, 1);
    return 1;
}

// Runs a caller's function on the stack under a protected call; its own C++
// exception (not a Luau error) is kept to be rethrown outside.
struct Callback {
    const GenVm::PushArgs* push = nullptr;
    const GenVm::ReadResults* read = nullptr;
    std::exception_ptr failure;
};

int pushTrampoline(lua_State* L) {
    auto* cb = static_cast<Callback*>(lua_touserdata(L, 1));
    lua_settop(L, 0);
    int pushed = 0;
    try {
        pushed = (*cb->push)(L);
    } catch (const std::exception&) {
        cb->failure = std::current_exception();
    }
    if (cb->failure) {
        lua_settop(L, 0);
        return 0;
    }
    return pushed;
}

int readTrampoline(lua_State* L) {
    auto* cb = static_cast<Callback*>(lua_touserdata(L, 1));
    try {
        (*cb->read)(L);
    } catch (const std::exception&) {
        cb->failure = std::current_exception();
    }
    return 0;
}

} // namespace

std::string compileGenSource(std::string_view source) {
    qor::RoundingScope rounding(false);
    luau::lua_CompileOptions options;
    options.optimizationLevel = 1;
    options.debugLevel = 1;
    std::size_t size = 0;
    char* bytecode = luau::luau_compile(source.data(), source.size(), &options, &size);
    if (!bytecode)
        throw GenerationFailed(kCompileFailed);
    std::string out(bytecode, size);
    std::free(bytecode);
    return out;
}

bool isBuiltinGenModule(std::string_view name) {
    return builtinModules().contains(name);
}

std::shared_ptr<const GenModules> makeGenModules(const std::map<std::string, std::string, std::less<>>& sources,
                                                 std::string_view modId, std::string& error) {
    auto made = std::make_shared<GenModules>();
    made->chunkPrefix = fmt::format("={}/gen/", modId);
    for (const auto& [name, text] : sources) {
        if (!validModuleName(name)) {
            error = fmt::format("gen/{}.luau: a generator module's name is 1-32 of a-z, 0-9 and _", name);
            return nullptr;
        }
        if (isBuiltinGenModule(name)) {
            error = fmt::format("gen/{}.luau: \"{}\" is a built-in generator module's name", name, name);
            return nullptr;
        }
        made->modules.emplace(name, compileGenSource(text));
    }
    return made;
}

GenVm::GenVm(std::shared_ptr<const GenModules> modules, Limits limits) : limits_(limits) {
    LuauVm::Limits vmLimits;
    vmLimits.memoryBytes = limits.memory;
    vmLimits.maxChecks = std::numeric_limits<std::uint64_t>::max();
    vmLimits.budgetMs = std::numeric_limits<std::int32_t>::max();
    vm_ = std::make_unique<LuauVm>(vmLimits);
    builtinModules();
    modules_ = std::move(modules);
    vm_->setOwner(this);
    luau::lua_callbacks(vm_->state())->interrupt = interrupt;
    install();
}

std::unique_ptr<GenVm> GenVm::create(std::shared_ptr<const GenModules> modules, Limits limits) {
    return std::unique_ptr<GenVm>(new GenVm(std::move(modules), limits));
}

std::unique_ptr<GenVm> GenVm::create() {
    return create(nullptr, Limits{});
}

GenVm::~GenVm() {
    removeNativeBytes(heldBytes_);
    heldBytes_ = 0;
    modules_.reset();
    capturedFailure_ = nullptr;
    nativeFailures_.clear();
    // Last: the native stores' finalizers still take their bytes back.
    vm_.reset();
    bytesLeftAtClose = nativeBytes_;
}

std::uint64_t GenVm::nativeBytesLeftAtClose() {
    return bytesLeftAtClose;
}

lua_State* GenVm::thread() const {
    return vm_->thread();
}

GenVm* GenVm::of(lua_State* L) {
    return static_cast<GenVm*>(LuauVm::ownerOf(L));
}

int GenVm::installLibrary(lua_State* L) {
    auto* ctx = static_cast<GenVm*>(lua_touserdata(L, 1));
    mapgen::registerRandomTypes(L);
    lua_newtable(L);
    const int gen = lua_gettop(L);
    const luaL_Reg functions[] = {{"f32", mapgen::genF32},
                                  {"mul32", mapgen::genMul32},
                                  {"refuse", GenVm::refuse},
                                  {"mt19937", mapgen::genMt19937},
                                  {"minstd", mapgen::genMinstd},
                                  {"sorted", mapgen::genSorted},
                                  {nullptr, nullptr}};
    mapgen::setNatives(L, gen, functions);
    mapgen::registerCellNatives(L, gen);
    luau::lua_setreadonly(L, gen, 1);
    lua_setglobal(L, "gen");
    luau::lua_pushcclosurek(L, GenVm::require, "require", 0);
    lua_pushvalue(L, -1);
    ctx->requireRef_ = luau::lua_ref(L, -1);
    lua_pop(L, 1);
    lua_setglobal(L, "require");
    lua_newtable(L);
    ctx->moduleCacheRef_ = luau::lua_ref(L, -1);
    lua_pop(L, 1);
    return 0;
}

void GenVm::install() {
    lua_State* T = vm_->thread();
    const int top = lua_gettop(T);
    // Built under a protected call: a tiny memory limit fails here with an
    // error, not a panic.
    lua_pushcfunction(T, installLibrary);
    lua_pushlightuserdata(T, this);
    const int status = lua_pcall(T, 1, 0, 0);
    lua_settop(T, top);
    if (status != 0)
        throw std::runtime_error("a script VM couldn't be made");
}

void GenVm::raiseGuard(lua_State* L, std::string text) {
    guardReached_ = true;
    guardText_ = std::move(text);
    // The next instruction meets a safepoint again, also inside a
    // coroutine that caught the error.
    lua_sethook(L, lua_gethook(L), lua_gethookmask(L), 1);
    lua_pushlstring(L, guardText_.data(), guardText_.size());
    lua_error(L);
    std::abort();
}

void GenVm::interrupt(lua_State* L, int gc) {
    if (gc >= 0)
        return;
    GenVm* g = of(L);
    if (!g || !g->inCall_)
        return;
    if (g->guardReached_) {
        lua_pushlstring(L, g->guardText_.data(), g->guardText_.size());
        lua_error(L);
    }
    g->safepointCount_ += luau::kSafepointsPerInterrupt;
    if (g->limits_.stop && g->limits_.stop->load(std::memory_order_relaxed))
        g->raiseGuard(L, "it was stopped before its end");
    bool overTime = false;
    if (g->safepointCount_ % 1024 == 0)
        overTime = threadCpuNanos() - g->callStart_ > static_cast<std::int64_t>(g->limits_.milliseconds) * 1000000;
    if (g->safepointCount_ > g->limits_.safepoints)
        g->raiseGuard(L, "its safepoint guard was reached");
    if (overTime)
        g->raiseGuard(L, "its time guard was reached");
}

void GenVm::addNativeBytes(lua_State* L, std::uint64_t bytes) {
    GenVm* g = of(L);
    if (!g)
        return;
    g->nativeBytes_ += bytes;
    g->peakNativeBytes_ = std::max(g->peakNativeBytes_, g->nativeBytes_);
    g->nativeBytesSinceStep_ += bytes;
    if (g->nativeBytes_ + g->vm_->bytesInUse() > g->limits_.memory) {
        g->nativeBytesSinceStep_ = 0;
        lua_gc(L, LUA_GCCOLLECT, 0);
        if (g->nativeBytes_ + g->vm_->bytesInUse() > g->limits_.memory)
            g->raiseGuard(L, fmt::format("its memory guard was reached ({} MB, the native cell sets' memory counted)",
                                         g->limits_.memory / 1048576));
        return;
    }
    if (g->nativeBytesSinceStep_ > 8388607) {
        lua_gc(L, LUA_GCSTEP, static_cast<int>(g->nativeBytesSinceStep_ / 1024));
        g->nativeBytesSinceStep_ = 0;
    }
}

void GenVm::removeNativeBytes(lua_State* L, std::uint64_t bytes) {
    if (GenVm* g = of(L))
        g->removeNativeBytes(bytes);
}

void GenVm::holdNativeBytes(lua_State* L, std::int64_t delta) {
    GenVm* g = of(L);
    if (!g || delta == 0)
        return;
    if (delta < 0) {
        const std::uint64_t back = std::min(static_cast<std::uint64_t>(-delta), g->heldBytes_);
        g->heldBytes_ -= back;
        g->removeNativeBytes(back);
        return;
    }
    g->heldBytes_ += static_cast<std::uint64_t>(delta);
    addNativeBytes(L, static_cast<std::uint64_t>(delta));
}

void GenVm::removeNativeBytes(std::uint64_t bytes) {
    nativeBytes_ -= std::min(bytes, nativeBytes_);
}

void GenVm::raiseNativeFailure(lua_State* L, std::exception_ptr failure) {
    GenVm* g = of(L);
    if (!g)
        luau::luaL_error(L, "a native block failed");
    if (g->nativeFailures_.size() >= kMostNativeFailures)
        g->nativeFailures_.pop_front();
    g->nativeFailures_.push_back(std::move(failure));
    lua_pushlightuserdata(L, &g->nativeFailures_.back());
    lua_error(L);
    std::abort();
}

int GenVm::refuse(lua_State* L) {
    std::size_t size = 0;
    const char* text = luaL_checklstring(L, 1, &size);
    if (GenVm* g = of(L))
        g->refusalText_.assign(text, size);
    lua_pushlightuserdata(L, refusalMarker());
    return lua_error(L);
}

int GenVm::require(lua_State* L) {
    std::size_t size = 0;
    const char* name = luaL_checklstring(L, 1, &size);
    GenVm* g = of(L);
    if (!g)
        return luau::luaL_error(L, "require: no generator script %s", name);
    lua_settop(L, 1);
    lua_rawgeti(L, LUA_REGISTRYINDEX, g->moduleCacheRef_);
    const int cache = 2;
    lua_pushvalue(L, 1);
    lua_rawget(L, cache);
    if (!lua_isnil(L, -1)) {
        if (lua_touserdata(L, -1) == g && lua_type(L, -1) == LUA_TLIGHTUSERDATA)
            return luau::luaL_error(L, "require: %s requires itself (a cycle)", name);
        return 1;
    }
    lua_pop(L, 1);
    const std::string_view key(name, size);
    const std::string* bytecode = nullptr;
    std::string chunk;
    if (g->modules_) {
        if (auto it = g->modules_->modules.find(key); it != g->modules_->modules.end()) {
            bytecode = &it->second;
            chunk = g->modules_->chunkPrefix + std::string(key) + ".luau";
        }
    }
    if (!bytecode) {
        const ModuleMap& builtin = builtinModules();
        if (auto it = builtin.find(key); it != builtin.end()) {
            bytecode = &it->second;
            chunk = "=mapgen/" + std::string(key) + ".luau";
        }
    }
    if (!bytecode)
        return luau::luaL_error(L, "require: no generator script %s", name);
    if (luau::luau_load(L, chunk.c_str(), bytecode->data(), bytecode->size(), 0) != 0)
        return lua_error(L);
    lua_pushvalue(L, 1);
    lua_pushlightuserdata(L, g);
    lua_rawset(L, cache);
    {
        NativeNesting nesting(L);
        lua_call(L, 0, 1);
    }
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        lua_pushboolean(L, 1);
    }
    lua_pushvalue(L, 1);
    lua_pushvalue(L, -2);
    lua_rawset(L, cache);
    return 1;
}

bool GenVm::guardedCall(int args, int results, std::string& error) {
    qor::RoundingScope rounding(false);
    lua_State* T = vm_->thread();
    safepointCount_ = 0;
    callStart_ = threadCpuNanos();
    guardReached_ = false;
    guardText_.clear();
    refused_ = false;
    refusalText_.clear();
    nativeFailures_.clear();
    capturedFailure_ = nullptr;
    if (vm_->bytesInUse() + nativeBytes_ > limits_.memory / 10 * 6)
        lua_gc(vm_->state(), LUA_GCCOLLECT, 0);
    luau::resetProtectedDepth(T);
    inCall_ = true;
    const int status = lua_pcall(T, args, results, 0);
    inCall_ = false;
    if (guardReached_)
        lua_sethook(T, lua_gethook(T), lua_gethookmask(T), luau::kSafepointsPerInterrupt);
    if (status == 0)
        return true;
    if (status == LUA_ERRMEM) {
        error = outOfMemoryText(limits_.memory);
        lua_pop(T, 1);
        lua_gc(vm_->state(), LUA_GCCOLLECT, 0);
        return false;
    }
    const int type = lua_type(T, -1);
    if (type == LUA_TLIGHTUSERDATA) {
        void* value = lua_touserdata(T, -1);
        if (value == refusalMarker()) {
            refused_ = true;
        } else {
            for (const std::exception_ptr& failure : nativeFailures_)
                if (value == &failure) {
                    capturedFailure_ = failure;
                    error = "a native block failed";
                    break;
                }
            if (!capturedFailure_)
                error = "the script failed";
        }
    } else if (type == LUA_TSTRING || type == LUA_TNUMBER) {
        error = lua_tostring(T, -1);
    } else {
        error = "the script failed";
    }
    lua_pop(T, 1);
    return false;
}

void GenVm::fail(const std::string& text) {
    std::string message;
    if (guardReached_)
        message = guardText_;
    else if (capturedFailure_)
        std::rethrow_exception(capturedFailure_);
    else if (refused_)
        throw qor::FormatError(refusalText_);
    else
        message = text;
    const std::string full = "mapgen: the generator failed (" + message + ")";
    // A script's error text can be any size: the line on the output is cut.
    qor::programLog(full.substr(0, 1024));
    throw GenerationFailed(full);
}

void GenVm::run(std::string_view module, std::string_view function, const PushArgs& pushArgs, int results,
                const ReadResults& readResults) {
    lua_State* T = vm_->thread();
    struct Restore {
        lua_State* T;
        int top;
        ~Restore() { lua_settop(T, top); }
    } restore{T, lua_gettop(T)};
    std::string error;

    lua_rawgeti(T, LUA_REGISTRYINDEX, requireRef_);
    lua_pushlstring(T, module.data(), module.size());
    if (!guardedCall(1, 1, error))
        fail(error);

    const std::string missing = fmt::format("{} has no function {}", module, function);
    if (!lua_istable(T, -1))
        fail(missing);
    lua_pushcfunction(T, lookupFunction);
    lua_insert(T, -2);
    lua_pushlstring(T, function.data(), function.size());
    if (!guardedCall(2, 1, error))
        fail(error);
    if (!lua_isfunction(T, -1))
        fail(missing);

    int args = 0;
    if (pushArgs) {
        const int base = lua_gettop(T);
        Callback cb;
        cb.push = &pushArgs;
        lua_pushcfunction(T, pushTrampoline);
        lua_pushlightuserdata(T, &cb);
        luau::resetProtectedDepth(T);
        const int status = lua_pcall(T, 1, LUA_MULTRET, 0);
        if (cb.failure)
            std::rethrow_exception(cb.failure);
        if (status == LUA_ERRMEM)
            fail(outOfMemoryText(limits_.memory));
        if (status != 0)
            fail(lua_isstring(T, -1) ? lua_tostring(T, -1) : "the script failed");
        args = lua_gettop(T) - base;
    }
    if (!guardedCall(args, results, error))
        fail(error);

    if (readResults) {
        Callback cb;
        cb.read = &readResults;
        const int n = results == LUA_MULTRET ? lua_gettop(T) - restore.top : results;
        lua_pushcfunction(T, readTrampoline);
        lua_insert(T, -(n + 1));
        lua_pushlightuserdata(T, &cb);
        lua_insert(T, -(n + 1));
        luau::resetProtectedDepth(T);
        const int status = lua_pcall(T, n + 1, 0, 0);
        if (cb.failure)
            std::rethrow_exception(cb.failure);
        if (status == LUA_ERRMEM)
            fail(outOfMemoryText(limits_.memory));
        if (status != 0)
            fail(lua_isstring(T, -1) ? lua_tostring(T, -1) : "the script failed");
    }
}

} // namespace qor::modes::script
