#include "server/saves/player_file_checks.h"

#include "server/combat/damage.h"
#include "server/items/quest_item_legality.h"
#include "server/world/world.h"

#include "qor/core/float_to_int.h"
#include "qor/player/game_data_section.h"
#include "qor/player/identity_sections.h"
#include "qor/player/inventory_section.h"
#include "qor/player/list_sections.h"
#include "qor/things/spells.h"

#include <array>
#include <cmath>
#include <exception>
#include <map>
#include <string_view>

namespace qor::server {

namespace {

constexpr std::uint32_t soloFlag = world_flag::Solo, questFlag = world_flag::Quest, arenaFlag = world_flag::Arena;
constexpr std::size_t questItemLimit = 0xA00;

constexpr std::array<std::string_view, 12> limitedPotions{
    "RedPotion",          "BluePotion",          "CurePoisonPotion",      "HastePotion",
    "InvisibilityPotion", "ShieldPotion",        "VampirismPotion",       "FireProtectPotion",
    "ShockProtectPotion", "PoisonProtectPotion", "InvulnerabilityPotion", "InfravisionPotion"};

struct Refused {
    std::string reason;
    bool wrongKind = false;
};

[[noreturn]] void refuse(std::string reason, bool wrongKind = false) {
    throw Refused{std::move(reason), wrongKind};
}

std::int32_t gameLimit(const World& w, std::string_view name) {
    return qor::floatToInt32(static_cast<double>(w.gameNumber(name)));
}

void checkVersion(std::uint16_t version, std::uint16_t newest, const char* section) {
    if (version > newest)
        refuse("its " + std::string(section) + " section is of version " + std::to_string(version) +
               ", newer than this host reads");
}

} // namespace

FileRefusal checkPlayerFile(const qor::player::PlayerFile& file, const World& world,
                            const qor::things::ThingDb& things) {
    const std::uint32_t flags = world.flags;
    const bool solo = (flags & soloFlag) != 0, quest = (flags & questFlag) != 0;
    std::uint8_t characterClass = 0;
    try {
        for (const auto& s : file.sections) {
            const std::uint8_t* d = s.data.data();
            const std::size_t n = s.data.size();
            switch (s.id) {
                case 2: {
                    const auto a = qor::player::readAttrib(d, n);
                    checkVersion(a.version, 5, "Attrib");
                    if (a.version == 5 && ((a.characterKind == 4) != quest))
                        refuse("its character kind " + std::to_string(a.characterKind) + " does not fit this game",
                               true);
                    if (a.version < 5 && quest)
                        refuse("it names no character kind, which a quest needs", true);
                    if (a.name.size() > 24)
                        refuse("its name is " + std::to_string(a.name.size()) + " characters long, more than 24");
                    if (a.version >= 3 &&
                        static_cast<std::int64_t>(a.extraLives) > std::int64_t{gameLimit(world, "MaxExtraLives")})
                        refuse("it has " + std::to_string(a.extraLives) + " extra lives, more than this game allows");
                    // Only the game's three classes have numbers and tables;
                    // any other would play on another class's.
                    if (a.characterClass > 2)
                        refuse("its class " + std::to_string(a.characterClass) +
                               " is none of the game's (warrior 0, wizard 1, conjurer 2)");
                    characterClass = a.characterClass;
                    break;
                }
                case 3: {
                    const auto st = qor::player::readStatus(d, n);
                    checkVersion(st.version, 2, "Status");
                    if (st.body) {
                        if (!solo)
                            refuse("it holds a solo character's health and experience, which only a solo game takes");
                        if (!std::isfinite(st.body->experience) || st.body->experience < 0)
                            refuse("its experience is negative or not a number");
                    }
                    break;
                }
                case 4: {
                    const auto inv = qor::player::readInventory(d, n, things);
                    checkVersion(inv.version, 3, "Inventory");
                    if (!inv.body)
                        break;
                    if (!solo && !quest)
                        refuse("it carries items, which only solo and quest games take");
                    if (quest && inv.body->items.size() > questItemLimit)
                        refuse("it carries " + std::to_string(inv.body->items.size()) +
                               " items, more than a quest character may (" + std::to_string(questItemLimit) + ")");
                    if (quest) {
                        std::map<std::string_view, int> counts;
                        for (const auto& item : inv.body->items)
                            ++counts[item.typeName];
                        for (std::string_view potion : limitedPotions)
                            if (counts[potion] > 9)
                                refuse("it carries more than 9 of " + std::string(potion));
                        if (counts["InfinitePainWand"] > gameLimit(world, "ForceOfNatureStaffLimit"))
                            refuse("it carries more staffs than this game allows");
                    }
                    break;
                }
                case 5: {
                    const auto book = qor::player::readSpellbook(d, n);
                    checkVersion(book.version, 3, "Spellbook");
                    if (!book.entries)
                        break;
                    if (!solo && !quest)
                        refuse("it knows spells, which only solo and quest games take");
                    if (book.entries->size() > 137)
                        refuse("its spell book has more entries than there are spells");
                    if (quest && characterClass != 0)
                        for (const auto& e : *book.entries) {
                            if ((book.version < 2 ? 3u : e.level) > 3)
                                refuse("its spell " + e.name + " is above level 3");
                            // A name the spell table lacks is spell 0, which
                            // no quest allows either.
                            if (!isQuestLegalSpell(qor::things::spellId(e.name).value_or(0)))
                                refuse("its spell " + e.name + " is not one a quest gives");
                        }
                    break;
                }
                case 6: {
                    const auto e = qor::player::readEnchantment(d, n, characterClass != 0);
                    checkVersion(e.version, 5, "Enchantment");
                    if (e.entries && !solo)
                        refuse("it holds lasting enchantments, which only a solo game takes");
                    break;
                }
                case 8: {
                    const auto g = qor::player::readFieldGuide(d, n);
                    checkVersion(g.version, 1, "FieldGuide");
                    if (!g.names)
                        break;
                    if (!solo && !quest)
                        refuse("it knows creatures, which only solo and quest games take");
                    if (g.names->size() > 41)
                        refuse("its field guide has more entries than there are creatures");
                    if (quest)
                        for (const std::string& name : *g.names)
                            if (!isQuestLegalCreature(static_cast<std::uint32_t>(fieldGuideIndex(name))))
                                refuse("its field guide's " + name + " is not a creature a quest teaches");
                    break;
                }
                case 9: {
                    const auto j = qor::player::readJournal(d, n);
                    checkVersion(j.version, 1, "Journal");
                    if (j.entries && !solo)
                        refuse("it holds a journal, which only a solo game takes");
                    break;
                }
                case 10: {
                    if (flags & arenaFlag)
                        break;
                    const auto g = qor::player::readGameData(d, n);
                    checkVersion(g.version, 5, "GameData");
                    if (g.version >= 2 && g.questVariablesVersion > 1)
                        refuse("its quest variables are of version " + std::to_string(g.questVariablesVersion) +
                               ", newer than this host reads");
                    if (g.version >= 3 && g.magicWallsVersion != 1)
                        refuse("its magic walls are of version " + std::to_string(g.magicWallsVersion) +
                               ", which this host does not read");
                    break;
                }
                case 11:
                    checkVersion(qor::player::readPad(d, n).version, 1, "Pad");
                    break;
                default:
                    break;
            }
        }
    } catch (const Refused& r) {
        return {true, r.wrongKind, r.reason};
    } catch (const std::exception& e) {
        return {true, false, std::string("it cannot be read (") + e.what() + ")"};
    }
    return {};
}

} // namespace qor::server
