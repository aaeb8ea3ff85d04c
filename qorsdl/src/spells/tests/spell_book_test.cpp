// The spell book's lists, pages, presses and awards, at 800 x 600 (one
// layout unit a pixel) with the book at its unanchored corner (5, 277).
#include "qorsdl/src/spells/spell_book.h"

#include "client/world.h"
#include "qor/player/spell_sets.h"
#include "qor/strings/string_table.h"
#include "qor/things/spells.h"
#include "qor/things/thing_db.h"
#include "testdata/draw_record_builder.h"
#include "testdata/string_table_writer.h"
#include "testdata/thing_db_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace qorsdl {
namespace {

constexpr std::uint32_t kWizard = 0x2000000, kConjurer = 0x4000000, kBoth = 0x1000000;
constexpr float kX0 = 5, kY0 = 277;

qor::strings::StringTable table(const std::vector<std::pair<std::string, std::u16string>>& entries) {
    const auto count = static_cast<std::uint32_t>(entries.size());
    qor::testdata::CsfWriter writer(3, count, count);
    for (const auto& [label, text] : entries)
        writer.label(label, 1).text(text);
    return qor::strings::StringTable(writer.out.b.data(), writer.out.b.size());
}

std::uint32_t id(std::string_view name) {
    return qor::things::spellId(name).value();
}

class Book : public ::testing::Test {
protected:
    Book()
        : strings(table({{"guibook.c:EmptyBook", u"Empty"},
                         {"SPELL_FIREBALL", u"Fireball"},
                         {"SPELL_BLINK", u"blink"},
                         {"SPELL_LIGHTNING", u"Lightning"},
                         {"ABILITY_WARCRY", u"War Cry"},
                         {"ManaCost", u"Mana"},
                         {"guibook.c:PowerLevel", u"Level %d here"},
                         {"creature:Wolf", u"Wolf"}})) {
        qor::testdata::ThingDbBuilder b;
        auto spell = [&](std::string_view name, std::uint32_t flags, std::uint8_t mana) {
            auto& s = b.addSpell(id(name), mana);
            s.flags = flags;
            s.title = std::string(name);
        };
        spell("SPELL_FIREBALL", kWizard | 0x8 | 0x20, 30);
        spell("SPELL_LIGHTNING", kWizard | 0x4, 0);
        spell("SPELL_BLINK", kBoth | 0x100, 10);
        spell("SPELL_GLYPH", kBoth, 20);              // never listed
        spell("SPELL_HASTE", kWizard | 0x1000, 10);   // a group spell: not listed
        spell("SPELL_FIST", kConjurer, 0);            // another class's
        spell("SPELL_SHIELD", kWizard | 0x800000, 0); // no title in the table
        for (std::int32_t a = 1; a <= 5; ++a) {
            auto& ability = b.addAbility(std::string(qor::player::abilityName(a)));
            ability.title = ability.name;
        }
        b.addNamedAnimation("BookPageForward", qor::testdata::animationOf("OneShot", 1, 3, 1));
        db = b.parsed();
        view.world = &world;
        world.spellLevels = {
            {static_cast<std::uint8_t>(id("SPELL_FIREBALL")), 2},  {static_cast<std::uint8_t>(id("SPELL_BLINK")), 1},
            {static_cast<std::uint8_t>(id("SPELL_LIGHTNING")), 1}, {static_cast<std::uint8_t>(id("SPELL_GLYPH")), 1},
            {static_cast<std::uint8_t>(id("SPELL_HASTE")), 1},     {static_cast<std::uint8_t>(id("SPELL_SHIELD")), 3}};
    }
    std::unique_ptr<SpellBook> make() {
        auto b = std::make_unique<SpellBook>(db, &strings, nullptr, nullptr);
        b->playSound = [this](std::uint32_t s) { sounds.push_back(s); };
        b->showMessage = [this](const std::string& m) { messages.push_back(m); };
        return b;
    }
    // A press and release at a point relative to the corner.
    bool press(SpellBook& b, float x, float y) { return b.press(800, 600, view, kX0 + x, kY0 + y); }
    bool release(SpellBook& b, float x, float y) {
        BookActions a;
        a.drop = [this](std::uint32_t e, float, float) { dropped.push_back(e); };
        a.invoke = [this](std::uint32_t e) { invoked.push_back(e); };
        return b.release(800, 600, view, a, kX0 + x, kY0 + y);
    }

