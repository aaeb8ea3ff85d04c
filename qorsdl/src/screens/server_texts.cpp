#include "qorsdl/src/screens/server_texts.h"

#include <array>

namespace qorsdl {

namespace {

constexpr std::array<const char*, 18> kSpellResults{
    "plyrspel.c:SpellOK",
    "plyrspel.c:SpellInUse",
    "execspel.c:UnseenTarget",
    "plyrspel.c:TooManySpells",
    "summon.c:CreatureControlFailed",
    "glyph.c:TooManyGlyphs",
    "Spell.c:DuplicateGlyphSpell",
    "glyph.c:CantCastGlyph",
    "plyrspel.c:BadTarget",
    "plyrspel.c:BadSkill",
    "plyrspel.c:Illegal",
    "plyrspel.c:NotEnoughManaCast",
    "spell.c:NotEnoughManaGlyph",
    "plyrspel.c:SpellRestrictedByFlag",
    "plyrspel.c:SpellNotStartedWarCry",
    "spell.c:SpellCancelledByWarCry",
    "plyrspel.c:SpellRestrictedByBall",
    "plyrspel.c:SpellRestrictedByCrown",
};

constexpr std::array<const char*, 8> kAbilityResults{
    "ability.c:AbilityOK",
    "ability.c:AbilityInUse",
    "ability.c:AbilityNotReady",
    "ability.c:BadSkill",
    "ability.c:Illegal",
    "ability.c:AbilityRestrictedByFlag",
    "ability.c:AbilityRestrictedWhileJumping",
    "player.c:TooHeavy",
};

constexpr std::array<const char*, 4> kAfflictions{
    "atckexec.c:PlayerStunned",
    "atckexec.c:PlayerConfused",
    "atckexec.c:PlayerPoisoned",
    "player.c:TooHeavy",
};

constexpr std::array<const char*, 10> kTeamColours{
    "advserv.wnd:None",
    "modifier.db:MaterialTeamRedDesc",
    "modifier.db:MaterialTeamBlueDesc",
    "modifier.db:MaterialTeamGreenDesc",
    "modifier.db:MaterialTeamCyanDesc",
    "modifier.db:MaterialTeamYellowDesc",
    "modifier.db:MaterialTeamVioletDesc",
    "modifier.db:MaterialTeamBlackDesc",
    "modifier.db:MaterialTeamWhiteDesc",
    "modifier.db:MaterialTeamOrangeDesc",
};

constexpr std::array<const char*, 5> kKeyKinds{
    "objcoll.c:NullKey", "objcoll.c:SilverKey", "objcoll.c:GoldKey", "objcoll.c:RubyKey", "objcoll.c:SapphireKey",
};

std::uint32_t u32At(const std::uint8_t* b, std::size_t length, std::size_t at) {
    if (length < at + 4)
        return 0;
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// A zero-ended text within [from, to) of the message.
std::string textAt(const std::uint8_t* b, std::size_t from, std::size_t to) {
    std::string s;
    for (std::size_t i = from; i < to && b[i] != 0; ++i)
        s.push_back(static_cast<char>(b[i]));
    return s;
}

struct Composer {
    const ServerTextSources& src;
    ServerText out;

    std::string text(const std::string& key) const { return src.text(key); }
    std::string fill(const std::string& key, std::vector<std::string> args) const {
        return fillKeyText(text(key), args);
    }
    std::string colour(std::uint32_t team) const { return text(teamColourKey(team)); }
    std::optional<std::string> player(std::uint32_t id) const {
        return src.playerName ? src.playerName(id) : std::nullopt;
    }
    std::optional<std::string> team(std::uint32_t id) const { return src.teamName ? src.teamName(id) : std::nullopt; }
    void line(std::string s) { out.lines.push_back(std::move(s)); }
};

} // namespace

std::string fillKeyText(std::string_view format, const std::vector<std::string>& arguments) {
    std::string out;
    out.reserve(format.size());
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (c != '%' || i + 1 >= format.size()) {
            out.push_back(c);
            continue;
        }
        const char k = format[i + 1];
        if (k == 'S' || k == 's' || k == 'd') {
            if (next < arguments.size())
                out += arguments[next];
            ++next;
            ++i;
        } else if (k == '%') {
            out.push_back('%');
            ++i;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string teamColourKey(std::uint32_t team) {
    return team < kTeamColours.size() ? kTeamColours[team] : "team.c:NoTeam";
}

ServerText informText(const std::uint8_t* b, std::size_t length, const ServerTextSources& sources) {
    if (!b || length < 2 || !sources.text)
        return {};
    Composer c{sources, {}};
    const std::uint8_t sub = b[1];
    const std::uint32_t value = u32At(b, length, 2);
    const std::uint32_t value2 = u32At(b, length, 6);
    const auto name = [&] { return c.player(value); };
    switch (sub) {
        case 0:
            if (value < kSpellResults.size())
                c.line(c.text(kSpellResults[value]));
            break;
        case 1:
            c.line(c.fill("plyrspel.c:SpellCastSuccess", {sources.spellName ? sources.spellName(value) : ""}));
            break;
        case 2:
            if (value < kAbilityResults.size())
                c.line(c.text(kAbilityResults[value]));
            break;
        case 3:
            if (auto n = name())
                c.line(c.fill("netserv.c:PlayerTimeout", {*n}));
            break;
        case 4:
            if (auto n = name()) {
                c.line(c.fill("objcoll.c:FlagRetrieveNotice", {*n}));
                c.out.sound = 305;
            }
            break;
        case 5:
        case 6:
        case 7:
            if (auto n = name()) {
                static constexpr std::array<const char*, 3> kKeys{
                    "objcoll.c:FlagCaptureNotice", "objcoll.c:FlagPickupNotice", "drop.c:FlagDropNotice"};
                static constexpr std::array<std::int32_t, 3> kSounds{306, 303, 304};
                c.line(c.fill(kKeys[sub - 5], {*n, c.colour(value2)}));
                c.out.sound = kSounds[sub - 5];
            }
            break;
        case 8:
            c.line(c.fill("update.c:FlagRespawnNotice", {c.colour(value)}));
            c.out.sound = 305;
            break;
        case 9:
            if (auto t = c.team(value2)) {
                if (auto n = name())
                    c.line(c.fill("objcoll.c:FlagBallNotice", {*n, *t}));
                else
                    c.line(c.fill("objcoll.c:FlagBallUnknownNotice", {*t}));
            }
            break;
        case 10:
        case 11:
            if (auto n = name()) {
                if (auto t = c.team(value2))
                    c.line(c.fill(sub == 10 ? "pickup.c:PickUpTeamCrown" : "drop.c:DropTeamCrown", {*n, *t}));
                else
                    c.line(c.fill(sub == 10 ? "pickup.c:PickUpCrown" : "drop.c:DropCrown", {*n}));
            }
            break;
        case 12:
            c.line(c.text("Netserv.c:InObservationMode"));
            if (value != 0)
                c.line(c.text("Netserv.c:PressJump"));
            break;
        case 13:
            if (value < kAfflictions.size())
                c.line(c.text(kAfflictions[value]));
            break;
        case 15:
            if (sources.showSigns && length >= 3) {
                const std::string key = textAt(b, 3, length);
                if (b[2] == 0)
                    c.line(c.text(key));
                else
                    c.line(c.fill("use.c:SignSays", {c.text(key)}));
            }
            break;
        case 16:
            c.line(c.fill("pickup.c:WrongTeam", {c.colour(value)}));
            break;
        case 17:
            c.out.dialog = true;
            c.out.dialogTitle = c.text("guiserv.c:Notice");
            c.out.dialogText = c.text("Rovudude.c:ErrChangedClass");
            break;
        case 18:
        case 19:
        case 20:
            if (auto n = name()) {
                static constexpr std::array<const char*, 3> kKeys{
                    "objcoll.c:PlayerExited", "objcoll.c:PlayerExitedWarp", "GeneralPrint:SecretFoundOther"};
                c.line(c.fill(kKeys[sub - 18], {*n}));
            }
            break;
        case 21:
            c.line(fillKeyText(c.text("use.c:SignSays"),
                               {c.fill("GeneralPrint:AdvanceToStage1", {std::to_string(value)})}));
            break;
        default:
            break;
    }
    return std::move(c.out);
}

std::string nameList(const std::vector<std::string>& names, std::string_view lastJoint) {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            out += i + 1 == names.size() ? lastJoint : std::string_view(", ");
        out += names[i];
    }
    return out;
}

ServerText gauntletText(const std::uint8_t* b, std::size_t length, const ServerTextSources& sources) {
    if (!b || length < 2 || !sources.text || b[0] != 0xF0)
        return {};
    Composer c{sources, {}};
    GameOverPenalty& penalty = c.out.penalty;
    const std::uint8_t sub = b[1];
    if (sub >= 30 && sub <= 32) {
        if (length < 5 || !sources.playerName)
            return {};
        const std::uint32_t thing = b[2];
        const std::uint32_t id = static_cast<std::uint32_t>(b[3]) | static_cast<std::uint32_t>(b[4]) << 8;
        const auto who = sources.playerName(id);
        if (!who)
            return {};
        const auto& source = sub == 30 ? sources.spellName : sub == 31 ? sources.creatureName : sources.abilityName;
        const std::string thingName = source ? source(thing) : std::string();
        static constexpr std::array<std::array<const char*, 2>, 3> kKeys{{
            {"plyrspel.c:AwardSpell", "plyrspel.c:AwardSpellToOther"},
            {"PlyrGide.c:AwardGuide", "PlyrGide.c:AwardGuideToOther"},
            {"ComAblty.c:AwardAbility", "ComAblty.c:AwardAbilityToOther"},
        }};
        const auto& keys = kKeys[sub - 30];
        if (id == sources.localPlayer)
            c.line(c.fill(keys[0], {thingName}));
        else
            c.line(c.fill(keys[1], {*who, thingName}));
    } else if (sub == 2 && length >= 8) {
        // A quest game over takes its penalty at once: the player hears of
        // it as it happens, the spells, skills and beasts by name below.
        c.line("Your extra lives are spent: the quest takes half your gold and some of what you carry and know.");
        penalty.begins = true;
    } else if (sub >= 17 && sub <= 19 && length >= 4) {
        const std::uint32_t what = static_cast<std::uint32_t>(b[2]) | static_cast<std::uint32_t>(b[3]) << 8;
        const auto& source = sub == 17 ? sources.spellName : sub == 18 ? sources.abilityName : sources.creatureName;
        const std::string name = source ? source(what) : std::string();
        if (!name.empty()) {
            c.line(sub == 19 ? "You forgot how to summon " + name + "." : "You lost " + name + ".");
            (sub == 19 ? penalty.forgotten : penalty.lost).push_back(name);
        }
    } else if (sub == 33 && length >= 52) {
        const std::string key = textAt(b, 2, 51);
        const std::uint8_t kind = b[51];
        const std::string kindName = kind < kKeyKinds.size() ? c.text(kKeyKinds[kind]) : std::string();
        c.line(fillKeyText(c.text(key), {kindName}));
    }
    return std::move(c.out);
}

} // namespace qorsdl
