#pragma once

// What the tests read of a BotSquad's own state.

#include "bot/bot_squad.h"

namespace qor::bot {

struct SquadTestAccess {
    static std::uint8_t serverKind(const BotSquad& o) { return o.serverKind_; }
    static std::optional<int> humansPlaying(const BotSquad& o) { return o.humansPlaying_; }
    static const std::map<std::uint16_t, KillTally>& tallies(const BotSquad& o) { return o.tallies_; }
    static const std::deque<PendingLine>& pendingLines(const BotSquad& o) { return o.pending_; }
};

} // namespace qor::bot