    qor::things::ThingDb db;
    qor::strings::StringTable strings;
    qor::client::World world;
    PlayerView view;
    std::vector<std::uint32_t> sounds, dropped, invoked;
    std::vector<std::string> messages;
};

TEST_F(Book, ListsWhatTheClassKnowsSortedByTitle) {
    const auto owned = make();
    SpellBook& b = *owned;
    ASSERT_TRUE(b.rebuild(view));
    // Glyph, the group spell and the conjurer's Fist stay out; titles sort
    // with letters folded, a key for a missing title ("SPELL_SHIELD").
    EXPECT_EQ(b.entries, (std::vector<std::uint32_t>{id("SPELL_BLINK"), id("SPELL_FIREBALL"), id("SPELL_LIGHTNING"),
                                                     id("SPELL_SHIELD")}));
    view.everythingKnown = true;
    world.spellLevels.clear();
    b.rebuild(view);
    EXPECT_EQ(b.entries.size(), 4u);
    EXPECT_TRUE(std::find(b.entries.begin(), b.entries.end(), id("SPELL_GLYPH")) == b.entries.end());

    view.playerClass = 0;
    view.everythingKnown = false;
    world.abilityLevel[2] = 1;
    world.abilityLevel[4] = 3;
    b.rebuild(view);
    EXPECT_EQ(b.entries, (std::vector<std::uint32_t>{4, 2})); // "ABILITY_TREAD_LIGHTLY" is its own title
    view.mixedBar = true;
    world.spellLevels = {{static_cast<std::uint8_t>(id("SPELL_FIST")), 1}};
    b.rebuild(view);
    EXPECT_EQ(b.entries, (std::vector<std::uint32_t>{4 | 0x10000u, id("SPELL_FIST"), 2 | 0x10000u}));
}

TEST_F(Book, GuideTabListsMetCreaturesAndQuestOnes) {
    const auto owned = make();
    SpellBook& b = *owned;
    b.guideTab = true;
    world.guideEntries = {5, 32, 38};
    b.rebuild(view);
    EXPECT_EQ(b.entries, (std::vector<std::uint32_t>{32})); // the Bomber never, 37-40 only in quests
    view.quest = true;
    b.rebuild(view);
    EXPECT_EQ(b.entries.size(), 2u);
    view.everythingKnown = true;
    b.rebuild(view);
    EXPECT_EQ(b.entries.size(), 39u);
}

TEST_F(Book, EmptyTabsSayNoCanDo) {
    world.spellLevels.clear();
    const auto owned = make();
    SpellBook& b = *owned;
    b.open(view);
    EXPECT_FALSE(b.isOpen);
    EXPECT_EQ(messages, (std::vector<std::string>{"Empty"}));
    EXPECT_EQ(sounds, (std::vector<std::uint32_t>{SpellBook::kSoundNoCanDo}));

    world.spellLevels = {{static_cast<std::uint8_t>(id("SPELL_FIREBALL")), 1}};
    sounds.clear();
    b.open(view);
    ASSERT_TRUE(b.isOpen);
    // The guide tab is empty: the spell tab stays.
    EXPECT_TRUE(press(b, 260, 20));
    EXPECT_FALSE(b.guideTab);
    EXPECT_EQ(b.entries.size(), 1u);
    EXPECT_EQ(sounds.back(), SpellBook::kSoundNoCanDo);
    world.guideEntries = {32};
    EXPECT_TRUE(press(b, 260, 20));
    EXPECT_TRUE(b.guideTab);
    EXPECT_EQ(b.turn, 1);
}

TEST_F(Book, ArrowsWalkPagesAndEntries) {
    view.everythingKnown = true;
    const auto owned = make();
    SpellBook& b = *owned;
    b.guideTab = true;
    view.quest = true;
    b.open(view); // 39 creatures: pages 0 and 1
    const int n = static_cast<int>(b.entries.size());
    struct Step {
        float x, y;
        bool listMode;
        int page, index, turn;
    };
    const Step steps[] = {
        {240, 145, true, 1, 0, 1},      // forward: page 1
        {240, 145, false, 1, 0, 1},     // forward from the last page: the first entry
        {30, 145, true, 39 / 20, 0, 2}, // back from the first entry: the last page
        {30, 145, true, 0, 0, 2},       // back: page 0
    };
    for (const Step& s : steps) {
        b.turn = 0; // the last turn has ended
        EXPECT_TRUE(press(b, s.x, s.y));
        EXPECT_EQ(b.listMode, s.listMode) << s.x;
        EXPECT_EQ(b.page, s.page) << s.x;
        if (!s.listMode) {
            EXPECT_EQ(b.index, s.index);
        }
        EXPECT_EQ(b.turn, s.turn);
    }
    // On the last entry the forward arrow does nothing; back steps.
    b.turn = 0;
    b.listMode = false;
    b.index = n - 1;
    press(b, 240, 145);
    EXPECT_EQ(b.index, n - 1);
    press(b, 30, 145);
    EXPECT_EQ(b.index, n - 2);
}

TEST_F(Book, BackFromTheFirstEntryOfTwentyGoesToAnEmptyPage) {
    const auto owned = make();
    SpellBook& b = *owned;
    b.isOpen = true;
    b.entries.assign(20, id("SPELL_FIREBALL"));
    b.listMode = false;
    b.index = 0;
    press(b, 30, 145);
    EXPECT_TRUE(b.listMode);
    EXPECT_EQ(b.page, 1);
}

TEST_F(Book, ClicksDuringATurnAreTakenAndDoNothing) {
    const auto owned = make();
    SpellBook& b = *owned;
    b.open(view);
    b.turn = 2;
    sounds.clear();
    EXPECT_TRUE(press(b, 240, 145));
    EXPECT_EQ(b.page, 0);
    EXPECT_TRUE(b.listMode);
    EXPECT_TRUE(sounds.empty());
    EXPECT_FALSE(press(b, 290, 10)); // beside the book
}

TEST_F(Book, ListPressOpensOrDrops) {
    const auto owned = make();
    SpellBook& b = *owned;
    b.open(view);
    // Row 1 of the left column: the second entry, Fireball.
    EXPECT_TRUE(press(b, 60, 19 + 12 + 3));
    EXPECT_EQ(b.pressEntry, id("SPELL_FIREBALL"));
    EXPECT_TRUE(release(b, 64.9f, 38.9f));
    EXPECT_FALSE(b.listMode);
    EXPECT_EQ(b.index, 1);
    EXPECT_TRUE(dropped.empty());

    b.listMode = true;
    b.turn = 0;
    EXPECT_TRUE(press(b, 60, 34));
    EXPECT_TRUE(release(b, 65, 34)); // 5 units off: a drop
    EXPECT_EQ(dropped, (std::vector<std::uint32_t>{id("SPELL_FIREBALL")}));
    EXPECT_TRUE(b.listMode);
    EXPECT_EQ(b.pressEntry, 0u);
    // The right column's first row is entry 10: none here.
    EXPECT_TRUE(press(b, 200, 20));
    EXPECT_EQ(b.pressEntry, 0u);
}

TEST_F(Book, IconHandsOutTheEntry) {
    const auto owned = make();
    SpellBook& b = *owned;
    b.open(view);
    b.turn = 0;
    b.listMode = false;
    b.index = 1; // Fireball
    EXPECT_TRUE(press(b, 70, 30));
    EXPECT_TRUE(b.pressFromIcon);
    EXPECT_TRUE(release(b, 70, 30));
    EXPECT_EQ(invoked, (std::vector<std::uint32_t>{id("SPELL_FIREBALL")}));
    EXPECT_TRUE(press(b, 70, 30));
    EXPECT_TRUE(release(b, 500, 10)); // off the book: dropped there
    EXPECT_EQ(dropped, (std::vector<std::uint32_t>{id("SPELL_FIREBALL")}));
    // A creature's icon only for a summoner.
    b.guideTab = true;
    b.entries = {32};
    b.index = 0;
    press(b, 70, 30);
    EXPECT_FALSE(b.pressFromIcon);
    view.playerClass = 2;
    view.everythingKnown = true;
    press(b, 70, 30);
    EXPECT_EQ(b.pressEntry, 32u + 74);
}

TEST_F(Book, DragMovesTheBookAndKeepsItOnScreen) {
    const auto owned = make();
    SpellBook& b = *owned;
    b.open(view);
    EXPECT_TRUE(b.press(800, 600, view, kX0 + 200, kY0 + 120)); // a free part of the page
    b.drag(800, 600, kX0 + 230, kY0 + 100);
    EXPECT_TRUE(b.positionSet);
    EXPECT_FLOAT_EQ(b.position[0], kX0 + 30);
    EXPECT_FLOAT_EQ(b.position[1], kY0 - 20);
    b.drag(800, 600, 5000, 5000);
    EXPECT_FLOAT_EQ(b.position[0], 800 - 285);
    EXPECT_FLOAT_EQ(b.position[1], 600 - 168);
    b.drag(800, 600, -5000, -5000);
    EXPECT_FLOAT_EQ(b.position[0], 0);
    EXPECT_FLOAT_EQ(b.position[1], 0);
    release(b, 0, 0);
    b.drag(800, 600, 300, 300);
    EXPECT_FLOAT_EQ(b.position[0], 0); // released: no more dragging
    // Closing and opening keep the place; an announcement forgets it.
    b.close(false);
    b.open(view);
    EXPECT_TRUE(b.positionSet);
    qor::client::AwardEvent award;
    award.kind = qor::client::AwardEvent::SpellAwarded;
    award.id = static_cast<std::uint8_t>(id("SPELL_FIREBALL"));
    award.flagA = 1;
    b.onBookEvent(award, view, {});
    EXPECT_FALSE(b.positionSet);
    EXPECT_TRUE(b.anchored);
    EXPECT_FLOAT_EQ(b.corner(600)[1], 200);
}

TEST_F(Book, AwardsShowTheEntryAndNameTheFlight) {
    const auto owned = make();
    SpellBook& b = *owned;
    qor::client::AwardEvent award;
    award.kind = qor::client::AwardEvent::SpellAwarded;
    award.id = static_cast<std::uint8_t>(id("SPELL_LIGHTNING"));
    award.flagA = 1;
    award.flagB = 1;
    view.frameClock = 100;
    EXPECT_EQ(b.onBookEvent(award, view, {}), id("SPELL_LIGHTNING"));
    EXPECT_TRUE(b.isOpen);
    EXPECT_FALSE(b.listMode);
    EXPECT_EQ(b.entries[static_cast<std::size_t>(b.index)], id("SPELL_LIGHTNING"));
    EXPECT_EQ(b.sparkles.glows().size(), 600u);
    // In a solo game a second announcement within a unit only turns the page.
    BookContext solo;
    solo.solo = true;
    view.frameClock = 101;
    EXPECT_EQ(b.onBookEvent(award, view, solo), std::nullopt);
    EXPECT_EQ(b.sparkles.glows().size(), 600u);
    // Unannounced, Glyph and a lost spell answer nothing; a loss resets the list.
    award.flagA = 0;
    EXPECT_EQ(b.onBookEvent(award, view, {}), std::nullopt);
    award.kind = qor::client::AwardEvent::SpellRevoked;
    EXPECT_EQ(b.onBookEvent(award, view, {}), std::nullopt);
    EXPECT_FALSE(b.isOpen);
    EXPECT_TRUE(b.listMode);
    EXPECT_EQ(b.page, 0);
    // A caster is told nothing of abilities.
    award.kind = qor::client::AwardEvent::AbilityAwarded;
    award.id = 2;
    award.flagA = 1;
    EXPECT_EQ(b.onBookEvent(award, view, {}), std::nullopt);
    EXPECT_FALSE(b.isOpen);
}

TEST_F(Book, PageTurnsEndAtTheLastFrame) {
    const auto owned = make();
    SpellBook& b = *owned;
    b.open(view);
    view.frameClock = 10;
    b.openAt(0, view);
    EXPECT_EQ(b.turn, 1);
    // Without a renderer nothing draws; the frame count is what ends a turn,
    // and a missing animation ends it at once.
    b.turn = 2;
    b.turnStart = 10;
    SDL_Surface* surface = SDL_CreateSurface(800, 600, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    b.draw(renderer, view, 800, 600);
    EXPECT_EQ(b.turn, 0);
    b.turn = 1;
    b.turnStart = 10;
    view.frameClock = 13; // frame 1 of 3
    b.draw(renderer, view, 800, 600);
    EXPECT_EQ(b.turn, 1);
    view.frameClock = 14; // frame 2, the last
    b.draw(renderer, view, 800, 600);
    EXPECT_EQ(b.turn, 0);
    SDL_DestroyRenderer(renderer);
    SDL_DestroySurface(surface);
}

TEST_F(Book, TooltipsOfTheTabs) {
    const auto owned = make();
    SpellBook& b = *owned;
    EXPECT_EQ(b.tooltip(view, 800, 600, kX0 + 260, kY0 + 70), ""); // closed
    b.open(view);
    EXPECT_EQ(b.tooltip(view, 800, 600, kX0 + 260, kY0 + 70), "ToolTipSpellTab");
    view.playerClass = 0;
    EXPECT_EQ(b.tooltip(view, 800, 600, kX0 + 260, kY0 + 70), "ToolTipAbilityTab");
    EXPECT_EQ(b.tooltip(view, 800, 600, kX0 + 260, kY0 + 20), "ToolTipGuideTab");
    EXPECT_EQ(b.tooltip(view, 800, 600, kX0 + 100, kY0 + 20), "");
}

// The page's lines without a font: every text is 4 units a letter wide and
// wraps at whole words to the width.
class Pages : public Book {
protected:
    static float measure(std::string_view t) { return 4.0f * static_cast<float>(t.size()); }
    static std::vector<std::string> wrap(std::string_view t, float width) {
        std::vector<std::string> lines;
        std::string line;
        std::size_t at = 0;
        while (at < t.size()) {
            std::size_t end = t.find(' ', at);
            if (end == std::string_view::npos)
                end = t.size();
            const std::string word(t.substr(at, end - at));
            if (!line.empty() && measure(line + " " + word) > width) {
                lines.push_back(line);
                line = word;
            } else {
                line = line.empty() ? word : line + " " + word;
            }
            at = end + 1;
        }
        if (!line.empty())
            lines.push_back(line);
        return lines;
    }
    std::vector<std::string> texts(const SpellBook& b) const {
        std::vector<std::string> out;
        for (const auto& l : b.layoutPages(view, kX0, kY0, measure, wrap).lines)
            out.push_back(l.text);
        return out;
    }
};

TEST_F(Pages, SpellPagesShowManaFlagsAndLevel) {
    const auto owned = make();
    SpellBook& b = *owned;
    b.open(view);
    b.listMode = false;
    struct Case {
        std::string_view spell;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"SPELL_FIREBALL", {"Fireball", "Mana 30", "SpellAtLocation", "SpellHostile", "Level 2 here"}},
        {"SPELL_LIGHTNING", {"Lightning", "Mana *", "SpellTargeted", "Level 1 here"}},
        {"SPELL_SHIELD", {"SPELL_SHIELD", "Mana 0", "Level 3 here"}},
    };
    for (const Case& c : cases) {
        b.index = static_cast<int>(std::find(b.entries.begin(), b.entries.end(), id(c.spell)) - b.entries.begin());
        EXPECT_EQ(texts(b), c.lines) << c.spell;
    }
    // The title's line and the mana line under it, centred on the left page.
    b.index = 1;
    const auto lines = b.layoutPages(view, kX0, kY0, measure, wrap).lines;
    EXPECT_FLOAT_EQ(lines[0].y, kY0 + 53);
    EXPECT_FLOAT_EQ(lines[0].x, kX0 + 24 + (108 - 32) / 2.0f);
    EXPECT_FLOAT_EQ(lines[1].y, kY0 + 57 + 10);
    EXPECT_FLOAT_EQ(lines[4].y, kY0 + 79 + 10 + 20);
}

TEST_F(Pages, LevelWithoutAPlaceHolderFollowsTheText) {
    strings = table({{"PowerLevel", u"Power"}});
    const auto owned = make();
    SpellBook& b = *owned;
    b.open(view);
    b.listMode = false;
    b.index = 0; // Blink, level 1; titles are keys now
    EXPECT_EQ(texts(b).back(), "Power 1");
    EXPECT_EQ(texts(b).front(), "SPELL_BLINK");
}

TEST_F(Pages, DescriptionsCentreOnTheRightPage) {
    // 24-letter words: one per 92-unit line.
    const std::u16string word(23, u'a');
    std::u16string eight, three;
    for (int i = 0; i < 8; ++i)
        eight += word + u" ";
    for (int i = 0; i < 3; ++i)
        three += word + u" ";
    struct Case {
        std::u16string text;
        int count;
        float top;
    };
    for (const auto& [text, count, top] : {Case{eight, 8, 52.0f}, Case{three, 3, 17 + std::floor((141 - 30) / 2.0f)}}) {
        qor::testdata::ThingDbBuilder builder;
        auto& s = builder.addSpell(id("SPELL_FIREBALL"), 5);
        s.flags = kWizard;
        s.description = "FIRE_DESC";
        db = builder.parsed();
        strings = table({{"FIRE_DESC", text}});
        const auto owned = make();
        SpellBook& b = *owned;
        b.entries = {id("SPELL_FIREBALL")};
        b.listMode = false;
        const auto lines = b.layoutPages(view, kX0, kY0, measure, wrap).lines;
        std::vector<SpellBook::Line> right;
        std::copy_if(lines.begin(), lines.end(), std::back_inserter(right),
                     [](const SpellBook::Line& l) { return l.x == kX0 + 153; });
        ASSERT_EQ(right.size(), static_cast<std::size_t>(count));
        EXPECT_FLOAT_EQ(right[0].y, kY0 + top);
        EXPECT_FLOAT_EQ(right.back().y, kY0 + top + 10.0f * static_cast<float>(count - 1));
    }
}

TEST_F(Pages, ListColumnsAndForbiddenSpells) {
    const auto owned = make();
    SpellBook& b = *owned;
    view.everythingKnown = true;
    b.open(view);
    world.allowedSpells.fill(0);
    world.allowedSpells[id("SPELL_BLINK") / 8] = static_cast<std::uint8_t>(1u << (id("SPELL_BLINK") % 8));
    const auto lines = b.layoutPages(view, kX0, kY0, measure, wrap).lines;
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].text, "blink");
    EXPECT_FLOAT_EQ(lines[0].x, kX0 + 78 - 10);
    EXPECT_FLOAT_EQ(lines[1].y, kY0 + 19 + 12);
    EXPECT_EQ(lines[0].colour, 0xFF0F0F0Fu);
    EXPECT_EQ(lines[1].colour, 0xFF646473u); // Fireball is not allowed
    // A missing creature title shows its key.
    b.guideTab = true;
    b.entries = {1, 32};
    const auto guide = b.layoutPages(view, kX0, kY0, measure, wrap).lines;
    EXPECT_EQ(guide[0].text, "creature:Bat");
    EXPECT_EQ(guide[1].text, "Wolf");
}

TEST_F(Pages, CanSummon) {
    const auto owned = make();
    SpellBook& b = *owned;
    EXPECT_FALSE(b.canSummon(view)); // a wizard
    view.playerClass = 2;
    EXPECT_FALSE(b.canSummon(view));
    world.spellLevels[134] = 0;
    view.everythingKnown = true;
    EXPECT_TRUE(b.canSummon(view));
    view.everythingKnown = false;
    EXPECT_FALSE(b.canSummon(view));
    world.spellLevels[134] = 1;
    EXPECT_TRUE(b.canSummon(view));
    world.spellLevels.clear();
    view.trapsOff = true;
    EXPECT_TRUE(b.canSummon(view));
}

} // namespace
} // namespace qorsdl
