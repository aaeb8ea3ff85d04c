// The runtime every map generation runs in: one sandboxed Luau VM per build
// with the generator's read-only library `gen`, its own `require` over the
// built-in and a mod's generator modules, and guards of memory, CPU time and
// safepoints that turn every way a run can fail into one exception.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

struct lua_State;

namespace qor::modes::script {

class LuauVm;

// A failed generation; the message is "mapgen: the generator failed (...)"
// or "mapgen: a generator script couldn't be compiled".
class GenerationFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A mod's generator modules, compiled; never changed once made.
struct GenModules {
    std::map<std::string, std::string, std::less<>> modules; // name -> bytecode
    std::string chunkPrefix;                                 // "=" mod id "/gen/"
};

// The Luau compiler at optimisation and debug level 1. A syntax error is kept
// in the result for the load to report; throws GenerationFailed only when the
// compiler gives nothing at all.
std::string compileGenSource(std::string_view source);

bool isBuiltinGenModule(std::string_view name);

// Compiles a mod's generator sources (bare module names to texts). A name
// breaking the rules empties the result and sets error.
std::shared_ptr<const GenModules> makeGenModules(const std::map<std::string, std::string, std::less<>>& sources,
                                                 std::string_view modId, std::string& error);

class GenVm {
public:
    struct Limits {
        std::uint64_t memory = 268435456;
        std::uint64_t milliseconds = 60000;
        std::uint64_t safepoints = 60000000000;
        // Set by another thread to end the run at its next safepoint (the
        // game is closing, or the build was given up); none: never.
        const std::atomic<bool>* stop = nullptr;
    };

    static std::unique_ptr<GenVm> create(std::shared_ptr<const GenModules> modules, Limits limits);
    static std::unique_ptr<GenVm> create();
    ~GenVm();
    GenVm(const GenVm&) = delete;
    GenVm& operator=(const GenVm&) = delete;

    using PushArgs = std::function<int(lua_State*)>;
    using ReadResults = std::function<void(lua_State*)>;
    // Requires the module and calls its function with what pushArgs pushes;
    // readResults takes the results from the top of the stack. The stack is
    // restored whatever happens. Throws GenerationFailed, a refusal's
    // FormatError, or the exception a native block threw.
    void run(std::string_view module, std::string_view function, const PushArgs& pushArgs, int results,
             const ReadResults& readResults);

    // Native cell stores count their bytes here, against the memory limit;
    // adding may raise the memory guard as the script's error.
    static void addNativeBytes(lua_State* L, std::uint64_t bytes);
    static void removeNativeBytes(lua_State* L, std::uint64_t bytes);
    void removeNativeBytes(std::uint64_t bytes);
    // What a native made a store that no value owns (the map writer) grow
    // (or shrink) by: counted as native bytes, all given back at close.
    static void holdNativeBytes(lua_State* L, std::int64_t delta);
    // Raises the exception as the script's error; never returns. Call it
    // outside any catch block.
    [[noreturn]] static void raiseNativeFailure(lua_State* L, std::exception_ptr failure);
    // What the native stores still counted when the calling thread's last
    // GenVm closed its VM (every value's bytes are given back: 0).
    static std::uint64_t nativeBytesLeftAtClose();
    // The GenVm running on L, or null.
    static GenVm* of(lua_State* L);

    const Limits& limits() const { return limits_; }
    std::uint64_t nativeBytes() const { return nativeBytes_; }
    // The most the native stores counted at once.
    std::uint64_t peakNativeBytes() const { return peakNativeBytes_; }
    lua_State* thread() const;

private:
    GenVm(std::shared_ptr<const GenModules> modules, Limits limits);
    void install();
    static int installLibrary(lua_State* L);
    bool guardedCall(int args, int results, std::string& error);
    [[noreturn]] void fail(const std::string& text);
    static void interrupt(lua_State* L, int gc);
    static int require(lua_State* L);
    static int refuse(lua_State* L);
    [[noreturn]] void raiseGuard(lua_State* L, std::string text);

    Limits limits_;
    std::uint64_t nativeBytes_ = 0;
    std::uint64_t nativeBytesSinceStep_ = 0;
    std::uint64_t heldBytes_ = 0;
    std::uint64_t peakNativeBytes_ = 0;
    std::unique_ptr<LuauVm> vm_;
    int moduleCacheRef_ = 0;
    int requireRef_ = 0;
    bool inCall_ = false; // the guards look only inside a guarded call
    std::uint64_t safepointCount_ = 0;
    std::int64_t callStart_ = 0;
    bool guardReached_ = false;
    std::string guardText_;
    bool refused_ = false;
    std::string refusalText_;
    std::deque<std::exception_ptr> nativeFailures_;
    std::exception_ptr capturedFailure_;
    std::shared_ptr<const GenModules> modules_;
};

} // namespace qor::modes::script
