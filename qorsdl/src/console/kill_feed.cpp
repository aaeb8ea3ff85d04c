#include "qorsdl/src/console/kill_feed.h"

#include <algorithm>
#include <cmath>

namespace qorsdl {

bool killTooOld(const KillEntry& kill, std::int32_t now) {
    const auto age = static_cast<std::int64_t>(now) - kill.frame;
    return age > kKillFeedFrames;
}

void pruneKills(std::deque<KillEntry>& kills, std::int32_t now) {
    while (!kills.empty() && killTooOld(kills.front(), now))
        kills.pop_front();
}

int killFeedRows(int outputHeight, float scale) {
    const float s = std::max(scale, 1.0f);
    return static_cast<int>(std::floor(static_cast<float>(outputHeight) / s * 0.25f / 36));
}

KillRowTexts killRowTexts(const std::string& killer, const std::string& assistant, const std::string& victim) {
    KillRowTexts row{killer, assistant, victim};
    if (!killer.empty() && !assistant.empty())
        row.assistant = "+" + assistant;
    return row;
}

std::string damageIconSpell(std::uint16_t damageClass) {
    switch (damageClass) {
        case 1:
        case 12:
            return "SPELL_BURN";
        case 2:
            return "ability";
        case 4:
            return "SPELL_VAMPIRISM";
        case 5:
            return "SPELL_POISON";
        case 9:
        case 17:
            return "SPELL_CHAIN_LIGHTNING";
        case 15:
            return "SPELL_MANA_BOMB";
        case 16:
            return "SPELL_DEATH_RAY";
        default:
            return {};
    }
}

} // namespace qorsdl
