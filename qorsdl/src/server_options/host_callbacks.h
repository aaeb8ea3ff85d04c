#pragma once

// The settings window's callbacks over the in-process host: reads and
// changes under the game lock (withGame: at once on the host thread or while
// the game is held, else between lockGame and unlockGame, given back on a
// throw), settings applied by closures posted to the host thread. The host
// is looked up at every call; without one each member does nothing or gives
// a neutral answer (the defaults a new hosted game would start from). The
// members that belong to the program rather than to the host (its own bots,
// the special mode) are the program's to add.

#include "qorsdl/src/server_options/server_options.h"

#include <functional>

namespace qorsdl {

class LocalHost;

// The host of the moment, or null.
using HostSource = std::function<LocalHost*()>;

// Runs work on the source's game with the game access; the neutral value
// without a host.
template <class Neutral, class Work>
Neutral onGame(const HostSource& source, Neutral neutral, Work&& work);

// `things` is the thing database the rules pages name things from.
ServerOptions::Callbacks makeServerOptionsCallbacks(HostSource host, const qor::things::ThingDb* things);
// Over one host, which must outlive the callbacks (its own thing database).
ServerOptions::Callbacks makeServerOptionsCallbacks(LocalHost& host);
// The server page's members: switches, teams, access, bans, kicks, the local player.
void fillServerCallbacks(ServerOptions::Callbacks& callbacks, HostSource host);
void fillServerCallbacks(ServerOptions::Callbacks& callbacks, LocalHost& host);
// The rules pages' members: map rules, online rules, rules files.
void fillRulesCallbacks(ServerOptions::Callbacks& callbacks, HostSource host);
void fillRulesCallbacks(ServerOptions::Callbacks& callbacks, LocalHost& host);

// What the window is shown without a host.
ServerOptions::HostSwitches neutralHostSwitches();
ServerOptions::AccessSettings neutralAccessSettings();

} // namespace qorsdl

#include "qorsdl/src/host/local_host.h"

namespace qorsdl {

template <class Neutral, class Work>
Neutral onGame(const HostSource& source, Neutral neutral, Work&& work) {
    LocalHost* host = source ? source() : nullptr;
    if (!host)
        return neutral;
    return host->withGame(std::forward<Work>(work));
}

} // namespace qorsdl
