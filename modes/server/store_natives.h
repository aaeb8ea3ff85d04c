#pragma once

// qor.store: a mod's values kept across games and runs in its store (one
// per mod folder in the process, shared by every mode of the mod), with
// advisory locks held under each mode instance's owner token.

#include <cstdint>
#include <memory>

struct lua_State;

namespace qor::modes::script {

class ModStore;

// A new owner token: 1 first, then 2 and so on, for the whole process.
std::uint64_t nextOwnerToken();
// Pushes the read-only qor.store table.
void makeStoreTable(lua_State* L);
// The store of the mode that runs L, opened on first use; its problems go
// to the mode's script-error report.
ModStore& storeOf(lua_State* L);

} // namespace qor::modes::script
