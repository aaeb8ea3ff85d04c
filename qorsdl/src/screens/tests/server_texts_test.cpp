// The host's message texts: the filler, the team colour keys, MSG_INFORM's
// sub-codes and MSG_GAUNTLET's awards and keys, short and hostile messages.
#include "qorsdl/src/screens/server_texts.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace qorsdl {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Keys stand for their texts but for a few formats.
ServerTextSources sources() {
    static const std::map<std::string, std::string> kTexts{
        {"objcoll.c:FlagCaptureNotice", "%s took the %s flag"},
        {"advserv.wnd:None", "no"},
        {"modifier.db:MaterialTeamRedDesc", "red"},
        {"plyrspel.c:AwardSpell", "You learn %s"},
        {"plyrspel.c:AwardSpellToOther", "%s learns %s"},
        {"use.c:SignSays", "Sign: %s"},
        {"GeneralPrint:AdvanceToStage1", "Stage %d"},
        {"objcoll.c:SilverKey", "silver"},
        {"quest:KeyFound", "A %s key"},
        {"netserv.c:PlayerTimeout", "%s timed out"},
    };
    ServerTextSources s;
    s.text = [](const std::string& key) {
        const auto it = kTexts.find(key);
        return it == kTexts.end() ? key : it->second;
    };
    s.playerName = [](std::uint32_t id) -> std::optional<std::string> {
        if (id == 7)
            return "Hero";
        if (id == 9)
            return "%s%n%d";
        return std::nullopt;
    };
    s.teamName = [](std::uint32_t id) -> std::optional<std::string> {
        return id == 2 ? std::optional<std::string>("Blues") : std::nullopt;
    };
    s.spellName = [](std::uint32_t id) { return id == 4 ? std::string("Fireball") : std::string(); };
    s.localPlayer = 7;
    return s;
}

Bytes inform(std::uint8_t sub, std::uint32_t value, std::uint32_t value2) {
    Bytes b{0xA9, sub};
    for (std::uint32_t v : {value, value2})
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return b;
}

std::vector<std::string> informLines(const Bytes& b) {
    return informText(b.data(), b.size(), sources()).lines;
}

TEST(FillKeyText, PlaceholdersAndPercents) {
    EXPECT_EQ(fillKeyText("%S has %d%% and %x", {"Hero", "5"}), "Hero has 5% and %x");
    EXPECT_EQ(fillKeyText("%s and %s", {"a"}), "a and ");
    EXPECT_EQ(fillKeyText("100%", {}), "100%");
    EXPECT_EQ(fillKeyText("%s", {"%s%d"}), "%s%d"); // an argument is never a format
}

TEST(TeamColourKey, TenColoursThenNoTeam) {
    EXPECT_EQ(teamColourKey(0), "advserv.wnd:None");
    EXPECT_EQ(teamColourKey(9), "modifier.db:MaterialTeamOrangeDesc");
    EXPECT_EQ(teamColourKey(10), "team.c:NoTeam");
}

TEST(InformText, SubCodes) {
    struct Case {
        Bytes message;
        std::vector<std::string> lines;
        std::int32_t sound;
    };
    const Case cases[] = {
        {inform(0, 3, 0), {"plyrspel.c:TooManySpells"}, 0},
        {inform(0, 18, 0), {}, 0},
        {inform(1, 4, 0), {"plyrspel.c:SpellCastSuccess"}, 0},
        {inform(2, 7, 0), {"player.c:TooHeavy"}, 0},
        {inform(2, 8, 0), {}, 0},
        {inform(3, 7, 0), {"Hero timed out"}, 0},
        {inform(3, 8, 0), {}, 0}, // nobody of that id
        {inform(5, 7, 1), {"Hero took the red flag"}, 306},
        {Bytes{0xA9, 5, 7, 0, 0, 0}, {"Hero took the no flag"}, 306}, // value2 cut off: team 0
        {inform(9, 8, 2), {"objcoll.c:FlagBallUnknownNotice"}, 0},
        {inform(9, 7, 3), {}, 0}, // no such team
        {inform(10, 7, 2), {"pickup.c:PickUpTeamCrown"}, 0},
        {inform(11, 7, 3), {"drop.c:DropCrown"}, 0},
        {inform(12, 0, 0), {"Netserv.c:InObservationMode"}, 0},
        {inform(12, 1, 0), {"Netserv.c:InObservationMode", "Netserv.c:PressJump"}, 0},
        {inform(13, 4, 0), {}, 0},
        {inform(14, 0, 0), {}, 0},
        {inform(21, 2, 0), {"Sign: Stage 2"}, 0},
        {inform(3, 9, 0), {"%s%n%d timed out"}, 0}, // a name is an argument only
        {inform(99, 0, 0), {}, 0},
        {Bytes{0xA9}, {}, 0},
    };
    for (const Case& c : cases) {
        const ServerText t = informText(c.message.data(), c.message.size(), sources());
        EXPECT_EQ(t.lines, c.lines) << int(c.message.size() > 1 ? c.message[1] : -1);
        EXPECT_EQ(t.sound, c.sound);
    }
    const Bytes sign{0xA9, 15, 1, 'q', 'u', 'e', 's', 't', ':', 'K'};
    EXPECT_EQ(informLines(sign), std::vector<std::string>{"Sign: quest:K"});
    const ServerText notice = informText(inform(17, 0, 0).data(), 10, sources());
    EXPECT_TRUE(notice.lines.empty());
    EXPECT_TRUE(notice.dialog);
    EXPECT_EQ(notice.dialogText, "Rovudude.c:ErrChangedClass");
    ServerTextSources none;
    EXPECT_TRUE(informText(inform(12, 0, 0).data(), 10, none).lines.empty());
}

