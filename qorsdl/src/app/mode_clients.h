#pragma once

namespace qorsdl {

struct LiveGame;

// The built-in modes' client parts on the session's protocol client, where
// the mode registry has not made them: the Delving mode's, which keeps the
// run map, offers, objective and records board its screens will draw. A
// code another mode's client already listens on is left to it.
void startModeClients(LiveGame& game);

} // namespace qorsdl
