#include "qorsdl/src/spells/spell_bars.h"
#include "qorsdl/src/spells/new_character_bars.h"

#include "qor/player/player_file.h"
#include "qor/things/spells.h"

#include <fmt/format.h>

#include <algorithm>
#include <exception>

namespace qorsdl {

namespace {

using qor::player::SpellSets;

constexpr std::uint32_t kSpellBlink = 4;
constexpr std::uint32_t kSpellGlyph = 34;
// A spell the trap may not hold.
constexpr std::uint32_t kNoTrapFlag = 1u << 22;
// Spells cast on the caster when dropped from the book.
constexpr std::uint32_t kOnSelfFlags = 0x200u | 0x400u;
// Aimed even when the slot says "on me".
constexpr std::uint32_t kAlwaysAimedFlag = 0x2000u;

SpellSets::Slot& slotAt(SpellSets& bars, int set, int slot) {
    return bars.sets[static_cast<std::size_t>(set)][static_cast<std::size_t>(slot)];
}

int currentSet(const SpellSets& bars) {
    return bars.currentSet < 5 ? bars.currentSet : 0;
}
int currentTrap(const SpellSets& bars) {
    return bars.currentTrapSet < 3 ? bars.currentTrapSet : 0;
}

void removeNumber(SpellSets& bars, std::int32_t number) {
    if (number == 0)
        return;
    for (auto& set : bars.sets)
        for (auto& slot : set)
            if (slot.id == number)
                slot.id = 0; // the target flag stays with the slot
}

} // namespace

void SpellActions::play(std::string_view name) const {
    if (sound)
        sound(name);
}

void SpellActions::say(std::string_view key) const {
    if (message)
        message(text ? text(key) : std::string(key));
}

void SpellBarState::clearSession() {
    targetInverted = false;
    lastInvokedSlot = -1;
    pressedButton = -1;
    pressedAt = 0;
    trapEditorOpen = false;
    trapBarShown = false;
    trapBarOffset = 0;
    trapBarDirection = 0;
    trapBarSteppedAt = 0;
    trapButtonAt = 0;
    lastCastOnSelf = false;
    awardsAwaitingSlot.clear();
}

int SpellBarState::litButton(std::uint64_t now) const {
    return pressedButton >= 0 && now >= pressedAt && now - pressedAt < 100 ? pressedButton : -1;
}

bool SpellBarState::trapButtonLit(std::uint64_t now) const {
    return trapButtonAt != 0 && now >= trapButtonAt && now - trapButtonAt < 150;
}

bool selectSpellSet(SpellSets& bars, SpellBarState& state, const SpellFacts& facts, const SpellActions& actions,
                    int set) {
    if (set < 0 || set > 4 || state.expanded || state.targetInverted || facts.abilitiesOnly())
        return false;
    bars.currentSet = static_cast<std::uint8_t>(set);
    actions.play("ChangeSpellbar");
    return true;
}

bool stepSpellSet(SpellSets& bars, SpellBarState& state, const SpellFacts& facts, const SpellActions& actions,
                  int delta) {
    if (state.expanded)
        return false;
    state.lastInvokedSlot = -1;
    const int next = ((delta + currentSet(bars)) % 5 + 5) % 5;
    if (state.targetInverted || facts.abilitiesOnly())
        return false;
    bars.currentSet = static_cast<std::uint8_t>(next);
    actions.play("ChangeSpellbar");
    return true;
}

void setSpellBarExpanded(SpellSets& bars, SpellBarState& state, const SpellFacts& facts, const SpellActions& actions,
                         bool open) {
    if (open == state.expanded)
        return;
    if (open) {
        if (facts.abilitiesOnly())
            return;
        if (state.trapEditorOpen) {
            state.trapEditorOpen = false;
            actions.play("TrapEditorClose");
        }
        state.setBeforeExpand = static_cast<std::uint8_t>(currentSet(bars));
        bars.currentSet = 4;
        state.expanded = true;
        actions.play("ExpandSpellbar");
    } else {
        bars.currentSet = state.setBeforeExpand < 5 ? state.setBeforeExpand : 0;
        state.expanded = false;
        actions.play("CollapseSpellbar");
    }
}

void invokeSlot(const SpellSets& bars, SpellBarState& state, const SpellFacts& facts, const SpellActions& actions,
                int slot) {
    if (slot < 0 || slot > 4)
        return;
    const SpellSets::Slot& entry =
        bars.sets[static_cast<std::size_t>(currentSet(bars))][static_cast<std::size_t>(slot)];
    const auto number = static_cast<std::uint32_t>(entry.id);
    if (facts.abilitiesOnly() || (number & kMixedAbilityBit) != 0) {
        const std::uint32_t ability = number & 0xFFFFu;
        if (ability >= 1 && ability <= kLastAbility && actions.tryAbility)
            actions.tryAbility(static_cast<std::uint8_t>(ability));
    } else if (entry.id >= 1 && entry.id <= kLastSpell) {
        if (actions.trySpell)
            actions.trySpell({number}, entry.flag ? 1 : 0);
        if (actions.predictCast)
            actions.predictCast(number);
    }
    state.lastInvokedSlot = slot;
    state.lastInvokedAt = facts.frameClock;
}

void castSpell(SpellBarState& state, const SpellFacts& facts, const SpellActions& actions, std::uint32_t spell,
               bool onSelf) {
    if (spell < 1 || spell > kLastSpell)
        return;
    actions.play("ButtonPress");
    if (onSelf && (qor::player::spellFlags(facts.things, static_cast<std::int32_t>(spell)) & kAlwaysAimedFlag) == 0) {
        if (actions.trySpell)
            actions.trySpell({spell}, 1);
        state.lastCastOnSelf = true;
        if (actions.predictCast)
            actions.predictCast(spell);
        return;
    }
    state.aim = {true, spell, false, false};
}

void useAbility(SpellBarState& state, const SpellActions& actions, std::uint32_t ability) {
    if (ability == 0)
        return;
    actions.play("ButtonPress");
    if (ability == 2 || ability == 4 || ability == 5) {
        if (actions.tryAbility)
            actions.tryAbility(static_cast<std::uint8_t>(ability));
        return;
    }
    state.aim = {true, ability, true, false};
}

bool trapBarAvailable(const SpellFacts& facts) {
    if (facts.abilitiesOnly())
        return false;
    if (facts.knowsGlyph)
        return true;
    return (facts.gameFlags & 0x3000u) == 0x2000u && !facts.trapsOff;
}

void castTrap(const SpellSets& bars, const SpellBarState& state, const SpellFacts& facts, const SpellActions& actions) {
    if (facts.abilitiesOnly())
        return;
    std::vector<std::uint32_t> spells;
    for (const SpellSets::Slot& entry : bars.trapSets[static_cast<std::size_t>(currentTrap(bars))])
        if (entry.id >= 1 && entry.id <= kLastSpell)
            spells.push_back(static_cast<std::uint32_t>(entry.id));
    if (spells.empty()) {
        if (facts.knowsGlyph || ((facts.gameFlags & 0x3000u) == 0x2000u && !facts.trapsOff)) {
            actions.say("TrapError");
            actions.play("NoCanDo");
        }
        return;
    }
    spells.push_back(kSpellGlyph);
    if (actions.trySpell)
        actions.trySpell(spells, state.lastCastOnSelf ? 1 : 0);
}

bool dropOnTrap(SpellSets& bars, const SpellFacts& facts, const SpellActions& actions, int entry, std::int32_t spell) {
    if (entry < 0 || entry > 2)
        return false;
    const bool allowed = spell >= 1 && spell <= kLastSpell &&
                         !(static_cast<std::uint32_t>(spell) == kSpellBlink && facts.questGame()) &&
                         (qor::player::spellFlags(facts.things, spell) & kNoTrapFlag) == 0;
    if (!allowed) {
        actions.say("RestrictedTrapSpell");
        actions.play("NoCanDo");
        return false;
    }
    auto& trap = bars.trapSets[static_cast<std::size_t>(currentTrap(bars))];
    if (std::any_of(trap.begin(), trap.end(), [&](const SpellSets::Slot& s) { return s.id == spell; })) {
        actions.say("OneSpellPerTrap");
        actions.play("NoCanDo");
        return false;
    }
    trap[static_cast<std::size_t>(entry)].id = spell;
    actions.play("SpellDrop");
    return true;
}

std::optional<SpellSets::Slot> dropOnSlot(SpellSets& bars, const SpellFacts& facts, const SpellActions& actions,
                                          int set, int slot, const SpellSets::Slot& entry, bool fromBook) {
    if (set < 0 || set > 4 || slot < 0 || slot > 4)
        return std::nullopt;
    SpellSets::Slot& target = slotAt(bars, set, slot);
    const SpellSets::Slot old = target;
    if (fromBook) {
        target.id = entry.id;
        target.flag = (qor::player::spellFlags(facts.things, entry.id) & kOnSelfFlags) != 0 && !facts.abilitiesOnly();
    } else {
        target = entry;
    }
    actions.play("SpellDrop");
    return old;
}

void removeLost(SpellSets& bars, const SpellFacts& facts, int kind, int number) {
    switch (kind) {
        case 3: {
            if (number < 1 || number > kLastSpell)
                return;
            removeNumber(bars, number);
            // A group spell takes its dependants with it.
            static constexpr std::pair<std::uint32_t, std::uint32_t> kGroups[]{
                {0x1000u, 0x2000u}, {0x4000u, 0x8000u}, {0x10000u, 0x20000u}};
            const std::uint32_t flags = qor::player::spellFlags(facts.things, number);
            for (const auto& [group, dependant] : kGroups)
                if (flags & group)
                    for (int spell = 1; spell <= kLastSpell; ++spell)
                        if (qor::player::spellFlags(facts.things, spell) & dependant)
                            removeNumber(bars, spell);
            return;
        }
        case 4: {
            if (number < 1 || number > kGuideEntries)
                return;
            removeNumber(bars, number + 74);
            for (const std::uint32_t related : qor::things::guideCompanions(static_cast<std::uint32_t>(number)))
                if (related >= 1 && related <= kGuideEntries)
                    removeNumber(bars, static_cast<std::int32_t>(related) + 74);
            return;
        }
        case 5:
            if (number < 1 || number > kLastAbility)
                return;
            removeNumber(bars, facts.mixedBar ? static_cast<std::int32_t>(kMixedAbilityBit) | number : number);
            return;
        default:
            return;
    }
}

int keepToBook(SpellSets& bars, const SpellFacts& facts, const std::function<bool(std::int32_t)>& holdsSpell,
               const std::function<bool(std::int32_t)>& holdsAbility) {
    const auto held = [&](std::int32_t id) {
        const auto number = static_cast<std::uint32_t>(id);
        if (facts.abilitiesOnly() || (facts.mixedBar && (number & kMixedAbilityBit) != 0)) {
            const auto ability = static_cast<std::int32_t>(number & 0xFFFFu);
            return ability >= 1 && ability <= kLastAbility && holdsAbility && holdsAbility(ability);
        }
        return id >= 1 && id <= kLastSpell && holdsSpell && holdsSpell(id);
    };
    int emptied = 0;
    const auto keep = [&](SpellSets::Slot& slot) {
        if (slot.id != 0 && !held(slot.id)) {
            slot.id = 0; // the target flag stays with the slot
            ++emptied;
        }
    };
    for (auto& set : bars.sets)
        for (auto& slot : set)
            keep(slot);
    for (auto& trap : bars.trapSets)
        for (auto& slot : trap)
            keep(slot);
    return emptied;
}

std::optional<AwardTarget> awardTarget(SpellSets& bars, SpellBarState& state, const SpellFacts& facts,
                                       const SpellActions& actions, std::uint32_t number, bool ability,
                                       bool overwriteLast) {
    const auto value = static_cast<std::int32_t>(number);
    if (number == 0)
        return std::nullopt;
    for (const auto& set : bars.sets)
        for (const auto& slot : set)
            if (slot.id == value)
                return std::nullopt;
    if (!ability && (qor::player::spellFlags(facts.things, value) & (0x1000u | 0x4000u | 0x10000u)) != 0)
        return std::nullopt;
    setSpellBarExpanded(bars, state, facts, actions, false);
    const int current = currentSet(bars);
    const auto emptyIn = [&](int set) -> std::optional<int> {
        for (int slot = 0; slot < 5; ++slot)
            if (slotAt(bars, set, slot).id == 0)
                return slot;
        return std::nullopt;
    };
    for (int k = 0; k < (ability ? 1 : 5); ++k) {
        const int set = (current + k) % 5;
        if (const auto slot = emptyIn(set)) {
            bars.currentSet = static_cast<std::uint8_t>(set);
            return AwardTarget{set, *slot, current};
        }
    }
    if (overwriteLast)
        return AwardTarget{current, 4, current};
    return std::nullopt;
}

void placeAwardsAwaitingSlot(SpellSets& bars, SpellBarState& state, const SpellFacts& facts,
                             const SpellActions& actions, const std::function<bool(std::int32_t)>& holdsSpell,
                             const std::function<bool(std::int32_t)>& holdsAbility) {
    const auto awaiting = std::move(state.awardsAwaitingSlot);
    state.awardsAwaitingSlot.clear();
    for (const auto& [number, ability] : awaiting) {
        const auto id = static_cast<std::int32_t>(number);
        if (!(ability ? holdsAbility && holdsAbility(id) : holdsSpell && holdsSpell(id)))
            continue;
        if (const auto target = awardTarget(bars, state, facts, actions, number, ability, false))
            landAwardSlot(bars, state, facts, actions, number, ability, *target);
    }
}

void landAwardSlot(SpellSets& bars, SpellBarState& state, const SpellFacts& facts, const SpellActions& actions,
                   std::uint32_t number, bool ability, const AwardTarget& target) {
    if (target.set < 0 || target.set > 4 || target.slot < 0 || target.slot > 4)
        return;
    SpellSets::Slot& slot = slotAt(bars, target.set, target.slot);
    slot.id = static_cast<std::int32_t>(number);
    if (!ability)
        slot.flag = (qor::player::spellFlags(facts.things, slot.id) & kOnSelfFlags) != 0;
    actions.play("SpellDrop");
    if (target.setAfter != currentSet(bars))
        selectSpellSet(bars, state, facts, actions, target.setAfter);
}

void stepTrapBar(SpellBarState& state, const SpellFacts& facts) {
    if (state.trapBarDirection != 0) {
        // One step per whole clock unit since the last; after a long stall
        // the animation still ends once it has settled.
        while (state.trapBarDirection != 0 &&
               static_cast<std::int32_t>(facts.frameClock - state.trapBarSteppedAt) > 0) {
            ++state.trapBarSteppedAt;
            state.trapBarOffset += state.trapBarDirection;
            if (state.trapBarDirection > 0 && state.trapBarOffset > kTrapBarRise) {
                state.trapBarShown = true;
                state.trapBarDirection = -1;
            } else if (state.trapBarDirection < 0 && state.trapBarOffset <= 0) {
                state.trapBarOffset = 0;
                state.trapBarDirection = 0;
            }
        }
        return;
    }
    const bool available = trapBarAvailable(facts);
    if (state.trapBarShown && !available) {
        state.trapBarShown = false;
        state.trapEditorOpen = false;
    } else if (!state.trapBarShown && available) {
        state.trapBarShown = true;
    }
}

namespace {

// A mixed-bar warrior's abilities keep the ability bit beside spells.
void markMixedAbilities(SpellSets& bars, const SpellFacts& facts) {
    if (facts.mixedBar && facts.playerClass == 0)
        for (auto& set : bars.sets)
            for (auto& slot : set)
                if (slot.id != 0)
                    slot.id = static_cast<std::int32_t>(static_cast<std::uint32_t>(slot.id) | kMixedAbilityBit);
}

} // namespace

SpellSets loadSpellBarsFrom(const std::filesystem::path& file, const SpellFacts& facts, std::mt19937& rng,
                            const std::function<void(const std::string&)>& log, const qor::StockKeys& keys) {
    std::optional<SpellSets> bars;
    if (!file.empty()) {
        try {
            const qor::player::PlayerFile plr = qor::player::loadPlayerFile(file, keys);
            if (const auto* section = plr.find(qor::player::guiSection)) {
                const qor::player::Gui gui = qor::player::readGui(section->data.data(), section->data.size());
                if (gui.characterClass == facts.playerClass) {
                    bars = qor::player::spellSetsFromGui(gui);
                    if (log)
                        log(fmt::format("spell bars: from {}", file.string()));
                }
            }
        } catch (const std::exception& e) {
            if (log)
                log(fmt::format("spell bars: reading {}: {}", file.string(), e.what()));
        }
    }
    if (!bars) {
        const int n = qor::player::defaultSpellSetVariants(facts.playerClass);
        const int variant = n >= 1 ? std::uniform_int_distribution<int>(0, n - 1)(rng) : 0;
        bars = qor::player::defaultSpellSets(facts.playerClass, variant, facts.things);
    }
    if (bars->currentSet > 4)
        bars->currentSet = 0;
    if (bars->currentTrapSet > 2)
        bars->currentTrapSet = 0;
    markMixedAbilities(*bars, facts);
    return *bars;
}

SpellSets newCharacterSpellBars() {
    return SpellSets{};
}

bool saveSpellBarsTo(const std::filesystem::path& file, const SpellSets& bars, std::uint8_t profileClass,
                     const std::function<void(const std::string&)>& log, const qor::StockKeys& keys) {
    try {
        qor::player::PlayerFile plr = qor::player::loadPlayerFile(file, keys);
        std::vector<std::uint8_t> bytes = qor::player::writeGuiSection(qor::player::makeGui(bars, profileClass));
        if (auto* section = plr.find(qor::player::guiSection)) {
            const qor::player::Gui old = qor::player::readGui(section->data.data(), section->data.size());
            if (old.characterClass != profileClass) {
                if (log)
                    log(fmt::format("spell bars: {} is another class's; not saved", file.string()));
                return false;
            }
            section->data = std::move(bytes);
        } else {
            plr.sections.push_back({qor::player::guiSection, std::move(bytes)});
        }
        qor::player::writePlayerFile(file, plr, keys);
        if (log)
            log(fmt::format("spell bars: saved to {}", file.string()));
        return true;
    } catch (const std::exception& e) {
        if (log)
            log(fmt::format("spell bars: saving {}: {}", file.string(), e.what()));
        return false;
    }
}

} // namespace qorsdl
