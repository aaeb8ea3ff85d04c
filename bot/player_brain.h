#pragma once

// The brain of a bot that plays like a human player: what the three classes
// share. Each frame it re-derives what to do from the view: respawn, stand
// down, wait for the host, drink, gear up, fetch items, roam, and walk there
// over the navigation map. The class brains fill in the class operations.

#include "bot/brain.h"
#include "bot/brain_geometry.h"
#include "bot/brain_settings.h"
#include "bot/motion_memory.h"
#include "bot/route.h"
#include "bot/world_view.h"

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <random>
#include <set>

namespace qor::bot {

class PlayerBrain : public Brain {
public:
    PlayerBrain(std::uint32_t seed, const BrainSettings& settings);

    void think(const WorldView& view, BotBody& body) override;
    const char* status() const { return status_; }

    // Read by the squad's status lines and by tests.
    std::uint16_t targetId() const { return targetId_; }
    std::uint32_t lastStrikeFrame() const { return obstacleStrikeFrame_; }
    std::uint32_t lastDecisionFrame() const { return lastDecisionFrame_; }
    const Route& route() const { return route_; }
    const BrainSettings& settings() const { return settings_; }

    // Class operations; PlayerBrain's own are the plain defaults.
    virtual void updateRange(const WorldView& view);
    virtual bool block(const WorldView& view, BotBody& body);
    virtual void fight(const WorldView& view, BotBody& body, const SeenUnit& target);
    virtual bool buff(const WorldView& view, BotBody& body);
    virtual float gearGain(const WorldView& view, const SeenItem& item);
    virtual bool wantsGear(const WorldView& view);
    virtual bool equipBest(const WorldView& view, BotBody& body);
    virtual bool usesMana(const WorldView& view);
    virtual bool travel(const WorldView& view, BotBody& body, float x, float y, float stop);
    virtual bool canDrain(const WorldView& view, const ObeliskSpot& source);
    virtual bool drainAt(const WorldView& view, BotBody& body, const ObeliskSpot& source, float distance);
    virtual void strikeAt(const WorldView& view, BotBody& body, float x, float y);
    virtual float strikeRange(const WorldView& view);

protected:
    // Prunes the motion memories (every 60 frames); class brains prune
    // their own memories with them.
    virtual void forgetMotions(std::uint32_t frame);

    // Movement (walks go through moveTo).
    void moveTo(const WorldView& view, BotBody& body, float x, float y, float stop);
    bool breakObstacle(const WorldView& view, BotBody& body, float x, float y);
    bool hopDanger(const WorldView& view, BotBody& body, int move);
    bool escapeDanger(const WorldView& view, BotBody& body);
    void aimCursor(const WorldView& view, BotBody& body, std::uint8_t direction);

    // Items and gear.
    void usePotions(const WorldView& view, BotBody& body);
    void equip(const WorldView& view, BotBody& body, const HeldItem& item);
    const HeldItem* bestWeaponUpgrade(const WorldView& view, bool heavyOnly, float best, float* gain);
    const HeldItem* bestArmourUpgrade(const WorldView& view, bool noShields, float* gain);
    bool equipArmour(const WorldView& view, BotBody& body);
    float itemScore(const WorldView& view, const SeenItem& item);
    std::optional<Point> standSpotFor(const WorldView& view, const SeenItem& item);
    const SeenItem* pickItem(const WorldView& view, float minScore, float reach);
    void fetchItem(const WorldView& view, BotBody& body, const SeenItem& item);
    bool gearRun(const WorldView& view, BotBody& body, float minScore);
    bool manaRun(const WorldView& view, BotBody& body);
    void abandonSource(const WorldView& view, bool withNearby);

    // Fighting operations.
    bool meleeCharge(const WorldView& view, BotBody& body, const SeenUnit& target);
    std::uint8_t aimDirection(const WorldView& view, float x, float y);
    void closeIn(const WorldView& view, BotBody& body, const SeenUnit& target, float stop);
    bool chance(int percent);

    // Targets and memories.
    bool isEnemy(const WorldView& view, const SeenUnit& unit) const;
    void noteDead(const WorldView& view);
    Point predictPosition(const SeenUnit& unit, float frames) const;
    // The missile passing nearest within the horizon and radius, with its
    // passing distance.
    const MissileSpot* incomingMissile(const WorldView& view, float horizon, float radius, float* passing) const;
    // The unit to fight (possibly the remembered record of the target).
    std::optional<SeenUnit> selectTarget(const WorldView& view);

