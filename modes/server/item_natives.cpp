// The scripts' item group (see item_natives.h).
#include "modes/server/item_natives.h"

#include "modes/server/scripted_mode_impl.h"
#include "modes/server/toolbox.h"

#include "luau/runtime.h"
#include "qor/tables/modifier_db.h"
#include "qor/things/thing_db.h"
#include "server/items/inventory.h"
#include "server/items/modifier_fit.h"
#include "server/world/fight.h"
#include "server/world/handler_atom.h"
#include "server/world/player_data.h"
#include "server/world/server_object.h"
#include "server/world/world.h"

#include <lua.hpp>

#include <algorithm>
#include <cmath>

namespace qor::modes::script {

namespace {

using qor::server::ServerObject;
using namespace qor::server::object_class;

constexpr std::array<const char*, 4> kSlotNames = {"effectiveness", "material", "primary", "secondary"};
constexpr std::uint32_t kItemClasses = FOOD | KEY | INFO_BOOK | WAND | WEAPON | ARMOR | TREASURE | FLAG | PICKUP;
constexpr std::uint32_t kGear = WAND | WEAPON | ARMOR;
constexpr const char* kNoModifierTable = "this host has no modifier.bin";

std::string_view typeNameOf(const ServerObject& thing) {
    return thing.typeAtom ? std::string_view(thing.typeAtom->name) : std::string_view();
}

// The host's modifier table, or none.
const qor::things::ModifierDb* modifierTableOf(lua_State* L) {
    ScriptedMode::Impl& mode = toolboxMode(L);
    return mode.host ? mode.host->world().modifierTable : nullptr;
}

const qor::things::ModifierDb& needModifierTable(lua_State* L) {
    const qor::things::ModifierDb* table = modifierTableOf(L);
    if (!table)
        luau::luaL_error(L, kNoModifierTable);
    return *table;
}

bool isItem(const ServerObject& thing) {
    return !thing.playerData && !thing.hasClass(MONSTER) && thing.hasClass(kItemClasses);
}

std::string_view checkString(lua_State* L, int arg) {
    std::size_t size = 0;
    const char* text = luaL_checklstring(L, arg, &size);
    return {text, size};
}

int slotIndex(std::string_view name) {
    for (std::size_t i = 0; i < kSlotNames.size(); ++i)
        if (name == kSlotNames[i])
            return static_cast<int>(i);
    return -1;
}

// A spec's whole number between low and high, or none when nil.
std::optional<std::int32_t> specNumber(lua_State* L, int table, const char* field, int low, int high) {
    lua_getfield(L, table, field);
    std::optional<std::int32_t> value;
    if (!lua_isnil(L, -1)) {
        const double number = lua_type(L, -1) == LUA_TNUMBER ? lua_tonumber(L, -1) : NAN;
        if (!(number >= low && number <= high) || std::floor(number) != number)
            luau::luaL_error(L, "the spec's %s is a whole number, %d-%d", field, low, high);
        value = static_cast<std::int32_t>(number);
    }
    lua_pop(L, 1);
    return value;
}

void pushString(lua_State* L, std::string_view text) {
    lua_pushlstring(L, text.data(), text.size());
}

} // namespace

ItemSpec readItemSpec(lua_State* L, int index) {
    ItemSpec spec;
    if (lua_isnoneornil(L, index))
        return spec;
    if (index < 0)
        index = lua_gettop(L) + index + 1;
    luaL_checktype(L, index, LUA_TTABLE);
    for (std::size_t slot = 0; slot < kSlotNames.size(); ++slot) {
        lua_getfield(L, index, kSlotNames[slot]);
        if (!lua_isnil(L, -1) && !(lua_isboolean(L, -1) && !lua_toboolean(L, -1))) {
            const qor::things::ModifierDb& table = needModifierTable(L);
            const std::string_view name = checkString(L, -1);
            const qor::things::Modifier* modifier = table.find(name);
            const std::string given(name);
            if (!modifier)
                luau::luaL_error(L, "%s: modifier.bin has no modifier %s", kSlotNames[slot], given.c_str());
            if (modifier->section != qor::server::kModifierSlotSections[slot])
                luau::luaL_error(L, "%s: %s is an %s modifier, not a %s one", kSlotNames[slot], modifier->name.c_str(),
                                 modifier->section.c_str(), kSlotNames[slot]);
            spec.modifiers[slot] = modifier->id;
        }
        lua_pop(L, 1);
    }
    spec.durability = specNumber(L, index, "durability", 1, 65535);
    spec.charges = specNumber(L, index, "charges", 0, 255);
    return spec;
}

bool specNamesSomething(const ItemSpec& spec) {
    return spec.durability || spec.charges ||
           std::any_of(spec.modifiers.begin(), spec.modifiers.end(), [](std::uint8_t id) { return id != 255; });
}

std::uint32_t packedModifiers(const ItemSpec& spec) {
    std::uint32_t packed = 0;
    for (std::size_t slot = 0; slot < spec.modifiers.size(); ++slot)
        packed |= static_cast<std::uint32_t>(spec.modifiers[slot]) << (8 * slot);
    return packed;
}

bool applyItemSpec(ServerObject& item, const ItemSpec& spec, const qor::things::ModifierDb* table, std::string& text) {
    const bool named =
        std::any_of(spec.modifiers.begin(), spec.modifiers.end(), [](std::uint8_t id) { return id != 255; });
    const std::string type(typeNameOf(item));
    if (named) {
        if (item.modifiers != spec.modifiers) {
            text = type + " takes no modifiers";
            return false;
        }
        const bool hasModifier =
            std::any_of(item.modifiers.begin(), item.modifiers.end(), [](std::uint8_t id) { return id != 255; });
        if (!table || (hasModifier && !item.hasClass(kGear)) || !qor::server::modifiersFit(item, *table)) {
            text = "those modifiers don't fit " + type + " (qor.modifierFits)";
            return false;
        }
    }
    if (spec.durability && item.maxHealth != 0) {
        item.health = static_cast<std::uint16_t>(std::min<std::int32_t>(*spec.durability, item.maxHealth));
        item.resendMask = -1;
    }
    if (spec.charges && item.maxCharges != 0)
        item.charges = static_cast<std::uint8_t>(std::min<std::int32_t>(*spec.charges, item.maxCharges));
    return true;
}

void fillPlayerFields(lua_State* L, std::string_view account, const ServerObject* unit) {
    std::string name(account.substr(0, std::min<std::size_t>(account.find('\0'), 10)));
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126)
            c = '?';
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    pushString(L, name);
    lua_setfield(L, -2, "account");
    if (!unit || !unit->playerData)
        return;
    const qor::server::PlayerData& player = *unit->playerData;
    static constexpr const char* kClasses[] = {"warrior", "wizard", "conjurer"};
    lua_pushstring(L, player.characterClass < 3 ? kClasses[player.characterClass] : "warrior");
    lua_setfield(L, -2, "class");
    setNumberField(L, "level", player.level);
    setNumberField(L, "experience", unit->experience);
}

