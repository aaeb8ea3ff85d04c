#include "bot/item_kinds.h"

#include "qor/tables/game_data.h"
#include "qor/tables/modifier_db.h"
#include "qor/things/thing_db.h"
#include "qor/things/thing_type.h"

#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <string_view>

namespace qor::bot {

namespace {

constexpr std::uint32_t kMissile = 1u << 0;
constexpr std::uint32_t kMonster = 1u << 1;
constexpr std::uint32_t kFood = 1u << 4;
constexpr std::uint32_t kWand = 1u << 12;
constexpr std::uint32_t kImmobile = 1u << 22;
constexpr std::uint32_t kWeapon = 1u << 24;
constexpr std::uint32_t kArmor = 1u << 25;
constexpr std::uint32_t kFlag = 1u << 28;

struct NamedStaff {
    std::string_view name;
    float value;
};
constexpr NamedStaff kStaffValues[] = {
    {"STAFF_DEATH_RAY", 60},        {"STAFF_TRIPLE_FIREBALL", 55}, {"STAFF_FORCE_OF_NATURE", 55},
    {"STAFF_LIGHTNING", 50},        {"STAFF_OBLIVION_ORB", 50},    {"STAFF_SULPHOROUS_SHOWER", 45},
    {"STAFF_SULPHOROUS_FLARE", 40}, {"STAFF_FIREBALL", 35},
};

struct TeamMaterial {
    std::string_view name;
    std::uint8_t colour;
};
constexpr TeamMaterial kTeamMaterials[] = {
    {"MaterialTeamRed", 1},   {"MaterialTeamBlue", 2},   {"MaterialTeamGreen", 3},
    {"MaterialTeamCyan", 4},  {"MaterialTeamYellow", 5}, {"MaterialTeamViolet", 6},
    {"MaterialTeamBlack", 7}, {"MaterialTeamWhite", 8},  {"MaterialTeamOrange", 9},
};

bool has(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

} // namespace

const ItemKind& ItemKinds::of(std::uint32_t type) const {
    static const ItemKind none;
    if (type == 0 || type > kinds.size())
        return none;
    return kinds[type - 1];
}

std::uint8_t staminaCost(std::uint32_t bits) {
    if (bits == 0)
        return 0;
    if (bits & 0x200)
        return 70;
    if (bits & 0x6000)
        return 100;
    if (bits & 0x800)
        return 50;
    if (bits & 0x100)
        return 45;
    if (bits & 0x1000)
        return 75;
    if (bits & 0x7FF8000)
        return 45;
    if (bits & 0x400)
        return 75;
    return 10;
}

long directionTo(float x1, float y1, float x2, float y2) {
    double turns = std::atan2(static_cast<double>(y2) - y1, static_cast<double>(x2) - x1) / (2 * std::numbers::pi);
    return std::lround(turns * 256);
}

bool isMeleeStrike(std::uint8_t action) {
    switch (action) {
        case 23:
        case 24:
        case 25:
        case 26:
        case 27:
        case 28:
        case 29:
        case 32:
        case 35:
        case 37:
        case 39:
            return true;
        default:
            return false;
    }
}

void makeItemKinds(ItemKinds& out, const qor::things::ThingDb& things, const qor::things::ModifierDb* modifiers,
                   const qor::things::GameData* gameData) {
    out.kinds.clear();
    out.teamColour.fill(0);
    // Bots play in the games others host, never the solo quest: a number
    // the table gives the solo game alone is not theirs.
    out.manaDrainRange = gameData ? gameData->numberNoSolo("ManaDrainRange", 0) : 0;
    out.harpoonRange = gameData ? gameData->numberNoSolo("MaxHarpoonFlightDistance", 0) : 0;
    out.kinds.reserve(things.types.size());
    std::map<std::string, std::uint8_t, std::less<>> armourWords;
    for (const qor::things::ThingType& type : things.types) {
        ItemKind e;
        const qor::things::ItemDef* weapon = nullptr;
        const qor::things::ItemDef* armour = nullptr;
        if (modifiers) {
            weapon = modifiers->weapon(type.name);
            if (weapon) {
                if (weapon->classesGiven)
                    e.classMask = weapon->classes;
            } else {
                armour = modifiers->armor(type.name);
                if (armour && armour->classesGiven)
                    e.classMask = armour->classes;
            }
        }
        const std::uint32_t c = type.classBits();
        const std::string_view s = type.field("SUBCLASS").value_or(std::string_view{});
        e.missile = (c & kMissile) != 0;
        e.flag = (c & kFlag) != 0;
        e.creature = (c & kMonster) && !(c & kImmobile);
        e.obelisk = has(s, "OBELISK");
        e.obeliskUpdate = e.obelisk && type.field("UPDATE") == std::optional<std::string_view>("ObeliskUpdate");
        if (c & kWand) {
            e.kind = kindStaff;
            e.value = has(s, "STAFF") ? 10.0f : 0.0f;
            for (const NamedStaff& staff : kStaffValues) {
                if (has(s, staff.name)) {
                    e.value = staff.value;
                    e.namedStaff = 1;
                    break;
                }
            }
        } else if ((c & kWeapon) && !(c & kMissile) && has(s, "QUIVER")) {
            e.kind = kindQuiver;
        } else if ((c & kWeapon) && !(c & kMissile)) {
            e.kind = kindWeapon;
            e.greatSwordOrShield = has(s, "GREAT_SWORD");
            e.heavy = has(s, "GREAT_SWORD") || has(s, "HAMMER");
            e.bow = has(s, "BOW");
            e.crossbow = has(s, "CROSSBOW");
            e.staminaCost = staminaCost(type.subclassBits());
            if (has(s, "SHURIKEN") || has(s, "BOW") || has(s, "FLAG")) {
                if (e.bow)
                    e.value = e.crossbow ? 50.0f : 40.0f;
            } else if (weapon) {
                e.value = static_cast<float>(weapon->damageMin) + 100.0f * static_cast<float>(weapon->requiredStrength);
                e.reach = weapon->range + (has(s, "HAMMER") ? 45.0f : 20.0f);
            }
        } else if (c & kArmor) {
            e.kind = kindArmour;
            if (armour)
                e.value = 1000.0f * armour->armorValue;
            e.greatSwordOrShield = has(s, "SHIELD");
            if (!s.empty()) {
                std::string_view word = s.substr(0, s.find_first_of("+ "));
                auto [at, added] =
                    armourWords.try_emplace(std::string(word), static_cast<std::uint8_t>(armourWords.size() + 1));
                e.slot = at->second;
            }
        } else if ((c & kFood) && !s.empty()) {
            if (has(s, "CURE_POISON_POTION"))
                e.kind = kindCurePoison;
            else if (has(s, "HEALTH_POTION"))
                e.kind = kindHealthPotion;
            else if (has(s, "MANA_POTION"))
                e.kind = kindManaPotion;
        }
        out.kinds.push_back(e);
    }
    if (modifiers) {
        for (const qor::things::Modifier& m : modifiers->modifiers) {
            for (const TeamMaterial& t : kTeamMaterials) {
                if (m.name == t.name)
                    out.teamColour[m.id] = t.colour;
            }
        }
    }
}

} // namespace qor::bot
