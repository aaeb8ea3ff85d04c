#include "qorsdl/src/spells/spell_bars.h"
#include "qorsdl/src/spells/new_character_bars.h"

#include "qor/core/files.h"
#include "qor/player/player_file.h"
#include "qor/things/spells.h"
#include "testdata/player_file_builder.h"
#include "testdata/temp_folder.h"
#include "testdata/thing_db_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace qorsdl {
namespace {

using qor::player::SpellSets;

std::uint32_t id(std::string_view name) {
    return qor::things::spellId(name).value();
}

// What the rules did, in order.
struct Recorder {
    std::vector<std::vector<std::uint32_t>> spells;
    std::vector<std::uint8_t> targets;
    std::vector<int> abilities;
    std::vector<std::string> sounds, messages;
    std::vector<std::uint32_t> predicted;

    SpellActions actions() {
        SpellActions a;
        a.trySpell = [this](const std::vector<std::uint32_t>& s, std::uint8_t t) {
            spells.push_back(s);
            targets.push_back(t);
        };
        a.tryAbility = [this](std::uint8_t n) { abilities.push_back(n); };
        a.sound = [this](std::string_view s) { sounds.emplace_back(s); };
        a.message = [this](const std::string& m) { messages.push_back(m); };
        a.text = [](std::string_view key) { return "text of " + std::string(key); };
        a.predictCast = [this](std::uint32_t s) { predicted.push_back(s); };
        return a;
    }
};

class Bars : public ::testing::Test {
protected:
    Bars() {
        qor::testdata::ThingDbBuilder b;
        b.addSpell(id("SPELL_FIREBALL"));
        b.addSpell(id("SPELL_LIGHTNING")).flags = 0x1000; // a group spell
        b.addSpell(id("SPELL_BLINK"));
        b.addSpell(id("SPELL_HASTE")).flags = 0x2000 | 0x400; // its dependant, cast on self
        b.addSpell(id("SPELL_SHIELD")).flags = 1u << 22;      // never in a trap
        db = b.parsed();
        facts.things = &db;
    }
    qor::things::ThingDb db;
    SpellSets bars;
    SpellBarState state;
    SpellFacts facts;
    Recorder rec;
};

// A pressed HUD button shows lit for 100 ms, the trap button for 150 ms.
TEST(BarButtonLights, LitForTheirTimeAfterThePress) {
    SpellBarState state;
    EXPECT_EQ(state.litButton(5000), -1);
    EXPECT_FALSE(state.trapButtonLit(5000));
    state.pressedButton = 2;
    state.pressedAt = 5000;
    state.trapButtonAt = 5000;
    struct Case {
        std::uint64_t now;
        int lit;
        bool trap;
    };
    for (const Case& c : {Case{5000, 2, true}, Case{5099, 2, true}, Case{5100, -1, true}, Case{5149, -1, true},
                          Case{5150, -1, false}, Case{4999, -1, false}}) {
        EXPECT_EQ(state.litButton(c.now), c.lit) << c.now;
        EXPECT_EQ(state.trapButtonLit(c.now), c.trap) << c.now;
    }
}

TEST_F(Bars, SetChoiceAndStepping) {
    const SpellActions a = rec.actions();
    struct Case {
        int from, delta, to;
    };
    for (const Case c : {Case{4, 1, 0}, Case{0, -1, 4}, Case{2, 1, 3}, Case{1, -6, 0}}) {
        bars.currentSet = static_cast<std::uint8_t>(c.from);
        state.lastInvokedSlot = 3;
        EXPECT_TRUE(stepSpellSet(bars, state, facts, a, c.delta));
        EXPECT_EQ(bars.currentSet, c.to) << c.from << " " << c.delta;
        EXPECT_EQ(state.lastInvokedSlot, -1);
    }
    EXPECT_FALSE(selectSpellSet(bars, state, facts, a, 5));
    EXPECT_TRUE(selectSpellSet(bars, state, facts, a, 3));
    state.targetInverted = true;
    EXPECT_FALSE(selectSpellSet(bars, state, facts, a, 1));
    EXPECT_FALSE(stepSpellSet(bars, state, facts, a, 1));
    EXPECT_EQ(bars.currentSet, 3);
    EXPECT_EQ(rec.sounds, std::vector<std::string>(5, "ChangeSpellbar"));

    // An abilities-only warrior keeps set 0 and cannot expand.
    state.targetInverted = false;
    facts.playerClass = 0;
    bars.currentSet = 0;
    EXPECT_FALSE(selectSpellSet(bars, state, facts, a, 2));
    EXPECT_FALSE(stepSpellSet(bars, state, facts, a, 1));
    setSpellBarExpanded(bars, state, facts, a, true);
    EXPECT_FALSE(state.expanded);
    EXPECT_EQ(bars.currentSet, 0);
}

TEST_F(Bars, ExpandingRemembersTheSet) {
    const SpellActions a = rec.actions();
    bars.currentSet = 2;
    state.trapEditorOpen = true;
    setSpellBarExpanded(bars, state, facts, a, true);
    EXPECT_TRUE(state.expanded);
    EXPECT_FALSE(state.trapEditorOpen);
    EXPECT_EQ(bars.currentSet, 4);
    EXPECT_FALSE(selectSpellSet(bars, state, facts, a, 1));
    EXPECT_FALSE(stepSpellSet(bars, state, facts, a, 1));
    setSpellBarExpanded(bars, state, facts, a, true); // already open: nothing
    setSpellBarExpanded(bars, state, facts, a, false);
    EXPECT_EQ(bars.currentSet, 2);
    EXPECT_EQ(rec.sounds, (std::vector<std::string>{"TrapEditorClose", "ExpandSpellbar", "CollapseSpellbar"}));
}

TEST_F(Bars, InvokingSlots) {
    const SpellActions a = rec.actions();
    bars.currentSet = 1;
    bars.sets[1][0] = {static_cast<std::int32_t>(id("SPELL_FIREBALL")), true};
    bars.sets[1][1] = {static_cast<std::int32_t>(kMixedAbilityBit | 3), false};
    bars.sets[1][2] = {200, false}; // no such spell: nothing is sent
    facts.frameClock = 77;
    for (int slot : {0, 1, 2, 3, 5})
        invokeSlot(bars, state, facts, a, slot);
    ASSERT_EQ(rec.spells.size(), 1u);
    EXPECT_EQ(rec.spells[0], std::vector<std::uint32_t>{id("SPELL_FIREBALL")});
    EXPECT_EQ(rec.targets[0], 1);
    EXPECT_EQ(rec.predicted, std::vector<std::uint32_t>{id("SPELL_FIREBALL")});
    EXPECT_EQ(rec.abilities, std::vector<int>{3});
    EXPECT_EQ(state.lastInvokedSlot, 3); // slot 5 is ignored
    EXPECT_EQ(state.lastInvokedAt, 77u);

    // The abilities-only warrior's slots are abilities whatever their bit.
    facts.playerClass = 0;
    bars.currentSet = 0;
    bars.sets[0][0] = {2, false};
    invokeSlot(bars, state, facts, a, 0);
    EXPECT_EQ(rec.abilities, (std::vector<int>{3, 2}));
}

TEST_F(Bars, MouseCastsAimOrGoAtOnce) {
    const SpellActions a = rec.actions();
    castSpell(state, facts, a, id("SPELL_FIREBALL"), true);
    EXPECT_EQ(rec.targets, std::vector<std::uint8_t>{1});
    EXPECT_TRUE(state.lastCastOnSelf);
    EXPECT_FALSE(state.aim.on);
    castSpell(state, facts, a, id("SPELL_HASTE"), true); // flag 0x2000 always aims
    EXPECT_TRUE(state.aim.on);
    EXPECT_EQ(state.aim.number, id("SPELL_HASTE"));
    state.aim = {};
    struct Case {
        std::uint32_t ability;
        bool sent;
    };
    for (const Case c : {Case{1, false}, Case{2, true}, Case{3, false}, Case{4, true}, Case{5, true}}) {
        state.aim = {};
        rec.abilities.clear();
        useAbility(state, a, c.ability);
        EXPECT_EQ(rec.abilities.size(), c.sent ? 1u : 0u) << c.ability;
        EXPECT_EQ(state.aim.on, !c.sent) << c.ability;
        EXPECT_EQ(state.aim.ability, !c.sent) << c.ability;
    }
}

TEST_F(Bars, Traps) {
    const SpellActions a = rec.actions();
    // Availability: knows Glyph, or a network game that is no quest with traps on.
    struct Avail {
        bool glyph;
        std::uint32_t flags;
        bool off;
        int cls;
        bool want;
    };
    for (const Avail c :
         {Avail{true, 0, true, 1, true}, Avail{false, 0x2000, false, 1, true}, Avail{false, 0x3000, false, 2, false},
          Avail{false, 0x2000, true, 1, false}, Avail{true, 0x2000, false, 0, false}}) {
        SpellFacts f = facts;
        f.knowsGlyph = c.glyph;
        f.gameFlags = c.flags;
        f.trapsOff = c.off;
        f.playerClass = c.cls;
        EXPECT_EQ(trapBarAvailable(f), c.want) << c.glyph << c.flags << c.off << c.cls;
    }

    // {0, Fireball, 0} sends Fireball and Glyph with the last self-cast byte.
    bars.currentTrapSet = 1;
    bars.trapSets[1][1].id = static_cast<std::int32_t>(id("SPELL_FIREBALL"));
    state.lastCastOnSelf = true;
    castTrap(bars, state, facts, a);
    ASSERT_EQ(rec.spells.size(), 1u);
    EXPECT_EQ(rec.spells[0], (std::vector<std::uint32_t>{id("SPELL_FIREBALL"), 34}));
    EXPECT_EQ(rec.targets[0], 1);

    // An empty trap says so only where traps may be laid.
    bars.currentTrapSet = 2;
    castTrap(bars, state, facts, a);
    EXPECT_TRUE(rec.messages.empty());
    facts.knowsGlyph = true;
    castTrap(bars, state, facts, a);
    EXPECT_EQ(rec.messages, std::vector<std::string>{"text of TrapError"});
    EXPECT_EQ(rec.sounds.back(), "NoCanDo");
    EXPECT_EQ(rec.spells.size(), 1u);
}

TEST_F(Bars, DroppingOnTraps) {
    const SpellActions a = rec.actions();
    const auto blink = static_cast<std::int32_t>(id("SPELL_BLINK"));
    const auto fireball = static_cast<std::int32_t>(id("SPELL_FIREBALL"));
    struct Case {
        std::int32_t spell;
        std::uint32_t flags;
        bool placed;
        const char* message;
    };
    const Case cases[]{
        {blink, 0x1000, false, "text of RestrictedTrapSpell"}, // Blink in a quest
        {blink, 0x2000, true, nullptr},                        // elsewhere it may
        {static_cast<std::int32_t>(id("SPELL_SHIELD")), 0, false, "text of RestrictedTrapSpell"},
        {0, 0, false, "text of RestrictedTrapSpell"},
        {137, 0, false, "text of RestrictedTrapSpell"},
        {fireball, 0, true, nullptr},
        {fireball, 0, false, "text of OneSpellPerTrap"}, // already in the trap
    };
    int entry = 0;
    for (const Case& c : cases) {
        rec.messages.clear();
        facts.gameFlags = c.flags;
        const SpellSets before = bars;
        EXPECT_EQ(dropOnTrap(bars, facts, a, entry, c.spell), c.placed) << c.spell;
        if (c.placed) {
            EXPECT_EQ(bars.trapSets[0][static_cast<std::size_t>(entry)].id, c.spell);
            ++entry;
        } else {
            EXPECT_EQ(bars, before);
            ASSERT_EQ(rec.messages.size(), 1u);
            EXPECT_EQ(rec.messages[0], c.message);
            EXPECT_EQ(rec.sounds.back(), "NoCanDo");
        }
    }
    EXPECT_FALSE(dropOnTrap(bars, facts, a, 3, fireball + 1));
}

TEST_F(Bars, DroppingOnSlots) {
    const SpellActions a = rec.actions();
    bars.sets[3][2] = {7, true};
    const auto old =
        dropOnSlot(bars, facts, a, 3, 2, {static_cast<std::int32_t>(id("SPELL_HASTE")), false}, /*fromBook*/ true);
    ASSERT_TRUE(old);
    EXPECT_EQ(*old, (SpellSets::Slot{7, true}));
    EXPECT_TRUE(bars.sets[3][2].flag); // Haste is cast on self
    dropOnSlot(bars, facts, a, 3, 3, {static_cast<std::int32_t>(id("SPELL_FIREBALL")), true}, true);
    EXPECT_FALSE(bars.sets[3][3].flag);
    dropOnSlot(bars, facts, a, 0, 0, {9, true}, false); // a drag moves the whole slot
    EXPECT_EQ(bars.sets[0][0], (SpellSets::Slot{9, true}));
    EXPECT_FALSE(dropOnSlot(bars, facts, a, 5, 0, {1, false}, true));
    EXPECT_FALSE(dropOnSlot(bars, facts, a, 0, -1, {1, false}, true));
    facts.playerClass = 0;
    dropOnSlot(bars, facts, a, 0, 1, {static_cast<std::int32_t>(id("SPELL_HASTE")), false}, true);
    EXPECT_FALSE(bars.sets[0][1].flag);
}

TEST_F(Bars, LostSpellsLeaveTheSlots) {
    const auto lightning = static_cast<std::int32_t>(id("SPELL_LIGHTNING"));
    const auto haste = static_cast<std::int32_t>(id("SPELL_HASTE"));
    const auto fireball = static_cast<std::int32_t>(id("SPELL_FIREBALL"));
    bars.sets[0][0] = {lightning, true};
    bars.sets[2][4] = {haste, false};
    bars.sets[4][1] = {fireball, false};
    bars.sets[1][1] = {75 + 3, false}; // guide entry 4's summoning spell
    bars.sets[1][2] = {static_cast<std::int32_t>(kMixedAbilityBit | 2), false};
    removeLost(bars, facts, 3, lightning);
    EXPECT_EQ(bars.sets[0][0], (SpellSets::Slot{0, true})); // the flag stays
    EXPECT_EQ(bars.sets[2][4].id, 0);                       // the group's dependant goes too
    EXPECT_EQ(bars.sets[4][1].id, fireball);
    removeLost(bars, facts, 4, 4);
    EXPECT_EQ(bars.sets[1][1].id, 0);
    removeLost(bars, facts, 5, 2); // without the mixed flag the plain number
    EXPECT_NE(bars.sets[1][2].id, 0);
    facts.mixedBar = true;
    removeLost(bars, facts, 5, 2);
    EXPECT_EQ(bars.sets[1][2].id, 0);
    // Out of range or other kinds change nothing.
    const SpellSets before = bars;
    for (const auto& [kind, number] : {std::pair{3, 0}, {3, 137}, {4, 41}, {5, 6}, {0, fireball}, {9, 1}})
        removeLost(bars, facts, kind, number);
    EXPECT_EQ(bars, before);
}

// Kept to the book: a slot stays only when its player holds what it names.
// A quest guest's warrior came in with his class's five abilities on the
// bar and none in his book, a quest wizard with five spells and a book of
// one; a mixed bar tells abilities by their bit.
TEST_F(Bars, KeptToTheBookASlotStaysOnlyWhenItsPlayerHoldsIt) {
    const auto fireball = static_cast<std::int32_t>(id("SPELL_FIREBALL"));
    const auto lightning = static_cast<std::int32_t>(id("SPELL_LIGHTNING"));
    const auto blink = static_cast<std::int32_t>(id("SPELL_BLINK"));
    const auto mixed = [](std::int32_t a) { return static_cast<std::int32_t>(kMixedAbilityBit) | a; };
    struct Case {
        const char* what;
        int playerClass;
        bool mixedBar;
        std::vector<std::int32_t> slots, spellsHeld, abilitiesHeld, left;
        int emptied;
    };
    const Case cases[] = {
        {"a quest warrior with no ability", 0, false, {1, 2, 3, 4, 5}, {}, {}, {0, 0, 0, 0, 0}, 5},
        {"a warrior who learned two", 0, false, {1, 2, 3, 4, 5}, {}, {2, 4}, {0, 2, 0, 4, 0}, 3},
        {"a quest wizard with Fireball only",
         1,
         false,
         {fireball, lightning, blink, 0, 200},
         {fireball},
         {},
         {fireball, 0, 0, 0, 0},
         3},
        {"a caster who knows them all",
         1,
         false,
         {fireball, lightning, blink},
         {fireball, lightning, blink},
         {},
         {fireball, lightning, blink, 0, 0},
         0},
        {"a mixed bar", 0, true, {mixed(1), mixed(3), fireball, blink}, {blink}, {3}, {0, mixed(3), 0, blink, 0}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SpellSets b;
        for (std::size_t i = 0; i < c.slots.size(); ++i)
            b.sets[0][i] = {c.slots[i], i == 1};
        b.trapSets[0][0] = {lightning, false};
        facts.playerClass = c.playerClass;
        facts.mixedBar = c.mixedBar;
        const auto holds = [](const std::vector<std::int32_t>& held) {
            return [&held](std::int32_t n) { return std::find(held.begin(), held.end(), n) != held.end(); };
        };
        const int emptied = keepToBook(b, facts, holds(c.spellsHeld), holds(c.abilitiesHeld));
        std::vector<std::int32_t> left;
        for (const auto& slot : b.sets[0])
            left.push_back(slot.id);
        EXPECT_EQ(left, c.left);
        EXPECT_TRUE(b.sets[0][1].flag) << "a slot's target flag stays";
        const bool trapKept =
            c.playerClass != 0 && std::find(c.spellsHeld.begin(), c.spellsHeld.end(), lightning) != c.spellsHeld.end();
        EXPECT_EQ(b.trapSets[0][0].id, trapKept ? lightning : 0) << "a trap's spell is kept to the book too";
        EXPECT_EQ(emptied, c.emptied + (b.trapSets[0][0].id == 0 ? 1 : 0));
    }
}

TEST_F(Bars, AwardsFindTheirSlot) {
    const SpellActions a = rec.actions();
    for (auto& set : bars.sets)
        for (auto& slot : set)
            slot.id = static_cast<std::int32_t>(id("SPELL_BLINK"));
    bars.sets[3][2].id = 0;
    bars.currentSet = 1;
    // The first free slot is in set 3: shown while the entry flies, set 1 after.
    const auto target = awardTarget(bars, state, facts, a, id("SPELL_HASTE"), false, false);
    ASSERT_TRUE(target);
    EXPECT_EQ(*target, (AwardTarget{3, 2, 1}));
    EXPECT_EQ(bars.currentSet, 3);
    landAwardSlot(bars, state, facts, a, id("SPELL_HASTE"), false, *target);
    EXPECT_EQ(bars.sets[3][2], (SpellSets::Slot{static_cast<std::int32_t>(id("SPELL_HASTE")), true}));
    EXPECT_EQ(bars.currentSet, 1);
    EXPECT_EQ(rec.sounds, (std::vector<std::string>{"SpellDrop", "ChangeSpellbar"}));
    // Every slot full: nowhere, unless the last slot may be overwritten.
    EXPECT_FALSE(awardTarget(bars, state, facts, a, id("SPELL_FIREBALL"), false, false));
    EXPECT_EQ(awardTarget(bars, state, facts, a, id("SPELL_FIREBALL"), false, true), (AwardTarget{1, 4, 1}));
    // What the bars hold already, and group spells, go nowhere.
    bars.sets[1][0].id = 0;
    EXPECT_FALSE(awardTarget(bars, state, facts, a, id("SPELL_HASTE"), false, false));
    EXPECT_FALSE(awardTarget(bars, state, facts, a, id("SPELL_LIGHTNING"), false, false));
    // An ability takes only the current set; an expanded bar collapses first.
    state.expanded = true;
    state.setBeforeExpand = 2;
    bars.currentSet = 4;
    EXPECT_FALSE(awardTarget(bars, state, facts, a, 2, true, false));
    EXPECT_FALSE(state.expanded);
    EXPECT_EQ(bars.currentSet, 2);
    bars.sets[2][3].id = 0;
    EXPECT_EQ(awardTarget(bars, state, facts, a, 2, true, false), (AwardTarget{2, 3, 2}));
}

TEST_F(Bars, TrapBarRisesAndSettles) {
    state.trapBarDirection = 1;
    state.trapBarSteppedAt = 100;
    facts.frameClock = 100;
    stepTrapBar(state, facts);
    EXPECT_EQ(state.trapBarOffset, 0);
    facts.frameClock = 104;
    stepTrapBar(state, facts);
    EXPECT_EQ(state.trapBarOffset, 4);
    facts.frameClock = 175; // offset 75: above the rise, turns back
    stepTrapBar(state, facts);
    EXPECT_EQ(state.trapBarOffset, 75);
    EXPECT_EQ(state.trapBarDirection, -1);
    EXPECT_TRUE(state.trapBarShown);
    // A long stall ends the animation instead of stepping on and on.
    facts.frameClock = 175 + 50000000u;
    stepTrapBar(state, facts);
    EXPECT_EQ(state.trapBarOffset, 0);
    EXPECT_EQ(state.trapBarDirection, 0);
    // Then presence follows availability.
    stepTrapBar(state, facts);
    EXPECT_FALSE(state.trapBarShown);
    state.trapEditorOpen = true;
    facts.knowsGlyph = true;
    stepTrapBar(state, facts);
    EXPECT_TRUE(state.trapBarShown);
}

// The bars in the character file: the class's own section is read and
// written back; another class's is neither loaded nor overwritten.
class BarsFile : public Bars {
protected:
    std::filesystem::path character(std::uint8_t cls, std::optional<qor::player::Gui> gui) {
        qor::player::PlayerFile file = qor::testdata::hostSections(u"Merlin", cls, "Estate");
        if (gui)
            file.sections.push_back({qor::player::guiSection, qor::player::writeGuiSection(*gui)});
        return qor::testdata::writeCharacter(folder / "Merlin.plr", file);
    }
    SpellSets load(const std::filesystem::path& path) {
        return loadSpellBarsFrom(
            path, facts, rng, [this](const std::string& l) { log.push_back(l); }, keys);
    }
    bool save(const std::filesystem::path& path, const SpellSets& sets, std::uint8_t cls) {
        return saveSpellBarsTo(
            path, sets, cls, [this](const std::string& l) { log.push_back(l); }, keys);
    }
    qor::testdata::TempFolder folder;
    std::mt19937 rng{5};
    std::vector<std::string> log;
    qor::StockKeys keys = qor::testdata::testPlayerKeys();
};

TEST_F(BarsFile, LoadsTheClassOwnSection) {
    SpellSets mine;
    mine.sets[2][1] = {static_cast<std::int32_t>(id("SPELL_FIREBALL")), true};
    mine.currentSet = 2;
    mine.trapSets[0][0].id = static_cast<std::int32_t>(id("SPELL_LIGHTNING"));
    const auto path = character(1, qor::player::makeGui(mine, 1));
    EXPECT_EQ(load(path), mine);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "spell bars: from " + path.string());
}

TEST_F(BarsFile, DefaultsWhenTheSectionIsNotTheClassOwn) {
    facts.playerClass = 2;
    const SpellSets defaults = qor::player::defaultSpellSets(2, 0, &db);
    struct Case {
        const char* what;
        std::filesystem::path path;
        bool logged;
    };
    qor::player::Gui wizard = qor::player::makeGui(SpellSets{}, 1);
    const std::vector<Case> cases{
        {"no path", {}, false},
        {"missing file", folder / "none.plr", true},
        {"another class's section", character(1, wizard), false},
        {"no section", character(2, std::nullopt), false},
        {"junk", folder.write("junk.plr", std::string(24, 'x')), true},
    };
    for (const Case& c : cases) {
        log.clear();
        const SpellSets got = load(c.path);
        EXPECT_EQ(got.sets.size(), defaults.sets.size()) << c.what;
        EXPECT_EQ(log.size(), c.logged ? 1u : 0u) << c.what;
        if (c.logged) {
            EXPECT_TRUE(log[0].starts_with("spell bars: reading ")) << log[0];
        }
    }
}

// A new character's bars, which a co-op guest without a solo save is given,
// are those a new solo character's file holds: every slot and trap empty,
// whatever the class, never the class's default sets.
TEST_F(BarsFile, ANewCharacterHoldsTheBarsOfANewSoloCharacterFile) {
    const SpellSets fresh = newCharacterSpellBars();
    for (const std::uint8_t cls : {0, 1, 2}) {
        facts.playerClass = cls;
        EXPECT_EQ(load(character(cls, qor::player::makeGui(SpellSets{}, cls))), fresh) << int(cls);
        EXPECT_NE(fresh, qor::player::defaultSpellSets(cls, 0, &db)) << int(cls);
    }
    for (const auto& set : fresh.sets)
        for (const auto& slot : set)
            EXPECT_EQ(slot.id, 0);
    for (const auto& trap : fresh.trapSets)
        for (const auto& entry : trap)
            EXPECT_EQ(entry.id, 0);
}

TEST_F(BarsFile, VersionOneSectionAndMixedWarrior) {
    qor::player::Gui old = qor::player::makeGui(SpellSets{}, 1);
    old.version = 1;
    old.currentSet = 3; // not in a version-1 file
    const SpellSets got = load(character(1, old));
    EXPECT_EQ(got.currentSet, 0);
    EXPECT_EQ(got.currentTrapSet, 0);
    EXPECT_EQ(got.creatureCommand, 4);

    facts.playerClass = 0;
    facts.mixedBar = true;
    const SpellSets warrior = load({});
    for (const auto& set : warrior.sets)
        for (const auto& slot : set)
            if (slot.id != 0) {
                EXPECT_TRUE(static_cast<std::uint32_t>(slot.id) & kMixedAbilityBit);
            }
    EXPECT_EQ(warrior.sets[0][0].id, static_cast<std::int32_t>(kMixedAbilityBit | 1));
}

TEST_F(BarsFile, SavesIntoItsOwnSectionOnly) {
    SpellSets mine;
    mine.sets[0][4] = {static_cast<std::int32_t>(id("SPELL_BLINK")), false};
    mine.currentSet = 2;
    const auto path = character(1, qor::player::makeGui(SpellSets{}, 1));
    EXPECT_TRUE(save(path, mine, 1));
    EXPECT_EQ(log.back(), "spell bars: saved to " + path.string());
    EXPECT_EQ(load(path), mine);

    // Another class's section: the file stays byte for byte.
    const auto conjurer = character(2, qor::player::makeGui(SpellSets{}, 2));
    const auto bytes = qor::readFile(conjurer);
    EXPECT_FALSE(save(conjurer, mine, 1));
    EXPECT_EQ(log.back(), "spell bars: " + conjurer.string() + " is another class's; not saved");
    EXPECT_EQ(qor::readFile(conjurer), bytes);

    // No section yet: one is appended.
    const auto fresh = character(1, std::nullopt);
    EXPECT_TRUE(save(fresh, mine, 1));
    EXPECT_EQ(load(fresh), mine);

    // A file that cannot be read is left as it is.
    const auto junk = folder.write("junk.plr", std::string(24, 'x'));
    EXPECT_FALSE(save(junk, mine, 1));
    EXPECT_TRUE(log.back().starts_with("spell bars: saving " + junk.string() + ": ")) << log.back();
    EXPECT_EQ(qor::readFile(junk), std::vector<std::uint8_t>(24, 'x'));
}

} // namespace
} // namespace qorsdl
