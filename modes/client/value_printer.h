#pragma once

// Script values as short one-line texts, for the mod editor's log of what a
// UI sends.

#include <cstdint>
#include <span>
#include <string>

struct lua_State;

namespace qor::modes::script {

// Appends the value at idx, printed; nothing once text is over 300 bytes.
// Tables show four levels, strings their first 80 bytes.
void describeValue(lua_State* L, int idx, std::string& text, int depth);

// The printed form of a value's bytes, or "(not a value)". Uses a VM of the
// calling thread's own, made on first use.
std::string describeBytes(std::span<const std::uint8_t> bytes);

} // namespace qor::modes::script
