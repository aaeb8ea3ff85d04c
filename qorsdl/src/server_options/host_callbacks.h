#pragma once

// The settings window's callbacks over the in-process host: reads and
// changes under the game lock (withGame), settings applied by closures
// posted to the host thread. The members that belong to the program rather
// than to the host (its own bots, the special mode) are the program's to add.

#include "qorsdl/src/server_options/server_options.h"

namespace qorsdl {

class LocalHost;

// The host must outlive the callbacks.
ServerOptions::Callbacks makeServerOptionsCallbacks(LocalHost& host);
// The server page's members: switches, teams, access, bans, kicks, the local player.
void fillServerCallbacks(ServerOptions::Callbacks& callbacks, LocalHost& host);
// The rules pages' members: map rules, online rules, rules files, things.
void fillRulesCallbacks(ServerOptions::Callbacks& callbacks, LocalHost& host);

} // namespace qorsdl
