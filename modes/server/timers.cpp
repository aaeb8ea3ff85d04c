// The scripts' timers (see timers.h).
#include "modes/server/timers.h"

#include "modes/server/script_services.h"
#include "modes/server/scripted_mode_impl.h"
#include "modes/server/toolbox.h"

#include "luau/runtime.h"

#include <lua.hpp>

#include <algorithm>
#include <cmath>

namespace qor::modes::script {

namespace {

using HeapEntry = TimerTable::HeapEntry;

// The heap's order: the earliest due frame first, then the timer made first.
bool later(const HeapEntry& a, const HeapEntry& b) {
    if (a.due != b.due)
        return a.due > b.due;
    return a.sequence > b.sequence;
}

// Releases a registry reference when it goes out of scope, whatever path
// leaves the call.
struct RefRelease {
    lua_State* L;
    int ref;
    ~RefRelease() {
        if (ref)
            luau::lua_unref(L, ref);
    }
};

std::uint32_t hostFrame(lua_State* L) {
    const ScriptedMode::Impl& mode = toolboxMode(L);
    return mode.host ? mode.host->world().frame : 0;
}

int addTimer(lua_State* L, bool repeating) {
    const double frames = luaL_checknumber(L, 1);
    if (!(frames >= 1 && frames <= TimerTable::kMaxFrames) || std::floor(frames) != frames)
        ::luaL_argerror(L, 1, "a whole number of frames, 1 to a day's");
    luaL_checktype(L, 2, LUA_TFUNCTION);
    ScriptedMode::Impl& mode = toolboxMode(L);
    const std::uint32_t id = mode.services.timers.add(L, hostFrame(L), static_cast<std::uint32_t>(frames), repeating);
    lua_pushnumber(L, id);
    return 1;
}

} // namespace

std::uint32_t TimerTable::add(lua_State* L, std::uint32_t now, std::uint32_t frames, bool repeating) {
    if (timers.size() >= kMaxTimers)
        luau::luaL_error(L, "%d timers are waiting already (cancel some)", static_cast<int>(kMaxTimers));
    const int n = lua_gettop(L);
    lua_createtable(L, n - 1, 0);
    for (int i = 2; i <= n; ++i) {
        lua_pushvalue(L, i);
        lua_rawseti(L, -2, i - 1);
    }
    const int ref = luau::lua_ref(L, -1);
    lua_pop(L, 1);
    Timer timer;
    timer.callRef = ref;
    timer.argumentCount = n - 2;
    timer.sequence = nextSequence++;
    do {
        timer.id = nextId++;
    } while (timer.id == 0 || timers.count(timer.id));
    timer.due = now + frames;
    timer.interval = repeating ? frames : 0;
    heap.push_back({timer.due, timer.sequence, timer.id});
    std::push_heap(heap.begin(), heap.end(), later);
    timers.emplace(timer.id, timer);
    return timer.id;
}

bool TimerTable::remove(lua_State* L, std::uint32_t id) {
    auto it = timers.find(id);
    if (it == timers.end())
        return false;
    luau::lua_unref(L, it->second.callRef);
    timers.erase(it);
    if (heap.size() > kRebuildAbove) {
        heap.clear();
        heap.reserve(timers.size());
        for (const auto& [key, timer] : timers)
            heap.push_back({timer.due, timer.sequence, key});
        std::make_heap(heap.begin(), heap.end(), later);
    }
    return true;
}

void TimerTable::runDue(lua_State* L, std::uint32_t now) {
    int fired = 0;
    while (!heap.empty() && heap.front().due <= now) {
        std::pop_heap(heap.begin(), heap.end(), later);
        const HeapEntry entry = heap.back();
        heap.pop_back();
        auto it = timers.find(entry.id);
        if (it == timers.end() || it->second.due != entry.due || it->second.sequence != entry.sequence)
            continue;
        const Timer timer = it->second;
        // A one-shot timer leaves the table before its call; its reference
        // goes after the call, on every way out of it.
        RefRelease release{L, 0};
        if (timer.interval) {
            it->second.due = timer.due + timer.interval;
            heap.push_back({it->second.due, timer.sequence, timer.id});
            std::push_heap(heap.begin(), heap.end(), later);
        } else {
            timers.erase(it);
            release.ref = timer.callRef;
        }
        ++fired;
        if (!lua_checkstack(L, timer.argumentCount + 2)) {
            reportScriptError(L, "a timer's arguments don't fit the stack (not run)");
        } else {
            lua_rawgeti(L, LUA_REGISTRYINDEX, timer.callRef);
            const int table = lua_gettop(L);
            for (int i = 1; i <= timer.argumentCount + 1; ++i)
                lua_rawgeti(L, table, i);
            lua_remove(L, table);
            callModeHook(L, timer.interval ? "qor.every's function" : "qor.after's function", timer.argumentCount, 0);
        }
        if (fired >= kFiringsPerRun)
            break;
    }
}

void TimerTable::dropAll(lua_State* L) {
    if (L)
        for (const auto& [id, timer] : timers)
            luau::lua_unref(L, timer.callRef);
    timers.clear();
    heap.clear();
}

int qorAfter(lua_State* L) {
    return addTimer(L, false);
}

int qorEvery(lua_State* L) {
    return addTimer(L, true);
}

int qorCancelTimer(lua_State* L) {
    const double id = luaL_checknumber(L, 1);
    bool removed = false;
    if (id >= 1 && id <= 4294967295.0 && std::floor(id) == id)
        removed = toolboxMode(L).services.timers.remove(L, static_cast<std::uint32_t>(id));
    lua_pushboolean(L, removed);
    return 1;
}

} // namespace qor::modes::script
