#include "qorsdl/src/draw/thing_art.h"
#include "qorsdl/src/ingame/inventory.h"
#include "qorsdl/src/map_view/player_art.h"

#include "client/world.h"
#include "qor/tables/modifier_db.h"
#include "qor/things/type_bits.h"

#include <array>
#include <string>

namespace qorsdl {
namespace {

constexpr std::uint32_t kWand = 0x1000, kWeapon = 0x1000000, kArmor = 0x2000000;
constexpr std::uint32_t kQuiver = 0x2, kBow = 0x4;
constexpr std::uint32_t kHelmet = 0x1, kShield = 0x2, kArmArmor = 0x8, kBoots = 0x20;

// Armour and weapon pieces by bit, without the "Male"/"Female" prefix.
constexpr std::array<const char*, 26> kArmourPieces{
    "StreetSneakers",  "MedievalCloak",       "StreetPants",  "MedievalPants", "LeatherLeggings", "ChainLeggings",
    "LeatherBoots",    "LeatherArmoredBoots", "PlateBoots",   "PlateLeggings", "StreetShirt",     "MedievalShirt",
    "LeatherArmbands", "PlateArms",           "WizardRobe",   "LeatherTunic",  "ChainTunic",      "PlateBreast",
    "ChainCoif",       "WizardHelm",          "ConjurerHelm", "LeatherHelm",   "PlateHelm",       "OrnateHelm",
    "RoundShield",     "KiteShield"};
constexpr std::array<const char*, 27> kWeaponPieces{"Flag",
                                                    "Quiver",
                                                    "Bow",
                                                    "Crossbow",
                                                    "Arrow",
                                                    "Bolt",
                                                    "Chakram",
                                                    "Shuriken",
                                                    "Sword",
                                                    "LongSword",
                                                    "GreatSword",
                                                    "Mace",
                                                    "Axe",
                                                    "OgreAxe",
                                                    "Hammer",
                                                    "Staff",
                                                    "StaffSulphorousFlare",
                                                    "StaffSulphorousShower",
                                                    "StaffLightning",
                                                    "StaffFireball",
                                                    "StaffTripleFireball",
                                                    "StaffForceOfNature",
                                                    "StaffDeathRay",
                                                    "StaffOblivionHalberd",
                                                    "StaffOblivionHeart",
                                                    "StaffOblivionWierdling",
                                                    "StaffOblivionOrb"};

struct DollRect {
    int left, top, right, bottom;
    bool contains(float x, float y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};
constexpr std::array<DollRect, 9> kDollRects{{{67, 30, 87, 47},
                                              {75, 0, 130, 40},
                                              {89, 41, 124, 92},
                                              {82, 93, 127, 148},
                                              {75, 149, 135, 200},
                                              {63, 41, 88, 102},
                                              {125, 41, 150, 83},
                                              {0, 0, 81, 200},
                                              {125, 0, 200, 200}}};

std::string pieceName(bool female, const char* piece) {
    return std::string(female ? "Female" : "Male") + piece;
}

} // namespace

int Inventory::dollSlotOf(std::uint32_t c, std::uint32_t s) {
    if ((c & kWeapon) && (s & kQuiver))
        return 0;
    if ((c & kWeapon) && !(c & kArmor))
        return (s & kBow) ? 8 : 7;
    if (c & kArmor) {
        if (s & kHelmet)
            return 1;
        if (s & 0x144)
            return 2;
        if (s & 0x90)
            return 3;
        if (s & kBoots)
            return 4;
        if (s & kShield)
            return 8;
        if (s & kArmArmor)
            return 5;
        if ((c & kWeapon) || (c & kWand))
            return 7;
        return -1;
    }
    return (c & kWand) ? 7 : -1;
}

void Inventory::drawDoll(SDL_Renderer* renderer, const qor::client::World& world, std::uint16_t localId, float x,
                         float y, float scale) {
    fillScaled(renderer, x, y, 200, 200, scale, 0, 0, 0, 255);
    const auto player = world.players.find(localId);
    if (player == world.players.end())
        return;
    const auto& p = player->second;
    const ColourSet colours = characterColours(p.look);
    const bool bald = p.look[0] == p.look[3] && p.look[1] == p.look[4] && p.look[2] == p.look[5];
    const std::string body = std::string(p.female ? "Female" : "Male") + (bald ? "BaldBase" : "Base");
    if (const auto* record = findImage(body); record && record->image)
        drawImage(renderer, *record->image, &colours, x, y, scale);
    for (std::uint32_t k = 0; k < 24; ++k)
        if (p.armourBits & (1u << k))
            drawDollPiece(renderer, pieceName(p.female, kArmourPieces[k]), 1u << k, true, world, localId, x, y, scale);
    if (p.armourBits & 0x2)
        drawDollPiece(renderer, "MaleMedievalCloakTop", 0x2, true, world, localId, x, y, scale);
    for (std::uint32_t k = 24; k < 26; ++k)
        if (p.armourBits & (1u << k))
            drawDollPiece(renderer, pieceName(p.female, kArmourPieces[k]), 1u << k, true, world, localId, x, y, scale);
    for (std::uint32_t k = 0; k < kWeaponPieces.size(); ++k) {
        if (!(p.weaponBits & (1u << k)))
            continue;
        // The female pictures have no ogre axe.
        const std::string name = (p.female && k == 13) ? std::string() : pieceName(p.female, kWeaponPieces[k]);
        drawDollPiece(renderer, name, 1u << k, false, world, localId, x, y, scale);
    }
}

void Inventory::drawDollPiece(SDL_Renderer* renderer, std::string_view name, std::uint32_t mask, bool isArmour,
                              const qor::client::World& world, std::uint16_t localId, float x, float y, float scale) {
    if (name.empty())
        return;
    const auto* record = findImage(name);
    if (!record || !record->image)
        return;
    ColourSet colours;
    const auto player = world.players.find(localId);
    const std::string_view flagName = isArmour ? qor::things::armorFlagName(mask) : qor::things::weaponFlagName(mask);
    const qor::things::ItemDef* def = nullptr;
    if (!flagName.empty())
        def = isArmour ? modifiers_.armor(flagName) : modifiers_.weapon(flagName);
    if (def && player != world.players.end()) {
        const auto& pieces = isArmour ? player->second.armour : player->second.weapons;
        std::optional<std::uint32_t> ids;
        if (const auto it = pieces.find(mask); it != pieces.end())
            ids = static_cast<std::uint32_t>(it->second[0]) | (static_cast<std::uint32_t>(it->second[1]) << 8) |
                  (static_cast<std::uint32_t>(it->second[2]) << 16) | (static_cast<std::uint32_t>(it->second[3]) << 24);
        applyItemColours(colours, *def, ids, modifiers_);
    }
    drawImage(renderer, *record->image, &colours, x, y, scale);
}

std::optional<std::uint16_t> Inventory::dollSlotAt(const qor::client::World& world, float x, float y) const {
    const float dx = x - 11, dy = y - 15;
    auto classesOf = [this](std::uint16_t type, std::uint32_t& c, std::uint32_t& s) {
        const TypeArt* art = artOf(type);
        if (!art)
            return false;
        c = art->classes;
        s = art->subclasses;
        return true;
    };
    for (int i = 0; i < 9; ++i) {
        if (!kDollRects[static_cast<std::size_t>(i)].contains(dx, dy))
            continue;
        std::optional<std::uint16_t> found;
        if (i == 6) {
            for (const auto& [id, item] : world.inventory) {
                std::uint32_t c = 0, s = 0;
                if (!item.equipped || !classesOf(item.type, c, s))
                    continue;
                const bool shield = (c & kArmor) && !(c & kWeapon) && (s & kShield) && !(s & 0x1F5);
                const bool bow = (c & kWeapon) && !(c & kArmor) && (s & kBow) && !(s & kQuiver);
                if (shield || bow) {
                    found = id;
                    break;
                }
            }
            if (!found)
                for (const auto& [id, item] : world.inventory) {
                    std::uint32_t c = 0, s = 0;
                    if (!item.equipped || !classesOf(item.type, c, s))
                        continue;
                    if ((c & kArmor) && !((c & kWeapon) && (s & kQuiver)) && (s & kArmArmor) && !(s & 0x1F7)) {
                        found = id;
                        break;
                    }
                }
        } else {
            for (const auto& [id, item] : world.inventory) {
                std::uint32_t c = 0, s = 0;
                if (item.equipped && classesOf(item.type, c, s) && dollSlotOf(c, s) == i) {
                    found = id;
                    break;
                }
            }
        }
        if (found || i != 0)
            return found;
    }
    return std::nullopt;
}

} // namespace qorsdl
