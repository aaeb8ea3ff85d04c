#pragma once

// The live view's marks of a live edit session: which players of the game
// are the session's members, in their roster colours, and which of them edit
// (their chat goes to the session panel, not over their heads).

#include "qorsdl/src/live/live_scene.h"

#include "client/world.h"
#include "mapedit/session/session_client.h"

namespace qorsdl {

// Fills the scene's joined switch, roster and editors from the session
// client (none outside a session). A member is the player whose object the
// editors list gives for it, else the one player of the member's name.
void sessionMarkers(const qor::mapedit::SessionClient* client, const qor::client::World& world, LiveScene& scene);

} // namespace qorsdl