    // Flag play.
    const FlagSpot* teamBase(const WorldView& view, bool own) const;
    std::optional<FlagSpot> strayFlag(const WorldView& view, bool own) const;
    const SeenUnit* escortee(const WorldView& view) const;
    bool goForFlag(const WorldView& view, BotBody& body, const FlagSpot& flag);
    bool flagPlay(const WorldView& view, BotBody& body, const SeenUnit* target);
    bool carryFlag(const WorldView& view, BotBody& body);

    // Goals.
    bool followOrder(const WorldView& view, BotBody& body);
    void pursueGoals(const WorldView& view, BotBody& body);
    void roam(const WorldView& view, BotBody& body);
    void checkLoitering(const WorldView& view);

    // The brain's draws: U[a, b] and U(0, 1).
    std::int64_t uniform(std::int64_t a, std::int64_t b);
    float unit();

    void halt(BotBody& body);
    void clearRoute() { route_.clear(true); }

    BrainSettings settings_;
    BrainSettings base_;
    bool gentle_ = false;
    std::mt19937 random_;
    Route route_;
    float engagementRange_ = 32;
    std::uint16_t targetId_ = 0;
    std::uint16_t candidateId_ = 0;
    std::uint32_t candidateFrame_ = 0;
    std::optional<SeenUnit> targetRecord_;
    std::uint32_t targetSeenFrame_ = 0;
    std::uint32_t engagedFrame_ = 0;
    std::uint16_t previousHealth_ = 0;
    std::uint16_t droppedId_ = 0;
    std::uint32_t droppedUntil_ = 0;
    std::uint32_t chargeMovedFrame_ = 0;
    Point chargeMovedAt_;
    std::uint32_t chargeUntil_ = 0;
    std::uint32_t lastSwingFrame_ = 0;
    std::uint32_t lastWeaponAttack_ = 0;
    MotionMemory unitMemory_;
    MotionMemory missileMemory_;
    std::map<std::uint16_t, Point> deadUnits_;
    std::uint32_t hurtFrame_ = 0;
    std::uint32_t obstacleStrikeFrame_ = 0;
    std::uint32_t nextJumpFrame_ = 0;
    std::uint32_t inventoryCooldown_ = 0;
    std::set<std::uint16_t> equippedOnce_;

    std::uint16_t chosenItem_ = 0;
    std::uint32_t chosenItemFrame_ = 0;
    int pickupTries_ = 0;
    std::map<std::uint16_t, std::uint32_t> itemBlacklist_;
    bool spotChosen_ = false;
    std::size_t spotIndex_ = 0;
    std::uint32_t spotFrame_ = 0;
    std::map<std::size_t, std::uint32_t> spotBlacklist_;
    bool sourceChosen_ = false;
    std::size_t sourceIndex_ = 0;
    bool draining_ = false;
    std::uint32_t sourceFrame_ = 0;
    std::uint32_t nextDrainCheck_ = 0;
    std::uint16_t manaAtCheck_ = 0;
    std::map<std::size_t, std::uint32_t> sourceBlacklist_;

    bool roamSet_ = false;
    Point roamPoint_;
    std::uint32_t nextRoamFrame_ = 0;
    std::uint32_t ordersPausedUntil_ = 0;
    bool guardSet_ = false;
    Point guardPoint_;
    std::uint32_t nextGuardMove_ = 0;
    std::uint32_t flagHoldOff_ = 0;
    bool holdSet_ = false;
    Point holdPoint_;
    std::uint32_t holdFrame_ = 0;
    std::uint32_t escortWaitStart_ = 0;
    std::uint32_t escortWaitAgain_ = 0;
    std::deque<Point> loiterHistory_;
    std::uint32_t lastLoiterSample_ = 0;

    bool anchorSet_ = false;
    Point anchor_;
    bool wanderSet_ = false;
    Point wander_;
    std::uint32_t nextWanderFrame_ = 0;

    std::uint32_t respawnPressFrame_ = 0;
    std::uint32_t lastStandDownFrame_ = 0;

    const char* status_ = "";
    std::uint8_t moveNote_ = 0;
    bool blocked_ = false;
    std::uint32_t decisions_ = 0;
    std::uint32_t lastDecisionFrame_ = 0;

private:
    void decide(const WorldView& view, BotBody& body);
    // The fight of the frame (target, retaliation, settings); false when
    // there is no one to fight.
    bool fightTarget(const WorldView& view, BotBody& body);
    void meleeStep(const WorldView& view, BotBody& body, const SeenUnit& target);
    void dropTarget(std::uint32_t frame);
    void waitForHost(const WorldView& view, BotBody& body);
    void letBuffIn(const WorldView& view, BotBody& body);
};

} // namespace qor::bot
