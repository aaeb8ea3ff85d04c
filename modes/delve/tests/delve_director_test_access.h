#pragma once

// What the tests read of a DelveDirector's own state.

#include "modes/delve/bot_boss.h"
#include "modes/delve/delve_director.h"

#include <chrono>
#include <cstdint>
#include <future>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace qor::server {

struct DelveDirectorTestAccess {
    // Whether the build for that way in has finished (without waiting).
    static bool buildReady(const DelveDirector& o, int depth, int choice) {
        const auto it = o.builds_.find({depth, choice});
        return it != o.builds_.end() && it->second.valid() &&
               it->second.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }
    static std::int32_t blessingsGroup(const DelveDirector& o) { return o.blessingsGroup_; }
    static std::uint32_t runIndex(const DelveDirector& o) { return o.runIndex_; }
    static std::uint16_t hostPort(const DelveDirector& o) { return o.hostPort_; }
    // How many times a game name was made (the cache's misses).
    static std::uint32_t gameNamesMade(const DelveDirector& o) { return o.gameNamesMade_; }
    static std::int32_t runDeepest(const DelveDirector& o) { return o.runDeepest_; }
    static void setRunDeepest(DelveDirector& o, std::int32_t depth) { o.runDeepest_ = depth; }
    static std::uint32_t levelSerial(const DelveDirector& o) { return o.levelSerial_; }
    static std::map<std::uint32_t, std::vector<std::pair<std::uint8_t, std::uint8_t>>>& blessingOffers(
        DelveDirector& o) {
        return o.blessingOffers_;
    }
    static void setDepth(DelveDirector& o, std::int32_t depth) { o.depth_ = depth; }
    static void setSavedAccess(DelveDirector& o, std::uint8_t mode, std::vector<std::string> list) {
        o.savedAccessMode_ = mode;
        o.savedAccessList_ = std::move(list);
    }
    static void setCentreSpots(DelveDirector& o, const std::vector<std::pair<float, float>>& spots) {
        o.spots_.centre.clear();
        for (const auto& [x, y] : spots)
            o.spots_.centre.push_back({x, y});
    }
    static std::map<std::uint32_t, std::vector<std::pair<std::uint8_t, std::uint8_t>>>& campfireOffers(
        DelveDirector& o) {
        return o.campfireOffers_;
    }
    static const std::vector<DelveDirector::Celebration>& celebrations(const DelveDirector& o) {
        return o.celebrations_;
    }
    static void setObjectiveShown(DelveDirector& o, bool started) { o.objectiveStarted_ = started; }
    static const std::vector<std::int32_t>& signZones(const DelveDirector& o) { return o.signZones_; }
    static const std::vector<std::uint32_t>& signIds(const DelveDirector& o) { return o.signIds_; }
    // Every player is sent the records board again at the next tellPlayers.
    static void forgetRecordsSent(DelveDirector& o) { o.recordsSent_.clear(); }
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
