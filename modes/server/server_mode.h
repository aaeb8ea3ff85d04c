#pragma once

// The server part of a game mode, as the in-process host runs it: the
// hosted mode's hooks and what shutdown and the status display ask of it.

#include "server/host/hosted_mode.h"

#include <optional>
#include <string>

namespace qor::modes {

class ServerMode : public qor::server::HostedMode {
public:
    // At shutdown, once: how many of the mode's generated maps went.
    virtual int removeGeneratedMaps() { return 0; }
    // A line for the host's status display; none for nothing.
    virtual std::optional<std::string> statusLine(const qor::server::GameHost&) const { return std::nullopt; }
    // Bench calls: the run's progress, a run begun at once (when the mode
    // can), whether the game is in play and how long a bench waits for it.
    virtual int progress() const { return 0; }
    virtual void beginRun(qor::server::GameHost&) {}
    virtual bool inPlay() const { return true; }
    virtual int waitMs() const { return 3000; }
};

} // namespace qor::modes