int qorItem(lua_State* L) {
    const double number = std::trunc(luaL_checknumber(L, 1));
    qor::server::World& world = toolboxWorld(L);
    ServerObject* thing =
        number >= 1 && number <= 4294967295.0 ? world.objectById(static_cast<std::uint32_t>(number)) : nullptr;
    if (!thing || thing->destroyed() || thing->deleted || !isItem(*thing)) {
        lua_pushnil(L);
        return 1;
    }
    const qor::things::ModifierDb* table = world.modifierTable;
    lua_createtable(L, 0, 11);
    pushString(L, typeNameOf(*thing));
    lua_setfield(L, -2, "type");
    for (std::size_t slot = 0; slot < kSlotNames.size(); ++slot) {
        const qor::things::Modifier* modifier =
            table && thing->modifiers[slot] != 255 ? table->byId(thing->modifiers[slot]) : nullptr;
        if (modifier) {
            pushString(L, modifier->name);
            lua_setfield(L, -2, kSlotNames[slot]);
        }
    }
    setNumberField(L, "durability", thing->health);
    setNumberField(L, "maxDurability", thing->maxHealth);
    setNumberField(L, "charges", thing->charges);
    setNumberField(L, "maxCharges", thing->maxCharges);
    lua_pushboolean(L, thing->hasFlag(qor::server::object_flag::EQUIPPED));
    lua_setfield(L, -2, "worn");
    if (thing->holderId)
        setNumberField(L, "holder", thing->holderId);
    return 1;
}

int qorModifier(lua_State* L) {
    const qor::things::ModifierDb& table = needModifierTable(L);
    const qor::things::Modifier* modifier = table.find(checkString(L, 1));
    if (!modifier) {
        lua_pushnil(L);
        return 1;
    }
    lua_createtable(L, 0, 6);
    pushString(L, modifier->name);
    lua_setfield(L, -2, "name");
    lua_pushstring(L, modifier->section == "EFFECTIVENESS" ? "effectiveness"
                      : modifier->section == "MATERIAL"    ? "material"
                                                           : "enchantment");
    lua_setfield(L, -2, "section");
    const std::uint8_t position = modifier->allowedPosition;
    lua_pushstring(L, position == 1 ? "primary" : position == 2 ? "secondary" : "any");
    lua_setfield(L, -2, "position");
    lua_createtable(L, 0, 3);
    setNumberField(L, "r", modifier->colour[0]);
    setNumberField(L, "g", modifier->colour[1]);
    setNumberField(L, "b", modifier->colour[2]);
    lua_setfield(L, -2, "color");
    setNumberField(L, "worth", modifier->worth);
    pushString(L, modifier->primaryDesc);
    lua_setfield(L, -2, "desc");
    return 1;
}

