#pragma once

// What the tests read of a DelveDirector's own state.

#include "modes/delve/bot_boss.h"
#include "modes/delve/delve_director.h"

#include <string>

namespace qor::server {

struct DelveDirectorTestAccess {
    static std::size_t buildsHeld(const DelveDirector& o) { return o.builds_.size(); }
    // The bot boss's name while it is here and not dismissed, else empty.
    static std::string botBossName(const DelveDirector& o) {
        return o.botBoss_ && !o.botBoss_->dismissed ? o.botBoss_->name : std::string();
    }
};

} // namespace qor::server
