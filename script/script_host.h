#pragma once
// The game side of a map's compiled script: it owns the machine, implements
// its Host, and is how the world runs script code (map start, named events,
// object and polygon handlers, timers). It keeps the script-side state of the
// map: timers, object variables, handler calls waiting for the machine, and
// the stop reports, each made once per function and reason on a map.
//
// A program is verified function by function before the machine is bound to
// it; a program that fails runs nothing, and a report says why.

#include "script/program.h"
#include "script/script_world.h"
#include "script/vm.h"

#include <cstdint>
#include <list>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace qor::script {

struct ScriptTimer {
    std::uint32_t due = 0; // world frame at which it fires
    std::uint32_t function = 0;
    std::int32_t argument = 0; // pushed when the function takes arguments
    std::uint32_t id = 0;      // 1 to 32000
    std::uint32_t trigger = 0; // object ids; 0 none
    std::uint32_t caller = 0;
    // Script handles of a timer restored from a save, until resolved.
    std::uint32_t pendingTrigger = 0;
    std::uint32_t pendingCaller = 0;

    friend bool operator==(const ScriptTimer&, const ScriptTimer&) = default;
};

struct QueuedHandlerCall {
    ScriptHandler* handler = nullptr;
    std::uint32_t caller = 0;
    std::uint32_t trigger = 0;

    friend bool operator==(const QueuedHandlerCall&, const QueuedHandlerCall&) = default;
};

// The script part of a save ("ScriptData"). The bytes, little-endian: every
// global word, u16 1, u32 the frame it was written at, u32 the timer count,
// then per timer due, function, argument and the script handles of its
// trigger and caller.
struct ScriptState {
    std::uint16_t version = 1;
    std::uint8_t hasData = 0;
    std::vector<std::uint8_t> bytes;

    friend bool operator==(const ScriptState&, const ScriptState&) = default;
};

// What the script showed the players, as the host's event journal keeps it.
enum class ScriptEventKind : std::uint8_t {
    print = 0,
    printToAll = 1,
    chat = 2,
    chatRemoved = 3,
    audio = 4,
    sound = 5,
    secretWall = 6,
    effect = 7,
    music = 8,
};

struct ScriptEvent {
    ScriptEventKind kind = ScriptEventKind::print;
    std::uint32_t frame = 0; // the host's now when recorded
    std::string text;
    std::uint32_t object = 0;
    float x = 0, y = 0;
    float x2 = 0, y2 = 0;
    std::int32_t value = 0;
    std::uint64_t extra = 0;

    friend bool operator==(const ScriptEvent&, const ScriptEvent&) = default;
};

inline constexpr std::size_t kMaxEvents = 4096;

inline constexpr std::uint32_t kMaxTimerId = 32000;
inline constexpr std::size_t kMaxPendingTimers = 32000;
inline constexpr std::size_t kMaxQueuedHandlers = 32;
// All objects' object variables together, in words.
inline constexpr std::uint64_t kMaxObjectVariableWords = 4194304;

// The first problem of the first function that fails verification, or none.
std::optional<std::string> verifyProgram(const Program& program);

class ScriptHost : public Host {
public:
    ScriptWorld& world;
    Vm vm;
    std::uint32_t now = 0; // the world's frame number, set every frame
    std::list<ScriptTimer> timers;
    std::uint32_t nextTimerId = 1;
    std::map<int, int> unknownBuiltins;
    std::uint32_t stringCounter = 0;
    std::map<std::uint32_t, std::vector<std::int32_t>> objectVariables;
    std::vector<QueuedHandlerCall> handlerQueue;
    std::int32_t lastHandlerResult = 0;
    bool wallSoundsOn = true;
    std::uint32_t failures = 0;
    std::vector<std::string> reports;
    std::vector<std::uint8_t> reportedReasons; // bit r: reason r reported for that function
    std::mt19937 rng;
    std::uint64_t wallBreakState = 1;
    std::vector<ScriptEvent> events;
    bool refused = false; // the program failed verification: nothing runs

    // Verifies `program` and binds the machine to it (to nothing when refused).
    ScriptHost(ScriptWorld& world, const Program& program, std::uint32_t seed);
    ScriptHost(const ScriptHost&) = delete;
    ScriptHost& operator=(const ScriptHost&) = delete;

    int callBuiltin(unsigned id, Vm& vm) override;
    int objectVariable(int n) override;
    void setObjectVariable(int n, int value) override;

    // Sets the predefined globals, then runs function 1 (the initialisers).
    void start();
    // Globals 0 to 3: self -2, other -1, true 1, false 0.
    void setPredefinedGlobals();
    bool callFunction(std::uint32_t function, std::uint32_t caller, std::uint32_t trigger);
    // Calls every function whose name begins with `prefix`, in number order.
    void callEvent(std::string_view prefix);
    // None when nothing ran; 0 when the call was queued.
    std::optional<int> runHandler(ScriptHandler& handler, std::uint32_t caller, std::uint32_t trigger);
    void runTimers(std::uint32_t frame);
    // The new timer's id; 0 when 32000 timers are pending.
    std::uint32_t addTimer(std::uint32_t delay, std::uint32_t function, std::int32_t argument);
    void forgetObject(std::uint32_t id);

    ScriptState saveState(std::uint32_t frame) const;
    // All or nothing: a state that doesn't read changes no global and no timer.
    bool loadState(const ScriptState& state, std::uint32_t frame);
    void resolveTimerObjects();

    void reportStop(std::uint32_t function);
    // Logs the text once per map and keeps it in reports.
    void report(std::string text);
    std::string mapLabel() const;

    // Stamps the event with now; a full journal drops its oldest half first.
    void logEvent(ScriptEvent event);
    // The game side of builtin `id`: 1 only for StopScript.
    int gameBuiltin(unsigned id, Vm& vm);
    // A quest-variable name past the store's bound is reported once per map.
    bool questStoreFullReported = false;

    // Counts the words of objectVariables again after it was rebuilt.
    void recountObjectVariables();

private:
    std::uint64_t objectVariableWords_ = 0;
    bool objectVariablesFullReported_ = false;
    bool timersFullReported_ = false;
    std::uint64_t timerAppends_ = 0; // timers added by this host, for runTimers

    std::uint32_t takeTimerId();
    void countStop(std::uint32_t function, bool ok);
    std::optional<std::uint32_t> handlerFunction(const ScriptHandler& handler) const;
};

} // namespace qor::script
