#pragma once

// A game mode as the in-process host drives it: it may rewrite the host's
// options and pick the map before the host exists, starts with the host,
// ticks every turn, answers console lines of its own and is told when the
// game ends. The defaults make a mode that does nothing beyond its tick.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/host/game_host.h"

namespace qor::server {

class HostedMode {
public:
    virtual ~HostedMode() = default;
    // Before the host exists: may change its options; a map path to play
    // instead of the chosen one, empty for none.
    virtual std::filesystem::path configure(GameHost::Options& options) = 0;
    virtual void start(GameHost& host) = 0;
    virtual void tick(GameHost& host, std::uint32_t nowMs) = 0;
    virtual void stop(GameHost&) {}
    // Whether the game is locked to new players, asked when the answer changed.
    virtual bool isLocked() { return false; }
    virtual bool takeLockChanged() { return false; }
    virtual void boundPort(std::uint16_t) {}
    // Told once when the game ends; the answer is not used.
    virtual bool gameEnded() { return false; }
    virtual void teardown() {}
    // The lines a console line of the mode printed; none: not the mode's.
    virtual std::optional<std::vector<std::string>> console(GameHost&, std::string_view) { return std::nullopt; }
};

} // namespace qor::server
