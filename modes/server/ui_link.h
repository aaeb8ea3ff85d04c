#pragma once

// The native that queues a script value for one player's mode UI.

struct lua_State;

namespace qor::modes::script {

// qor.send(peer, value) -> boolean.
int qorSend(lua_State* L);

} // namespace qor::modes::script
