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
        refuse(std::string(section) + " version " + std::to_string(version) + " is newer than the host reads");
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
                        refuse("Attrib: character kind " + std::to_string(a.characterKind) + " does not fit the game",
                               true);
                    if (a.version < 5 && quest)
                        refuse("Attrib: no character kind for a quest game", true);
                    if (a.name.size() > 24)
                        refuse("Attrib: name too long");
                    if (a.version >= 3 &&
                        static_cast<std::int64_t>(a.extraLives) > std::int64_t{gameLimit(world, "MaxExtraLives")})
                        refuse("Attrib: more extra lives than the game allows");
                    characterClass = a.characterClass;
                    break;
                }
                case 3: {
                    const auto st = qor::player::readStatus(d, n);
                    checkVersion(st.version, 2, "Status");
                    if (st.body) {
                        if (!solo)
                            refuse("Status outside a solo game");
                        if (!std::isfinite(st.body->experience) || st.body->experience < 0)
                            refuse("Status: experience is negative or not a number");
                    }
                    break;
                }
                case 4: {
                    const auto inv = qor::player::readInventory(d, n, things);
                    checkVersion(inv.version, 3, "Inventory");
                    if (!inv.body)
                        break;
                    if (!solo && !quest)
                        refuse("Inventory outside solo and quest games");
                    if (quest && inv.body->items.size() > questItemLimit)
                        refuse("Inventory: more items than a quest character carries");
                    if (quest) {
                        std::map<std::string_view, int> counts;
                        for (const auto& item : inv.body->items)
                            ++counts[item.typeName];
                        for (std::string_view potion : limitedPotions)
                            if (counts[potion] > 9)
                                refuse("Inventory: more than 9 of " + std::string(potion));
                        if (counts["InfinitePainWand"] > gameLimit(world, "ForceOfNatureStaffLimit"))
                            refuse("Inventory: more staffs than the game allows");
                    }
                    break;
                }
                case 5: {
                    const auto book = qor::player::readSpellbook(d, n);
                    checkVersion(book.version, 3, "Spellbook");
                    if (!book.entries)
                        break;
                    if (!solo && !quest)
                        refuse("Spellbook outside solo and quest games");
                    if (book.entries->size() > 137)
                        refuse("Spellbook: too many entries");
                    if (quest && characterClass != 0)
                        for (const auto& e : *book.entries) {
                            if ((book.version < 2 ? 3u : e.level) > 3)
                                refuse("Spellbook: " + e.name + " above level 3");
                            // A name the spell table lacks is spell 0, which
                            // no quest allows either.
                            if (!isQuestLegalSpell(qor::things::spellId(e.name).value_or(0)))
                                refuse("Spellbook: " + e.name + " is not a quest spell");
                        }
                    break;
                }
                case 6: {
                    const auto e = qor::player::readEnchantment(d, n, characterClass != 0);
                    checkVersion(e.version, 5, "Enchantment");
                    if (e.entries && !solo)
                        refuse("Enchantment outside a solo game");
                    break;
                }
                case 8: {
                    const auto g = qor::player::readFieldGuide(d, n);
                    checkVersion(g.version, 1, "FieldGuide");
                    if (!g.names)
                        break;
                    if (!solo && !quest)
                        refuse("FieldGuide outside solo and quest games");
                    if (g.names->size() > 41)
                        refuse("FieldGuide: too many entries");
                    if (quest)
                        for (const std::string& name : *g.names)
                            if (!isQuestLegalCreature(static_cast<std::uint32_t>(fieldGuideIndex(name))))
                                refuse("FieldGuide: " + name + " is not a quest creature");
                    break;
                }
                case 9: {
                    const auto j = qor::player::readJournal(d, n);
                    checkVersion(j.version, 1, "Journal");
                    if (j.entries && !solo)
                        refuse("Journal outside a solo game");
                    break;
                }
                case 10: {
                    if (flags & arenaFlag)
                        break;
                    const auto g = qor::player::readGameData(d, n);
                    checkVersion(g.version, 5, "GameData");
                    if (g.version >= 2 && g.questVariablesVersion > 1)
                        refuse("GameData: quest variables version " + std::to_string(g.questVariablesVersion));
                    if (g.version >= 3 && g.magicWallsVersion != 1)
                        refuse("GameData: magic walls version " + std::to_string(g.magicWallsVersion));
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
        return {true, false, e.what()};
    }
    return {};
}

} // namespace qor::server
