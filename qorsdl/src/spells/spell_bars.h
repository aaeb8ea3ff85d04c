#pragma once

// The spell bars' rules: choosing, stepping, expanding and invoking a set,
// casting with an aim, laying the current trap, dropping a spell onto a slot
// or a trap entry, emptying lost spells, the trap bar's rise, and the bars'
// place in the character file. The rules act only through SpellActions, so
// the application binds the client, the sounds and the messages.

#include "qor/crypto/key_table.h"
#include "qor/player/spell_sets.h"
#include "qor/things/things_fwd.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qorsdl {

inline constexpr std::uint32_t kMixedAbilityBit = 0x10000u;
inline constexpr int kLastSpell = 136;
inline constexpr int kLastAbility = 5;
inline constexpr int kGuideEntries = 40;
// The trap bar's rise, in layout units, before it settles back.
inline constexpr int kTrapBarRise = 74;

// What the rules read of the player and the game for one operation.
struct SpellFacts {
    int playerClass = 1;     // 0 warrior, 1 wizard, 2 conjurer
    bool mixedBar = false;   // a mode gives warriors spells beside abilities
    bool knowsGlyph = false; // the client's spell table holds Glyph
    std::uint32_t gameFlags = 0;
    bool trapsOff = false; // the mode's trap switch
    const qor::things::ThingDb* things = nullptr;
    std::uint32_t frameClock = 0; // the game-frame clock, whole units

    bool abilitiesOnly() const { return playerClass == 0 && !mixedBar; }
    bool questGame() const { return (gameFlags & 0x1000u) != 0; }
};

// How the rules reach the world. Every member may be empty.
struct SpellActions {
    std::function<void(const std::vector<std::uint32_t>& spells, std::uint8_t target)> trySpell;
    std::function<void(std::uint8_t ability)> tryAbility;
    std::function<void(std::string_view sound)> sound;
    // A system message, already in the player's language.
    std::function<void(const std::string& text)> message;
    // The text of "guispell.c:<key>", else of the bare key, else the key.
    std::function<std::string(std::string_view key)> text;
    std::function<void(std::uint32_t spell)> predictCast;

    void play(std::string_view name) const;
    void say(std::string_view key) const;
};

// The bars' transient state beside the record the character file keeps.
struct SpellBarState {
    bool expanded = false;
    std::uint8_t setBeforeExpand = 0;
    bool targetInverted = false;
    int lastInvokedSlot = -1;
    std::uint32_t lastInvokedAt = 0;
    int pressedButton = -1;
    std::uint64_t pressedAt = 0;
    bool trapEditorOpen = false;
    bool trapBarShown = false;
    int trapBarOffset = 0;
    int trapBarDirection = 0; // +1 rising, -1 settling, 0 still
    std::uint32_t trapBarSteppedAt = 0;
    std::uint64_t trapButtonAt = 0;
    bool lastCastOnSelf = false;
    struct Aim {
        bool on = false;
        std::uint32_t number = 0;
        bool ability = false;
        bool trap = false;
    } aim;
    struct Drag {
        bool on = false;
        int set = 0; // -1 for a trap entry
        int slot = 0;
        qor::player::SpellSets::Slot entry;
    } drag;
    int classAtLoad = -1;
    bool mixedAtLoad = false;
    // The bars loaded have been kept to the book since play began (see
    // keepToBook); when play began for them (ms, 0 not yet).
    bool keptToBook = false;
    std::uint64_t inPlaySince = 0;
    // Awards told before the bars were kept to the book that found no slot
    // (a class's default bars may be full of what the book does not hold):
    // each (number, ability) goes into a slot the keeping frees.
    std::vector<std::pair<std::uint32_t, bool>> awardsAwaitingSlot;

    // What a new live session starts from.
    void clearSession();
    // The HUD button pressed less than 100 ms before `now` (ms), else -1;
    // whether the trap button was pressed less than 150 ms before it.
    int litButton(std::uint64_t now) const;
    bool trapButtonLit(std::uint64_t now) const;
};

bool selectSpellSet(qor::player::SpellSets& bars, SpellBarState& state, const SpellFacts& facts,
                    const SpellActions& actions, int set);
bool stepSpellSet(qor::player::SpellSets& bars, SpellBarState& state, const SpellFacts& facts,
                  const SpellActions& actions, int delta);
void setSpellBarExpanded(qor::player::SpellSets& bars, SpellBarState& state, const SpellFacts& facts,
                         const SpellActions& actions, bool open);
