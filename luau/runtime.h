// The Luau runtime on LuaJIT: the parts of Luau's C API that LuaJIT lacks or
// that differ, under Luau's names in namespace qor::luau. Where LuaJIT has the
// function with Luau's meaning, callers use LuaJIT's own.
//
// Safepoints: LuaJIT has no interrupt hook. The LuaJIT that scripts/setup
// builds counts a count hook's steps at the places Luau puts its safepoints:
// each loop back-edge (numeric and generic for, while, repeat) and each call
// (tail calls too); library functions whose work grows with their input
// (the string, table, buffer and utf8 functions, concatenation, unpack, the
// coroutine functions here) and each error raised charge their work as the
// safepoints a loop taking as long would pass, so the interrupt runs as
// often during them as during a loop and a budget stops them near its end. The
// interrupt stands for kSafepointsPerInterrupt of them, so every loop
// iteration and call reaches one within that count, and the instructions
// between run at full speed. A host may set the count hook's interval to a
// multiple of that count (lua_sethook): the hook then runs the interrupt
// once for as many interrupts' worth of safepoints, and interruptsPassed
// tells the interrupt how many. A safepoint at the top of a full stack still
// runs the interrupt. The JIT compiler is off in
// every state made here (a count hook does not fire inside compiled traces).
#pragma once

#include <lua.hpp>

#include <cstddef>
#include <string_view>

