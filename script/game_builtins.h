#pragma once
// How the script host's game builtins are split: most run in the script host
// itself (ScriptHost::gameBuiltin); the world's rules own a set
// (BuiltinWorld::worldBuiltin) and the players' screens another
// (BuiltinWorld::clientBuiltin).

#include <cstddef>

namespace qor::script {

// Group walks: crafted nested groups could otherwise make them exponential.
inline constexpr std::size_t kMaxGroupDepth = 64;
inline constexpr std::size_t kMaxGroupVisits = 65536;

bool isWorldBuiltin(unsigned id) noexcept;
bool isClientBuiltin(unsigned id) noexcept;

} // namespace qor::script
