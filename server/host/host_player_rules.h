#pragma once

// The player rules of a host's world: the rules installed before, with
// every spell grant (books, rewards, scripts, character files) answered by
// the host's own grant and its level caps.

#include "server/world/seams/player_seams.h"

namespace qor::server {

class HostPlayerRules : public PlayerSeams {
public:
    // `next` answers everything else; it must outlive this object.
    explicit HostPlayerRules(PlayerSeams* next) : next_(next) {}

    bool grantSpell(World& world, ServerObject& player, std::uint32_t spell, std::uint32_t levelStep, bool firstAward,
                    std::uint32_t fixedLevel) override;

    void camperAlarm(World& w, std::uint32_t& frame) override { next_->camperAlarm(w, frame); }
    void updatePlayer(Fight& f, ServerObject& unit, const PlayerAnimationTable& table) override {
        next_->updatePlayer(f, unit, table);
    }
    void creditKill(Fight& f, ServerObject& victim) override { next_->creditKill(f, victim); }
    void setPlayerClassNumbers(World& w, ServerObject& unit, std::uint32_t flags) override {
        next_->setPlayerClassNumbers(w, unit, flags);
    }
    void awardLevelAbilities(std::uint32_t flags, ServerObject& unit, int level) override {
        next_->awardLevelAbilities(flags, unit, level);
    }
    void resetCamper(World& w, ServerObject& unit, std::uint32_t frame) override { next_->resetCamper(w, unit, frame); }
    void playerStart(Fight& f, ServerObject& player, float& x, float& y) override {
        next_->playerStart(f, player, x, y);
    }
    bool predictPlayerMotion(World& w, const ServerObject& player, float& dx, float& dy) override {
        return next_->predictPlayerMotion(w, player, dx, dy);
    }
    bool meleeHit(Fight& f, ServerObject& attacker, const MeleeBlow& blow) override {
        return next_->meleeHit(f, attacker, blow);
    }
    void respawnPlayer(Fight& f, ServerObject& player) override { next_->respawnPlayer(f, player); }
    void jiggle(World& w, std::int32_t strength, float x, float y) override { next_->jiggle(w, strength, x, y); }
    std::int64_t floorMaterial(World& w, float x, float y) override { return next_->floorMaterial(w, x, y); }

private:
    PlayerSeams* next_;
};

} // namespace qor::server