// A key's cast of a slot of the current set; never aims.
void invokeSlot(const qor::player::SpellSets& bars, SpellBarState& state, const SpellFacts& facts,
                const SpellActions& actions, int slot);
// The mouse's casts: at once on self, else into aim mode.
void castSpell(SpellBarState& state, const SpellFacts& facts, const SpellActions& actions, std::uint32_t spell,
               bool onSelf);
void useAbility(SpellBarState& state, const SpellActions& actions, std::uint32_t ability);
bool trapBarAvailable(const SpellFacts& facts);
void castTrap(const qor::player::SpellSets& bars, const SpellBarState& state, const SpellFacts& facts,
              const SpellActions& actions);

// A spell dropped on entry 0-2 of the current trap: placed only when the
// trap may take it (refusals say why and play "NoCanDo").
bool dropOnTrap(qor::player::SpellSets& bars, const SpellFacts& facts, const SpellActions& actions, int entry,
                std::int32_t spell);
// A spell from the book, or a dragged slot, dropped on a bar slot; the old
// content. std::nullopt for a set or slot out of range.
std::optional<qor::player::SpellSets::Slot> dropOnSlot(qor::player::SpellSets& bars, const SpellFacts& facts,
                                                       const SpellActions& actions, int set, int slot,
                                                       const qor::player::SpellSets::Slot& entry, bool fromBook);

// Empties the slots of what the player lost: kind 3 a spell (and for a group
// spell its dependants), 4 a guide creature (its summoning spells), 5 an
// ability. Other kinds and numbers out of range change nothing.
void removeLost(qor::player::SpellSets& bars, const SpellFacts& facts, int kind, int number);

// Empties every slot, traps too, whose spell or ability the player does not
// hold as his book holds them: `holdsSpell` answers for a spell's number,
// `holdsAbility` for an ability's (1-5). A warrior's slots name abilities
// (a mixed bar's with the ability bit), a caster's spells. How many slots
// were emptied.
int keepToBook(qor::player::SpellSets& bars, const SpellFacts& facts,
               const std::function<bool(std::int32_t spell)>& holdsSpell,
               const std::function<bool(std::int32_t ability)>& holdsAbility);

// Where an award goes: an entry already on the bars (or a group spell) goes
// nowhere; the bar collapses; an ability takes the first empty slot of the
// current set, a spell the first empty slot from the current set on (that
// set is shown meanwhile). Without an empty slot, slot 4 of the current set
// when overwriteLast, else nowhere.
struct AwardTarget {
    int set = 0, slot = 0;
    int setAfter = 0; // the set to show once the entry is in
    bool operator==(const AwardTarget&) const = default;
};
std::optional<AwardTarget> awardTarget(qor::player::SpellSets& bars, SpellBarState& state, const SpellFacts& facts,
                                       const SpellActions& actions, std::uint32_t number, bool ability,
                                       bool overwriteLast);
// Puts the award into its slot ("SpellDrop") and shows the set after.
void landAwardSlot(qor::player::SpellSets& bars, SpellBarState& state, const SpellFacts& facts,
                   const SpellActions& actions, std::uint32_t number, bool ability, const AwardTarget& target);
// Once the bars are kept to the book: each award awaiting a slot that the
// book holds goes into the first free one, as it would have on arrival.
void placeAwardsAwaitingSlot(qor::player::SpellSets& bars, SpellBarState& state, const SpellFacts& facts,
                             const SpellActions& actions, const std::function<bool(std::int32_t spell)>& holdsSpell,
                             const std::function<bool(std::int32_t ability)>& holdsAbility);

// Once a frame: the trap bar's rise and settle, then its presence.
void stepTrapBar(SpellBarState& state, const SpellFacts& facts);

// The bars of a class read from a character file: the character's own when
// its GUI section is of the same class, else the class defaults (variant
// from rng). The log gets "spell bars: from <path>" or the reading error.
// Mixed-bar warriors' numbers get the ability bit.
qor::player::SpellSets loadSpellBarsFrom(const std::filesystem::path& file, const SpellFacts& facts, std::mt19937& rng,
                                         const std::function<void(const std::string&)>& log,
                                         const qor::StockKeys& keys = {});
// Writes the bars back into the file's GUI section, unless it is another
// class's. True when written; the log gets what happened.
bool saveSpellBarsTo(const std::filesystem::path& file, const qor::player::SpellSets& bars, std::uint8_t profileClass,
                     const std::function<void(const std::string&)>& log, const qor::StockKeys& keys = {});

} // namespace qorsdl
