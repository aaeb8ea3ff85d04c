#pragma once

// What the tests read of a DelveDirector's own state.

#include "modes/delve/bot_boss.h"
#include "modes/delve/delve_director.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace qor::server {

struct DelveDirectorTestAccess {
    static std::size_t buildsHeld(const DelveDirector& o) { return o.builds_.size(); }
    static bool hasBuild(const DelveDirector& o, int depth, int choice) {
        return o.builds_.count({depth, choice}) != 0;
    }
    static const std::vector<std::uint32_t>& gateIds(const DelveDirector& o) { return o.gateIds_; }
    static std::uint32_t objectiveProgress(const DelveDirector& o) { return o.objectiveDone_; }
    static std::uint32_t objectiveTotal(const DelveDirector& o) { return o.objectiveTotal_; }
    static std::uint32_t swiftDeadline(const DelveDirector& o) { return o.swiftDeadline_; }
    static const std::map<std::uint32_t, std::uint16_t>& raisedHealth(const DelveDirector& o) {
        return o.raisedHealth_;
    }
    static void setSpots(DelveDirector& o, qor::mapgen::ArenaSpots spots) { o.spots_ = std::move(spots); }
    static void setLevelSerial(DelveDirector& o, std::uint32_t serial) { o.levelSerial_ = serial; }
    // The champion's name while it is here and not dismissed, else empty.
    static std::string botBossName(const DelveDirector& o) {
        return o.botBoss_ && !o.botBoss_->dismissed ? o.botBoss_->name : std::string();
    }
};

} // namespace qor::server
