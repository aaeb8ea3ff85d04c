#pragma once

// Small helpers the toolbox's native families share: a thing's type name,
// the thing database's presence check, the id lists read from scripts, and
// the safepoints that C++ loops over script lists pass.

#include <lua.hpp>

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace qor::server {
class ServerObject;
}
namespace qor::things {
class ThingDb;
}

namespace qor::modes::script {

// The thing type's name as thing.bin has it; "" for a thing without a type.
std::string_view typeNameOf(const qor::things::ThingDb& things, const qor::server::ServerObject& thing);

// The game host's thing database; without one (no types at all) the
// argument error "no things" on argument 1.
const qor::things::ThingDb& checkThings(lua_State* L);

// Passes the VM's safepoint once every 256 steps of a loop over a script's
// list or the whole world, so that the budget stops a huge one as it stops
// a script loop.
class LoopSafepoints {
public:
    explicit LoopSafepoints(lua_State* L) : L_(L) {}
    void step();

private:
    lua_State* L_;
    std::uint32_t count_ = 0;
};

// The ids of a script's list (argument 1, every entry a number): a number
// from 1 to 2^32 - 1 is truncated, any other becomes 0 (skipped by the
// natives). Up to 16 are kept without allocating.
class IdList {
public:
    IdList(lua_State* L, int arg);
    std::size_t size() const { return size_; }
    std::uint32_t operator[](std::size_t i) const { return size_ <= kInline ? inline_[i] : heap_[i]; }

private:
    static constexpr std::size_t kInline = 16;
    std::size_t size_ = 0;
    std::uint32_t inline_[kInline] = {};
    std::vector<std::uint32_t> heap_;
};

// A list of ids as a fresh Luau table (positions 1, 2, ...).
void pushIdList(lua_State* L, const std::vector<std::uint32_t>& ids);

// A number as an id from 1 to 2^32 - 1, truncated; 0 for any other number.
std::uint32_t idOfNumber(double number);

} // namespace qor::modes::script