int qorModifiers(lua_State* L) {
    const std::string_view section = checkString(L, 1);
    const char* upper = section == "effectiveness" ? "EFFECTIVENESS"
                        : section == "material"    ? "MATERIAL"
                        : section == "enchantment" ? "ENCHANTMENT"
                                                   : nullptr;
    if (!upper)
        ::luaL_argerror(L, 1, "a section: effectiveness, material or enchantment");
    const qor::things::ModifierDb& table = needModifierTable(L);
    lua_createtable(L, 0, 0);
    int n = 0;
    for (const qor::things::Modifier& modifier : table.modifiers)
        if (modifier.section == upper) {
            pushString(L, modifier.name);
            lua_rawseti(L, -2, ++n);
        }
    return 1;
}

int qorModifierFits(lua_State* L) {
    const qor::things::ThingDb& things = toolboxThings(L);
    const std::string_view typeName = checkString(L, 1);
    const int slot = slotIndex(checkString(L, 2));
    if (slot < 0)
        ::luaL_argerror(L, 2, "a slot: effectiveness, material, primary or secondary");
    const qor::things::ThingType* type = things.find(typeName);
    if (!type)
        ::luaL_argerror(L, 1, "thing.bin has no such type");
    const qor::things::ModifierDb& table = needModifierTable(L);
    const qor::things::Modifier* modifier = table.find(checkString(L, 3));
    if (!modifier || modifier->section != qor::server::kModifierSlotSections[static_cast<std::size_t>(slot)]) {
        lua_pushboolean(L, 0);
        return 1;
    }
    // The scratch item is only its type's classes and one slot: it is
    // never made in the world.
    std::array<std::uint8_t, 4> slots{255, 255, 255, 255};
    slots[static_cast<std::size_t>(slot)] = modifier->id;
    const std::uint32_t classes = type->classBits();
    lua_pushboolean(L, (classes & kGear) != 0 && qor::server::modifiersFit(classes, type->name, slots, table));
    return 1;
}

int qorEquip(lua_State* L) {
    refuseWorldChange(L, "equip");
    ServerObject& unit = checkActivePlayerUnit(L, 1);
    ServerObject& item = checkThing(L, 2);
    const auto refuse = [L](const char* reason) {
        lua_pushboolean(L, 0);
        lua_pushstring(L, reason);
        return 2;
    };
    if (item.holderId != unit.id)
        return refuse("not its own");
    if (item.hasFlag(qor::server::object_flag::EQUIPPED))
        return refuse("worn already");
    if (!item.hasClass(kGear))
        return refuse("not a weapon or armour");
    const qor::server::Items items = qor::server::Items::of(toolboxWorld(L));
    const bool worn =
        item.hasClass(ARMOR) ? items.equipArmor(unit, item, true, false) : items.equipWeapon(unit, item, true, false);
    if (worn) {
        lua_pushboolean(L, 1);
        return 1;
    }
    if (!items.classCanUse(unit, item))
        return refuse("its class can't use it");
    if (!items.strongEnough(unit, item))
        return refuse("not strong enough");
    return refuse("refused");
}

int qorUnequip(lua_State* L) {
    refuseWorldChange(L, "unequip");
    ServerObject& unit = checkActivePlayerUnit(L, 1);
    ServerObject& item = checkThing(L, 2);
    bool off = false;
    if (item.holderId == unit.id && item.hasFlag(qor::server::object_flag::EQUIPPED)) {
        qor::server::Items::of(toolboxWorld(L)).unequip(unit, item, true, true);
        off = !item.hasFlag(qor::server::object_flag::EQUIPPED);
    }
    lua_pushboolean(L, off);
    return 1;
}

int qorSetLevel(lua_State* L) {
    refuseWorldChange(L, "setLevel");
    ServerObject& unit = checkActivePlayerUnit(L, 1);
    const double level = luaL_checknumber(L, 2);
    if (!(level >= 1 && level <= 10) || std::floor(level) != level)
        ::luaL_argerror(L, 2, "a level, 1-10");
    unit.playerData->level = static_cast<std::int8_t>(level);
    toolboxWorld(L).refreshPlayerNumbers(unit, true);
    return 0;
}

int qorSetExperience(lua_State* L) {
    refuseWorldChange(L, "setExperience");
    ServerObject& unit = checkActivePlayerUnit(L, 1);
    const double amount = luaL_checknumber(L, 2);
    if (!(amount >= 0 && amount <= 2147483647.0))
        ::luaL_argerror(L, 2, "an amount from 0");
    unit.experience = static_cast<float>(amount);
    toolboxWorld(L).reportExperience(unit);
    return 0;
}

int qorGiveExperience(lua_State* L) {
    refuseWorldChange(L, "giveExperience");
    ServerObject& unit = checkActivePlayerUnit(L, 1);
    const double amount = luaL_checknumber(L, 2);
    if (!(amount >= 0 && amount <= 1000000000.0))
        ::luaL_argerror(L, 2, "an amount from 0");
    qor::server::Fight fight = toolboxFight(L);
    fight.world.giveExperience(fight, unit, static_cast<float>(amount));
    return 0;
}

} // namespace qor::modes::script
