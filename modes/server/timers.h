#pragma once

// The scripts' timers: qor.after and qor.every call a function later,
// counted in game frames, with arguments fixed when the timer is made;
// qor.cancelTimer takes a waiting one away. A min-heap by due frame and
// making order holds the waiting timers, with cancelled ones left in it
// until they come up (or the heap is rebuilt when it grows too stale).

#include <cstdint>
#include <unordered_map>
#include <vector>

struct lua_State;

namespace qor::modes::script {

struct TimerTable {
    static constexpr std::size_t kMaxTimers = 4096;
    static constexpr std::size_t kRebuildAbove = 8256;
    static constexpr int kFiringsPerRun = 256;
    static constexpr std::uint32_t kMaxFrames = 2592000; // a day at 30 frames a second

    struct HeapEntry {
        std::uint32_t due = 0;
        std::uint64_t sequence = 0;
        std::uint32_t id = 0;
    };
    struct Timer {
        std::uint32_t id = 0;
        int callRef = 0; // an array of the function and its arguments
        std::int32_t argumentCount = 0;
        std::uint32_t interval = 0; // 0 for a one-shot timer
        std::uint32_t due = 0;
        std::uint64_t sequence = 0;
    };

    std::vector<HeapEntry> heap;
    std::unordered_map<std::uint32_t, Timer> timers;
    std::uint32_t nextId = 1;
    std::uint64_t nextSequence = 0;

    bool waiting() const { return !timers.empty(); }
    // Makes a timer of the function and arguments at stack indices 2 to the
    // top; its id. Raises the scripts' errors for a bad call.
    std::uint32_t add(lua_State* L, std::uint32_t now, std::uint32_t frames, bool repeating);
    bool remove(lua_State* L, std::uint32_t id);
    // Fires the due timers (at most 256) through the mode that owns L.
    void runDue(lua_State* L, std::uint32_t now);
    // Lets go of every timer; the id and sequence counters go on.
    void dropAll(lua_State* L);
};

// qor.after, qor.every, qor.cancelTimer.
int qorAfter(lua_State* L);
int qorEvery(lua_State* L);
int qorCancelTimer(lua_State* L);

} // namespace qor::modes::script
