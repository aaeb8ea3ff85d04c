// What the generator's native blocks share: their value types as Luau
// userdata with counted bytes, argument reading, and how a failure inside a
// native reaches the script. Natives never let a C++ exception cross into
// Luau: work that may throw runs in tryNative, and the captured exception is
// raised after its catch block has been left (LuaJIT's unwinder must not
// cross a live handler). No Luau call may run inside tryNative either: a
// Luau error passing a catch-all would be taken for the native's own.
#pragma once

#include "modes/mapgen/cells.h"
#include "modes/mapgen/gen_vm.h"

#include <lua.hpp>

#include <cstdint>
#include <cstring>
#include <exception>
#include <new>
#include <utility>
#include <vector>

namespace qor::mapgen {

template <class F>
std::exception_ptr tryNative(F&& work) {
    try {
        std::forward<F>(work)();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// Raises failure, when there is one, as the script's error.
inline void raiseIf(lua_State* L, const std::exception_ptr& failure) {
    if (failure)
        modes::script::GenVm::raiseNativeFailure(L, failure);
}

// A userdata block whose destructor runs when it is collected.
void* luau_newbox(lua_State* L, std::size_t size, void (*dtor)(void*));

// One native value: its object, whether the object is built, and the bytes
// counted for it against the generator's memory guard.
template <class T>
struct NativeBox {
    modes::script::GenVm* vm;
    std::uint64_t counted;
    bool constructed;
    alignas(T) unsigned char storage[sizeof(T)];

    T& object() { return *std::launder(reinterpret_cast<T*>(storage)); }

    static void destroy(void* block) {
        auto* box = static_cast<NativeBox*>(block);
        if (box->vm)
            box->vm->removeNativeBytes(box->counted);
        box->counted = 0;
        if (box->constructed) {
            box->constructed = false;
            box->object().~T();
        }
    }
};

// A new value of the type named typeName on the stack, its object made by
// make(void* storage) (which may throw: the failure is raised), bytes
// counted. Returns the object.
template <class T, class Make>
T& newNative(lua_State* L, const char* typeName, std::uint64_t bytes, Make&& make) {
    auto* box = static_cast<NativeBox<T>*>(luau_newbox(L, sizeof(NativeBox<T>), NativeBox<T>::destroy));
    std::memset(static_cast<void*>(box), 0, sizeof(NativeBox<T>));
    luaL_getmetatable(L, typeName);
    lua_setmetatable(L, -2);
    std::exception_ptr failure = tryNative([&] { make(static_cast<void*>(box->storage)); });
    raiseIf(L, failure);
    box->constructed = true;
    box->vm = modes::script::GenVm::of(L);
    box->counted = bytes;
    modes::script::GenVm::addNativeBytes(L, bytes);
    return box->object();
}

// The value's object; the runtime's type error unless argument idx is a
// value of that type.
template <class T>
T& checkNative(lua_State* L, int idx, const char* typeName) {
    auto* box = static_cast<NativeBox<T>*>(luaL_checkudata(L, idx, typeName));
    if (!box->constructed)
        luaL_argerror(L, idx, "a value no longer there");
    return box->object();
}

// Counts more bytes for the value at idx (checked to be of that type), which
// it gives back when collected; may raise the memory guard.
template <class T>
void countMore(lua_State* L, int idx, const char* typeName, std::uint64_t bytes) {
    auto* box = static_cast<NativeBox<T>*>(luaL_checkudata(L, idx, typeName));
    box->counted += bytes;
    modes::script::GenVm::addNativeBytes(L, bytes);
}

// Makes the metatable of a native type: a read-only table of the methods
// (each named for its argument errors) as __index, the name as __type, and a
// metatable scripts can't reach.
void newNativeType(lua_State* L, const char* typeName, const luaL_Reg* methods);
// Sets the functions on the table at idx, each named for its argument errors.
void setNatives(lua_State* L, int idx, const luaL_Reg* functions);

// A cell argument: the runtime's number check, then the key's cell.
Cell checkCell(lua_State* L, int idx);
// An integer argument, truncated toward zero and held to 32 bits.
std::int64_t checkInt(lua_State* L, int idx);
// A table's elements 1 to its length as cells (non-numbers as key 0); any
// other value is an empty list.
std::vector<Cell> readCells(lua_State* L, int idx);
// A table's elements 1 to its length truncated to 32 bits (non-numbers as
// 0); the type error unless a table.
std::vector<std::int32_t> readNumbers(lua_State* L, int idx);
// The same, each element by the runtime's truth test.
std::vector<bool> readBools(lua_State* L, int idx);
// Pushes a new array of the cells' keys.
void pushCells(lua_State* L, const std::vector<Cell>& cells);

// Every 256 steps of a loop whose length a script gives, passes a safepoint
// so that the guards see it.
class LoopGuard {
public:
    explicit LoopGuard(lua_State* L) : L_(L) {}
    void step();

private:
    lua_State* L_;
    std::uint32_t steps_ = 0;
};

} // namespace qor::mapgen