TEST(GauntletText, AwardsAndKeys) {
    const Bytes own{0xF0, 30, 4, 7, 0};
    EXPECT_EQ(gauntletText(own.data(), own.size(), sources()).lines, std::vector<std::string>{"You learn Fireball"});
    const Bytes other{0xF0, 30, 4, 9, 0};
    EXPECT_EQ(gauntletText(other.data(), other.size(), sources()).lines,
              std::vector<std::string>{"%s%n%d learns Fireball"});
    const Bytes unknown{0xF0, 31, 4, 8, 0};
    EXPECT_TRUE(gauntletText(unknown.data(), unknown.size(), sources()).lines.empty());
    const Bytes shortOne{0xF0, 30, 4, 7};
    EXPECT_TRUE(gauntletText(shortOne.data(), shortOne.size(), sources()).lines.empty());
    const Bytes guide{0xF0, 31, 4, 7, 0}; // no creature source: an empty name
    EXPECT_EQ(gauntletText(guide.data(), guide.size(), sources()).lines,
              std::vector<std::string>{"PlyrGide.c:AwardGuide"});

    Bytes key(52, 0);
    key[0] = 0xF0;
    key[1] = 33;
    const std::string name = "quest:KeyFound";
    std::copy(name.begin(), name.end(), key.begin() + 2);
    key[51] = 1;
    EXPECT_EQ(gauntletText(key.data(), key.size(), sources()).lines, std::vector<std::string>{"A silver key"});
    // A key of 49 bytes without its zero ends at the kind byte.
    std::fill(key.begin() + 2, key.begin() + 51, 'k');
    key[51] = 9;
    EXPECT_EQ(gauntletText(key.data(), key.size(), sources()).lines, std::vector<std::string>{std::string(49, 'k')});
    EXPECT_TRUE(gauntletText(key.data(), 51, sources()).lines.empty());
    key[0] = 0xA9;
    EXPECT_TRUE(gauntletText(key.data(), key.size(), sources()).lines.empty());
}

} // namespace
} // namespace qorsdl

namespace qorsdl {
namespace {

// A quest's game over says its penalty as it is taken: the gold with the
// game over itself, then each spell lost by name; a spell the table does
// not name, or a message cut short, says nothing.
TEST(GauntletText, AGameOversPenaltyIsSaid) {
    const Bytes over{0xF0, 2, 0, 0, 3, 0, 12, 0, 2, 0, 0, 0, 0, 0};
    const ServerText overText = gauntletText(over.data(), over.size(), sources());
    const auto& said = overText.lines;
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find("half your gold"), std::string::npos) << said[0];
    EXPECT_TRUE(overText.penalty.begins) << "the game over begins the window's account";
    const Bytes spell{0xF0, 17, 4, 0};
    const ServerText spellText = gauntletText(spell.data(), spell.size(), sources());
    EXPECT_EQ(spellText.lines, std::vector<std::string>{"You lost Fireball."});
    EXPECT_EQ(spellText.penalty.lost, std::vector<std::string>{"Fireball"});
    EXPECT_FALSE(spellText.penalty.begins);
    const Bytes unnamed{0xF0, 17, 5, 0};
    EXPECT_TRUE(gauntletText(unnamed.data(), unnamed.size(), sources()).lines.empty());
    EXPECT_FALSE(gauntletText(unnamed.data(), unnamed.size(), sources()).penalty.any());
    const Bytes cut{0xF0, 17, 4};
    EXPECT_TRUE(gauntletText(cut.data(), cut.size(), sources()).lines.empty());
    const Bytes shortOver{0xF0, 2, 0, 0};
    EXPECT_TRUE(gauntletText(shortOver.data(), shortOver.size(), sources()).lines.empty());
    EXPECT_FALSE(gauntletText(shortOver.data(), shortOver.size(), sources()).penalty.any());
    // An award is no penalty.
    const Bytes award{0xF0, 30, 4, 1, 0};
    EXPECT_FALSE(gauntletText(award.data(), award.size(), sources()).penalty.any());
}

} // namespace
} // namespace qorsdl
