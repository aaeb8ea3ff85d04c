#pragma once

// The shipped rules behind PlayerSeams.

#include "server/world/seams/player_seams.h"

namespace qor::server {

class PlayerRules : public PlayerSeams {
public:
    void camperAlarm(World& world, std::uint32_t& camperCheckFrame) override;
    void updatePlayer(Fight& ctx, ServerObject& unit, const PlayerAnimationTable& table) override;
    void creditKill(Fight& fight, ServerObject& victim) override;
    void setPlayerClassNumbers(World& world, ServerObject& unit, std::uint32_t gameFlags) override;
    void awardLevelAbilities(std::uint32_t gameFlags, ServerObject& unit, int level) override;
    void resetCamper(World& world, ServerObject& unit, std::uint32_t frame) override;
    void playerStart(Fight& ctx, ServerObject& player, float& x, float& y) override;
    bool predictPlayerMotion(World& world, const ServerObject& player, float& dx, float& dy) override;
    bool meleeHit(Fight& ctx, ServerObject& attacker, const MeleeBlow& blow) override;
    void respawnPlayer(Fight& ctx, ServerObject& player) override;
    void jiggle(World& world, std::int32_t strength, float x, float y) override;
    std::int64_t floorMaterial(World& world, float x, float y) override;
};

} // namespace qor::server
