#include "qorsdl/src/ingame/quick_bar.h"
#include "qorsdl/src/ingame/quick_bar_tables.h"

#include "qorsdl/src/ingame/hud_space.h"

#include "client/world.h"
#include "qor/tables/game_data.h"
#include "qor/things/thing_db.h"

#include <algorithm>
#include <cmath>

namespace qorsdl {
namespace {

constexpr const auto& kT = kQuickBarSlotOffsets;
constexpr std::array<std::uint8_t, 40> kSummonCosts{15, 60, 60, 60, 30, 30, 30, 15, 60, 60, 15, 30, 30, 30,
                                                    85, 85, 30, 60, 85, 60, 30, 30, 60, 30, 15, 30, 85, 30,
                                                    30, 15, 60, 30, 30, 30, 30, 60, 60, 60, 60, 60};
constexpr std::array<const char*, 5> kAbilityDelays{"BerserkerChargeDelay", "WarcryDelay", "HarpoonDelay",
                                                    "TreadLightlyDelay", "EyeOfTheWolfDelay"};

struct Geometry {
    float W, H, X0, Y0;
};

Geometry geometry(int w, int h) {
    const HudLayout l = hudLayout(w, h);
    return {l.width, l.height, std::floor((l.width - 320) / 2), l.height - 74};
}

bool inside(float x, float y, float left, float top, float width, float height) {
    return left <= x && x < left + width && top <= y && y < top + height;
}

float rowOffset(int k, bool allSets, int currentSet) {
    return allSets && k != currentSet ? static_cast<float>((4 - k) * 60) : 0.0f;
}

} // namespace

QuickBar::QuickBar(const qor::things::ThingDb& things, ThingArt& art) : things_(things), art_(art), images_(things) {}

HudPlayer hudPlayer(const qor::client::World& world, std::uint16_t myId, const BookView& view) {
    HudPlayer p;
    const auto record = world.players.find(myId);
    p.hasRecord = record != world.players.end();
    if (p.hasRecord) {
        p.playerClass = record->second.playerClass;
        p.poisoned = (record->second.status & 0x400) != 0;
        p.team = static_cast<int>(record->second.team);
    }
    p.warriorBar = (!p.hasRecord || p.playerClass == 0) && !view.casterWarrior;
    const qor::client::Drawable* me = world.find(myId);
    p.cannotCast = !me || me->animState == 1 || me->animState == 2 || me->animState == 51 ||
                   (me->enchantments & (1u << 29)) != 0 ||
                   (p.hasRecord && (record->second.dead || (record->second.status & 1) != 0));
    return p;
}

bool overQuickBar(int w, int h, float mx, float my) {
    const float s = hudScale(w, h);
    const Geometry g = geometry(w, h);
    return inside(mx / s, my / s, g.X0, g.H - 91, 320, 91);
}

SlotPosition spellSlotPosition(int w, int h, int set, int slot, bool allSets, int currentSet) {
    const Geometry g = geometry(w, h);
    const int j = std::clamp(slot, 0, 4);
    return {g.X0 + 69 + static_cast<float>(kT[static_cast<std::size_t>(j)]),
            g.H - 42 - rowOffset(set, allSets, currentSet)};
}

bool spellAllowed(const qor::client::World& world, std::uint32_t spellId) {
    const auto& mask = world.allowedSpells;
    if (std::all_of(mask.begin(), mask.end(), [](std::uint8_t b) { return b == 0; }))
        return true;
    if (spellId > 159)
        return false;
    return (mask[spellId / 8] >> (spellId % 8)) & 1;
}

int spellManaCost(const qor::things::ThingDb& things, std::uint32_t spellId) {
    if (spellId >= 75 && spellId <= 114)
        return kSummonCosts[spellId - 75];
    const auto* spell = things.spell(spellId);
    return spell ? spell->manaCost : 0;
}

int QuickBar::trapCost(std::uint32_t spellId) const {
    const char* name = spellId == 24   ? "EnergyBoltTrapCost"
                       : spellId == 43 ? "LightningTrapCost"
                       : spellId == 56 ? "ManaBombTrapCost"
                                       : nullptr;
    if (!name || !gameData)
        return spellManaCost(things_, spellId);
    const float v = qor::things::gameNumber(gameData, name, static_cast<std::uint32_t>(gameFlags), 0);
    return std::isfinite(v) && std::fabs(v) < 1e9f ? static_cast<int>(v) : 0;
}

std::optional<qor::things::ImageRef> iconImage(const qor::things::ThingDb& things, std::uint32_t value, bool isAbility,
                                               bool lit) {
    if (value == 0)
        return std::nullopt;
    if ((value & 0x10000) || isAbility) {
        const std::uint32_t id = (value & 0x10000) ? (value & 0xFFFF) : value;
        if (id < 1 || id > things.abilities.size())
            return std::nullopt;
        return things.abilities[id - 1].icons[lit ? 1 : 0];
    }
    const auto* spell = things.spell(value);
    if (!spell)
        return std::nullopt;
    return lit ? spell->iconEnabled : spell->icon;
}

int QuickBar::cooldownHeight(const qor::client::World& world, std::uint32_t a, bool flashing, int frame) const {
    if (a < 1 || a > 5 || !gameData || flashing)
        return 0;
    if (world.abilityReady[a] && !(world.activeAbilities & (1u << a)))
        return 0;
    const float dv = qor::things::gameNumber(gameData, kAbilityDelays[a - 1], static_cast<std::uint32_t>(gameFlags), 0);
    const int d = std::isfinite(dv) && std::fabs(dv) < 1e9f ? static_cast<int>(dv) : 0;
    if (d >= -29 && d <= 29)
        return 0;
    const std::uint32_t since = world.abilityUnavailableSince[a];
    if (since == 0)
        return 0;
    const long long e = static_cast<long long>(frame) - static_cast<long long>(since);
    long long height = e < 0 ? 34 : 34 - e / (d / 30);
    height = std::min<long long>(height, 34);
    return height > 0 ? static_cast<int>(height) : 0;
}

std::optional<HudHit> QuickBar::hitTest(const qor::client::World& world, std::uint16_t myId, const BookView& view,
                                        int w, int h, float mx, float my) const {
    const float s = hudScale(w, h);
    const Geometry g = geometry(w, h);
    const float x = mx / s, y = my / s;
    const HudPlayer p = hudPlayer(world, myId, view);
    const float W = g.W, H = g.H, X0 = g.X0;

    if (world.ctfState[0] && world.ctfState[1] >= 1) {
        const int n = world.ctfState[1];
        const float fx = n <= 4 ? W - 131 : W - 171;
        const float fy = n <= 4 ? H - 40.0f * static_cast<float>(n) : (n <= 8 ? H - 156 : H - 312);
        for (int j = 0; j < std::min(n, 16); ++j) {
            const auto& o = kFlagGrid[static_cast<std::size_t>(j)];
            if (inside(x, y, fx + static_cast<float>(o[0]), fy + static_cast<float>(o[1]), 32, 32))
                return HudHit{13, j, 0};
        }
    }
    if (!p.warriorBar) {
        if (view.trapAvailable) {
            if (inside(x, y, X0 + 260, H - 55 + view.trapOffset, 12, 12))
                return HudHit{8, 0, 0};
            if (inside(x, y, X0 + 269, H - 41 + view.trapOffset, 32, 32))
                return HudHit{9, 0, 0};
        }
        if (view.trayOpen) {
            for (int i = 0; i < 3; ++i)
                if (inside(x, y, X0 + 143 + static_cast<float>(kT[static_cast<std::size_t>(i)]), H - 91, 34, 34))
                    return HudHit{5, i, 0};
            if (inside(x, y, X0 + 127, H - 94, 10, 14))
                return HudHit{6, 0, 0};
            if (inside(x, y, X0 + 127, H - 74, 10, 14))
                return HudHit{7, 0, 0};
            if (inside(x, y, X0 + 112, H - 106, 199, 59))
                return HudHit{14, 0, 0};
        }
    }
    if (view.spellBar) {
        const int current = view.spellBar->currentSet;
        const bool all = view.allSets == 1;
        for (int k = 0; k < 5; ++k) {
            if (!all && k != current)
                continue;
            const float r = rowOffset(k, all, current);
            for (int j = 0; j < 5; ++j) {
                const float t = static_cast<float>(kT[static_cast<std::size_t>(j)]);
                if (inside(x, y, X0 + 69 + t, H - 42 - r, 34, 34))
                    return HudHit{0, j, k};
                if (!p.warriorBar && inside(x, y, X0 + 81 + t, H - 52 - r, 10, 10))
                    return HudHit{1, j, k};
            }
            if (k != current && inside(x, y, X0 + 59, H - 57 - r, 199, 59))
                return HudHit{14, 0, 0};
        }
    }
    if (inside(x, y, X0 - 1, H - 39, 29, 30))
        return HudHit{12, 0, 0};
    if (!p.warriorBar) {
        if (inside(x, y, X0 + 29, H - 48, 15, 19))
            return HudHit{2, 0, 0};
        if (inside(x, y, X0 + 29, H - 19, 15, 19))
            return HudHit{3, 0, 0};
        if (inside(x, y, X0 + 47, H - 32, 13, 17))
            return HudHit{4, 0, 0};
    }
    if (inside(x, y, W - 57, H - 167, 25, 125))
        return HudHit{10, 0, 0};
    if (!p.warriorBar && inside(x, y, W - 31, H - 167, 25, 125))
        return HudHit{10, 0, 0};
    if (inside(x, y, W - 57, H - 35, 28, 30))
        return HudHit{11, 0, 0};
    if (!p.warriorBar && inside(x, y, W - 29, H - 35, 28, 30))
        return HudHit{11, 1, 0};
    if (inside(x, y, W - 85, H - 35, 28, 30))
        return HudHit{11, 2, 0};
    if (inside(x, y, X0, g.Y0, 320, 74) || inside(x, y, W - 91, H - 201, 91, 201))
        return HudHit{14, 0, 0};
    return std::nullopt;
}

std::optional<std::pair<int, int>> QuickBar::slotAt(const BookView& view, int w, int h, float mx, float my) const {
    if (!view.spellBar)
        return std::nullopt;
    const float s = hudScale(w, h);
    const Geometry g = geometry(w, h);
    const float x = mx / s, y = my / s;
    const int current = view.spellBar->currentSet;
    const bool all = view.allSets == 1;
    for (int k = 0; k < 5; ++k) {
        if (!all && k != current)
            continue;
        const float r = rowOffset(k, all, current);
        for (int j = 0; j < 5; ++j)
            if (inside(x, y, g.X0 + 69 + static_cast<float>(kT[static_cast<std::size_t>(j)]), g.H - 42 - r, 34, 34))
                return std::pair{k, j};
    }
    return std::nullopt;
}

std::optional<int> QuickBar::trapSlotAt(const BookView& view, int w, int h, float mx, float my) const {
    if (!view.trayOpen)
        return std::nullopt;
    const float s = hudScale(w, h);
    const Geometry g = geometry(w, h);
    for (int i = 0; i < 3; ++i)
        if (inside(mx / s, my / s, g.X0 + 143 + static_cast<float>(kT[static_cast<std::size_t>(i)]), g.H - 91, 34, 34))
            return i;
    return std::nullopt;
}

} // namespace qorsdl
