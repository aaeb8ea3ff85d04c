#pragma once

// The Tide director: the Zavede Zire's state and clocks, asking its built-in
// script for every decision, figure and text through named rules.

#include <array>
#include <cstddef>
#include <cstdint>

namespace qor::server {

class TideDirector {
public:
    // The rules, in their fixed order: the index into the rule references
    // and into kRuleNames.
    enum class Rule : std::uint8_t {
        xpFor,
        cooldown,
        setOptions,
        beginStage,
        spawn,
        spawnBoss,
        gainXp,
        offerPicks,
        pick,
        stageDamage,
        advance,
        chestOpened,
        record,
        filed,
        riseShrine,
        bringBack,
        onChat,
        setUp,
        shoot,
        shape,
        forget,
        fell,
        comeBack,
        sign,
        board,
        lobbyLoaded,
        guardianAt,
        prepare,
        stageBack,
        coming,
        setsDifficulty,
        rises,
        minute,
        taken,
        pickedForYou,
        ended,
        keptSafe,
        gemTaken,
        pickupTaken,
        gemReach,
        passiveHealth,
        charm,
        bodyDue,
        runOver,
    };
    static constexpr std::size_t kRules = 44;
    static constexpr std::array<const char*, kRules> kRuleNames{
        "xpFor",      "cooldown",  "setOptions",     "beginStage",  "spawn",       "spawnBoss",     "gainXp",
        "offerPicks", "pick",      "stageDamage",    "advance",     "chestOpened", "record",        "filed",
        "riseShrine", "bringBack", "onChat",         "setUp",       "shoot",       "shape",         "forget",
        "fell",       "comeBack",  "sign",           "board",       "lobbyLoaded", "guardianAt",    "prepare",
        "stageBack",  "coming",    "setsDifficulty", "rises",       "minute",      "taken",         "pickedForYou",
        "ended",      "keptSafe",  "gemTaken",       "pickupTaken", "gemReach",    "passiveHealth", "charm",
        "bodyDue",    "runOver",
    };
    static_assert(static_cast<std::size_t>(Rule::runOver) + 1 == kRules);

    // The experience a level needs, from the calling thread's shared script
    // (cut toward zero into an int). Throws "the Tide's rule xpFor failed: "
    // and the script's last error.
    static int xpFor(int level);
};

} // namespace qor::server
