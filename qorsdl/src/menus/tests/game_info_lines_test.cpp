// The game information popup's lines and place: what a listed game's
// record shows, and a record too short for its spell bitmap.

#include "qorsdl/src/menus/tests/menus_fixture.h"

#include "qorsdl/src/browser/browser_screen.h"
#include "qorsdl/src/console/text_colors.h"
#include "qorsdl/src/draw/font.h"
#include "qorsdl/src/draw/tests/software_target.h"

#include "testdata/thing_db_builder.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace qorsdl {
namespace {

using test::MenusFixture;

struct PopupFixture : MenusFixture {
    PopupFixture() {
        menus->openGameList(clock);
        settle();
        game.name = "Brawl";
        game.map = "War01a";
        game.endpoint = {0x7F000001, 18590};
        game.players = 3;
        game.maxPlayers = 16;
        game.ping = 42;
        game.extraBytes.fill(0xFF);
        game.extraWordA = 0xFFFFFFFF;
        game.extraWordB = 0xFFFFFFFF;
    }
    std::vector<std::string> show(Menus::GameInfoRow row, float x = 300, float y = 200) {
        menus->showGameInfo(row, 640, 480, x, y);
        std::vector<std::string> texts;
        for (const gui::ListRow& r : menus->screen->find(10034)->rows)
            texts.push_back(r.text);
        return texts;
    }
    std::vector<std::string> show() { return show(Menus::GameInfoRow::of(game)); }
    const gui::ListRow* rowOf(const std::string& text) const {
        for (const gui::ListRow& r : menus->screen->find(10034)->rows)
            if (r.text == text)
                return &r;
        return nullptr;
    }
    qor::lobby::FoundGame game;
};

bool has(const std::vector<std::string>& lines, const std::string& text) {
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}

std::string after(const std::vector<std::string>& lines, const std::string& label, std::size_t step = 1) {
    const auto it = std::find(lines.begin(), lines.end(), label);
    return it == lines.end() || static_cast<std::size_t>(lines.end() - it) <= step ? "<none>" : *(it + step);
}

TEST(GameInfoPopup, PlacedNextToThePointerWithinTheScreen) {
    struct Case {
        int x, y, left, top;
    };
    for (const Case c : {Case{600, 400, 470, 331}, {100, 10, 216, 27}, {300, 200, 235, 180}, {535, 351, 470, 331}}) {
        EXPECT_EQ(gameInfoPlace(c.x, c.y), std::make_pair(c.left, c.top)) << c.x << "," << c.y;
    }
    PopupFixture f;
    f.show(Menus::GameInfoRow::of(f.game), 600, 400);
    gui::Window* popup = f.menus->screen->find(10033);
    int left = 0, top = 0;
    popup->screenPosition(left, top);
    EXPECT_EQ(left, 470);
    EXPECT_EQ(top, 331);
    EXPECT_FALSE(popup->has(gui::status::kHidden));
    EXPECT_EQ(f.menus->windows.modal, popup);
    EXPECT_EQ(f.menus->infoAddress, "127.0.0.1:18590");
}

TEST(GameInfoPopup, NameTypeStageAndOccupancy) {
    PopupFixture f;
    std::vector<std::string> lines = f.show();
    const std::string name = f.menus->text("Rovudude.c:Name");
    EXPECT_EQ(lines.front(), name);
    EXPECT_EQ(after(lines, name), "Brawl");
    EXPECT_EQ(after(lines, f.menus->text("Rovudude.c:Ping")), "42");
    EXPECT_EQ(after(lines, f.menus->text("Rovudude.c:GameType")), f.menus->text("Rovudude.c:Arena"));
    EXPECT_EQ(after(lines, f.menus->text("Rovudude.c:Map")), "War01a");
    // Without rules the popup ends with the occupancy.
    EXPECT_EQ(lines.back(), "3/16");
    EXPECT_FALSE(has(lines, f.menus->text("Rovudude.c:GameHost")));
    EXPECT_FALSE(has(lines, f.menus->text("Rovudude.c:Stage")));
    EXPECT_EQ(f.rowOf(name)->colour, textColor(14) & 0xFFFFFF);

    // A quest wins over capture the flag and has its stage; no name shows the address.
    f.game.name.clear();
    f.game.gameFlags = 0x1020;
    f.game.questValue = 7;
    f.game.ping.reset();
    f.menus->viaLobby = true;
    f.game.hostLogin = "hoster";
    lines = f.show();
    EXPECT_EQ(after(lines, name), "127.0.0.1:18590");
    EXPECT_EQ(after(lines, f.menus->text("Rovudude.c:GameType")), f.menus->text("Rovudude.c:Quest"));
    EXPECT_EQ(after(lines, f.menus->text("Rovudude.c:Stage")), "7");
    EXPECT_EQ(after(lines, f.menus->text("Rovudude.c:Ping")), "--");
    EXPECT_EQ(after(lines, f.menus->text("Rovudude.c:GameHost")), "hoster");

    // A clan ladder game.
    f.game.gameFlags = 0x8000;
    lines = f.show();
    const std::string clan = f.menus->text("Rovudude.c:Clan");
    EXPECT_EQ(after(lines, clan), f.menus->text("Rovudude.c:Ladder"));
    EXPECT_EQ(f.rowOf(clan)->colour, textColor(6) & 0xFFFFFF);
}

TEST(GameInfoPopup, DisabledSpellsWeaponsAndArmour) {
    PopupFixture f;
    qor::testdata::ThingDbBuilder things;
    things.addSpell(1).flags = 0x01000000;
    things.addSpell(2).flags = 0x01000000; // allowed below
    things.addSpell(3).flags = 0x00000001; // never disabled: not a spell a host can turn off
    things.db.spells[0].title = "SPELL_ONE_TITLE";
    f.menus->thingDb = &things.db;
    f.menus->weaponRuleKey = [](std::uint32_t bit) -> std::optional<std::string> {
        return bit < 3 ? std::optional<std::string>("weapon" + std::to_string(bit)) : std::nullopt;
    };
    f.menus->armourRuleKey = [](std::uint32_t bit) -> std::optional<std::string> {
        return bit == 5 ? std::optional<std::string>("armour5") : std::nullopt;
    };
    f.game.gameFlags = 0x2000;
    f.game.extraByte = 0x81;
    f.game.extraBytes.fill(0);
    f.game.extraBytes[0] = 0x04; // spell 2 allowed
    f.game.extraWordA = ~0x2u;   // weapon bit 1 disabled
    f.game.extraWordB = ~0x1u;   // armour bit 0 has no rule
    std::vector<std::string> lines = f.show();
    EXPECT_EQ(after(lines, f.menus->text("Rovudude.c:Resolution")), "800x600");
    const std::string spells = f.menus->text("Rovudude.c:DisabledSpells");
    EXPECT_EQ(after(lines, spells), f.menus->text("SPELL_ONE_TITLE"));
    EXPECT_EQ(after(lines, spells, 2), " ");
    EXPECT_EQ(f.rowOf(f.menus->text("SPELL_ONE_TITLE"))->colour, textColor(4) & 0xFFFFFF);
    EXPECT_EQ(after(lines, f.menus->text("Rovudude.c:DisabledWeapons")), f.menus->text("weapon1"));
    EXPECT_EQ(after(lines, f.menus->text("Rovudude.c:DisabledWeapons"), 2), " ");
    EXPECT_EQ(after(lines, f.menus->text("Rovudude.c:DisabledArmor")), f.menus->text("Rovudude.c:None"));
    EXPECT_EQ(lines.back(), f.menus->text("Rovudude.c:None"));

    // All allowed, and a resolution out of the table.
    f.game.extraBytes.fill(0xFF);
    f.game.extraWordA = 0xFFFFFFFF;
    f.game.extraByte = 3;
    lines = f.show();
    EXPECT_EQ(after(lines, f.menus->text("Rovudude.c:Resolution")), " ");
    EXPECT_EQ(after(lines, spells), f.menus->text("Rovudude.c:None"));
    EXPECT_EQ(after(lines, f.menus->text("Rovudude.c:DisabledWeapons")), f.menus->text("Rovudude.c:None"));
    EXPECT_EQ(after(lines, f.menus->text("Rovudude.c:DisabledWeapons"), 2), " ");
}

TEST(GameInfoPopup, AShortSpellBitmapShowsNoDisabledSpells) {
    qor::testdata::ThingDbBuilder things;
    for (std::uint32_t id : {1u, 130u, 136u})
        things.addSpell(id).flags = 0x04000000;
    const std::array<std::uint8_t, 20> noneAllowed{};
    struct Case {
        std::size_t size;
        std::vector<std::uint32_t> disabled;
    };
    for (const Case& c : {Case{20, {1, 130, 136}}, {18, {1, 130, 136}}, {17, {}}, {1, {}}, {0, {}}}) {
        EXPECT_EQ(disabledSpells(std::span(noneAllowed.data(), c.size), &things.db), c.disabled) << c.size;
    }
    EXPECT_TRUE(disabledSpells(noneAllowed, nullptr).empty());

    PopupFixture f;
    f.menus->thingDb = &things.db;
    f.game.gameFlags = 0x2000;
    Menus::GameInfoRow row = Menus::GameInfoRow::of(f.game);
    row.allowedSpells = std::span(noneAllowed.data(), 10);
    const std::vector<std::string> lines = f.show(row);
    EXPECT_EQ(after(lines, f.menus->text("Rovudude.c:DisabledSpells")), f.menus->text("Rovudude.c:None"));
}

// The menus as the program builds them, with a browser: the browser's
// request for a row's details opens the popup with that row.
TEST(GameInfoPopup, TheBrowsersDetailsRequestOpensIt) {
    test::SoftwareTarget target(640, 480);
    qor::testdata::TempFolder fonts;
    std::unique_ptr<Font> font = Font::load(target.renderer, fonts.path());
    qor::lobby::GameFinder::Options options;
    options.useLobby = false;
    options.useLan = false;
    BrowserScreen browser(*font, options);
    MenusFixture f;
    f.menus->browser = &browser;
    f.menus->openGameList(f.clock);
    f.settle();
    // Nothing found yet: the empty table says so, and what Join does then.
    EXPECT_EQ(browser.emptyNote, "No game answered the search.\nClick Join to type the address of a game.");
    qor::lobby::FoundGame game = qor::lobby::freshGame({0x0A000001, 18590});
    game.name = "Picked";
    browser.pendingClick = BrowserScreen::Click{game, 600, 400};
    SDL_Event motion{};
    motion.type = SDL_EVENT_MOUSE_MOTION;
    motion.motion.x = 1;
    motion.motion.y = 1;
    f.menus->handleEvent(motion, 640, 480, f.clock);
    EXPECT_FALSE(browser.pendingClick);
    EXPECT_EQ(f.menus->infoAddress, "10.0.0.1:18590");
    const auto& rows = f.menus->screen->find(10034)->rows;
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows[1].text, "Picked");
    int left = 0, top = 0;
    f.menus->screen->find(10033)->screenPosition(left, top);
    EXPECT_EQ(std::make_pair(left, top), std::make_pair(470, 331));
}

} // namespace
} // namespace qorsdl