namespace qor::luau {

inline constexpr int kSafepointsPerInterrupt = 32;

struct lua_Callbacks {
    void* userdata = nullptr;
    // Called at safepoints; gc is -1 for a VM safepoint (this runtime never
    // reports collector steps). An error raised here unwinds as a script error.
    void (*interrupt)(lua_State* L, int gc) = nullptr;
};

// A state whose allocations go through f (Luau's contract: a null result of a
// growing request is a memory error). Close it with qor::luau::lua_close.
lua_State* lua_newstate(lua_Alloc f, void* ud);
void lua_close(lua_State* L);
// The callback block shared by every thread of L's state; null for a state
// that this runtime did not make.
lua_Callbacks* lua_callbacks(lua_State* L);

// Luau's library set, as an allowlist over LuaJIT's: base (without dofile,
// loadfile, load, and with collectgarbage limited to "count"; loadstring
// compiles Luau text only; newproxy takes only a boolean), coroutine, table,
// string (without dump), math, os (clock, time, date, difftime), bit32, utf8,
// buffer and debug (traceback, info), with Luau's additions and Luau's
// behaviour where LuaJIT's functions differ (see libraries.h). Buffers are
// userdata whose typeof is "buffer".
//
// Read-only tables are proxies: pairs, ipairs, #, next, rawget,
// table.concat and unpack see their contents. A frozen table keeps the
// metatable it had: its metamethods still apply, its __index and __newindex
// see missing keys, and getmetatable shows it.
void luaL_openlibs(lua_State* L);

// Where print sends a state's lines, in place of the standard output: the
// line's first bytes (more than kMaxOutputLineBytes of it when it is longer;
// see script_output.h) and its whole size. Called on the printing thread.
using PrintSink = void (*)(void* context, std::string_view head, std::size_t size);
// Gives every thread of L's state the sink (null: print writes to the
// standard output, as it does until a sink is set). Works on a sandboxed
// state too.
void setPrintSink(lua_State* L, PrintSink sink, void* context);

// Makes the library tables and the globals table read-only.
void luaL_sandbox(lua_State* L);
// Gives thread L its own writable globals table that reads through to the
// (read-only) globals of the state.
void luaL_sandboxthread(lua_State* L);

// A thread the host made with lua_newthread to run a script on, resuming it
// while it yields: like the main thread, it is no coroutine
// (coroutine.running gives nil on it), but the script may yield.
lua_State* newScriptThread(lua_State* L);

// lua_resume(co, nargs) for a host: once the resume ends co (it returns or
// fails), the functions coroutine.finally registered on co run on L, last
// registered first. A failing one ends the rest and makes the resume fail
// with its error (LUA_ERRRUN, the error on co's stack).
int resumeThread(lua_State* L, lua_State* co, int nargs);

void lua_setreadonly(lua_State* L, int idx, int enabled);
int lua_getreadonly(lua_State* L, int idx);

// A native's continuation: where it goes on after a yield or a yieldable
// call, with its stack as it left it and the resume's values (or the call's
// results) on top; status is 0. It returns as the native does: a count of
// results, or a request of lua_yield, luaL_callyieldable or
// luaL_pcallyieldable. After luaL_pcallyieldable, status is LUA_ERRRUN when
// the call raised an error, which is then on top in place of the results.
using lua_Continuation = int (*)(lua_State* L, int status);

// Pushes a native closure whose debug name the argument errors of its
// checks ("invalid argument #1 to 'name' (...)") and debug.info use. With a
// continuation, the value pushed is a function that runs the native and
// carries out its requests: the native may `return lua_yield(L, n)` (the
// coroutine yields the top n values and, resumed, the continuation runs) or
// `return luaL_callyieldable(L, nargs, nresults)` (the function below the
// top nargs values is called as a script call is, so it may yield, and the
// continuation runs with its results). The continuation sees the native's
// upvalues at the same indices. Errors pass through it as through any call.
// A native with a continuation is pushed after luaL_openlibs (its yields
// are the coroutine library's).
void lua_pushcclosurek(lua_State* L, lua_CFunction fn, const char* debugname, int nup, lua_Continuation cont = nullptr);

// The requests a native pushed with a continuation returns (see above). In
// any other native, lua_yield is LuaJIT's own (the resume's values become
// the native's results) and luaL_callyieldable a plain call giving 0.
int lua_yield(lua_State* L, int nresults);
int luaL_callyieldable(lua_State* L, int nargs, int nresults);
// As luaL_callyieldable, but the call is protected as pcall protects one: an
// error it raises (one the scripts may catch) comes to the continuation.
// In a native without a continuation, it is lua_pcall without a handler.
int luaL_pcallyieldable(lua_State* L, int nargs, int nresults);
// lua_pushcclosurek's part for a native with a continuation.
void pushContinuable(lua_State* L, lua_CFunction fn, const char* debugname, int nup, lua_Continuation cont);

// Gives the native at idx the debug name its argument errors use (for a
// library function that a wrapper calls).
void nameNative(lua_State* L, int idx, const char* debugname);

// A userdata block of size bytes; dtor(block) runs when it is collected or
// the state closes. The block's metatable stays the caller's to set.
void* lua_newuserdatadtor(lua_State* L, std::size_t size, void (*dtor)(void*));

// Pushes t[k] without metamethods (a read-only table's contents are read)
// and returns its type.
int lua_rawgetfield(lua_State* L, int idx, const char* k);

// Pushes the table that holds the contents of the read-only table at idx and
// returns true; false, with nothing pushed, for any other value. lua_next and
// lua_objlen see nothing in a read-only table itself: C code that reads a
// table it was handed walks what this pushes when it returns true.
bool pushReadonlyContents(lua_State* L, int idx);
// Pushes the table holding what the table at idx shows: a read-only table's
// contents, any other table itself. False (nothing pushed) for a non-table.
bool pushTableContents(lua_State* L, int idx);

// Runs the interrupt as a safepoint does; long-running library code calls
// it as a loop would reach one. An error the interrupt raises (the budget's)
// cannot be caught by the scripts: it passes every pcall and xpcall, whose
// handlers do not run, up to the nearest protected call made from C (the
// host's call, a native's call back into script code) or, inside a
// coroutine, to the resume, whose caller meets the next safepoint.
void passSafepoint(lua_State* L);

// Charges work that grows with its input (bytes copied, filled or compared)
// as the safepoints a loop taking as long would pass, one per
// kBytesPerSafepoint bytes, so that a budget sees a long copy as it sees a
// long loop; the interrupt may run (and raise) here.
inline constexpr std::size_t kBytesPerSafepoint = 16;
void chargeBytes(lua_State* L, std::size_t bytes);
// A table element read or written by a library function costs this many.
inline constexpr std::size_t kSafepointsPerElement = 2;

// Inside the interrupt: the interrupts' worth of safepoints it stands for.
// The count hook's interval over kSafepointsPerInterrupt (at least 1);
// 1 for passSafepoint and for an interrupt called directly.
int interruptsPassed(lua_State* L);

// Natives that call back into script code nest on the machine stack; at most
// kMaxNativeDepth such calls may be open at once (library functions that
// take callbacks count too; deeper ones fail with kNativeDepthMessage).
// enterNativeCall returns false when the limit is reached; a true return is
// paired with leaveNativeCall.
inline constexpr int kMaxNativeDepth = 200;
inline constexpr const char* kNativeDepthMessage = "C stack overflow";
// While an xpcall handler runs, natives may nest this much deeper; past that
// the error is "error in error handling".
inline constexpr int kHandlerNativeAllowance = kMaxNativeDepth / 8;
bool enterNativeCall(lua_State* L);
void leaveNativeCall(lua_State* L);
// The error for a call refused by the limit: kNativeDepthMessage, or "error
// in error handling" inside a handler.
[[noreturn]] void raiseNativeDepth(lua_State* L);
// pcall and xpcall count the same way, per thread, up to kMaxProtectedDepth
// open at once: the host's call into the thread counts as one of the
// kMaxNativeDepth, and a call that would make the count reach it is refused. An error the scripts cannot catch passes
// open ones without counting them down: a host clears the thread's count before a call from it.
inline constexpr int kMaxProtectedDepth = kMaxNativeDepth - 2;
void resetProtectedDepth(lua_State* L);

// Luau's vector values: three float components (rounded when made), equal,
// table keys and rawequal by value (-0 is 0, and a zero component is kept as
// +0; a NaN component makes a vector unequal to every vector, itself too, and
// no table key), type and typeof "vector". Reads give x, y, z (and X, Y, Z);
// vectors take + - * / // and unary minus, with a number on either side of
// * / and //. The host gives no __namecall: methods come through __index.
void lua_pushvector(lua_State* L, float x, float y, float z);
// The components of the vector at idx; null for any other value.
const float* lua_tovector(lua_State* L, int idx);
int lua_isvector(lua_State* L, int idx);
// The vector argument narg, or Luau's argument error.
const float* luaL_checkvector(lua_State* L, int narg);
// Pops a table that becomes the metatable the host gives vectors: its
// __index (a function or table) answers the keys that are no component.
void setVectorMetatable(lua_State* L);

// Registry references (lua_ref keeps the value at idx alive).
int lua_ref(lua_State* L, int idx);
void lua_unref(lua_State* L, int ref);

// Raises a script error with the position of the running script code, also
// when called from an interrupt.
[[noreturn]] int luaL_error(lua_State* L, const char* fmt, ...);

struct lua_CompileOptions {
    int optimizationLevel = 1;
    int debugLevel = 1;
    // The front end's memory and time (see ParseLimits); 0 and null: none.
    std::size_t memoryBytes = 0;
    bool (*expired)(void* context) = nullptr;
    void* expiredContext = nullptr;
};

// Compiles Luau source; the result (malloc'd, free with std::free) is the
// lowered chunk, or an error blob that luau_load turns into "name:line: message".
char* luau_compile(const char* source, std::size_t size, lua_CompileOptions* options, std::size_t* outsize);
// Loads what luau_compile produced; env 0 gives the chunk the thread's globals.
// The front end's memory counts against the state's allocator together with
// the loader's: a chunk that needed more than the allocator grants fails with
// LUA_ERRMEM and "name: not enough memory". On failure pushes the message and
// returns a non-zero status.
int luau_load(lua_State* L, const char* chunkname, const char* data, std::size_t size, int env);

} // namespace qor::luau
