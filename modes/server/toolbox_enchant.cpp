// The toolbox's enchantments by name or bit, and a player's gold, spell
// levels and ability levels with the stock reports to the player's client.

#include "modes/server/toolbox.h"
#include "modes/server/toolbox_natives.h"

#include "luau/runtime.h"
#include "qor/map/xfer_enchantments.h"
#include "server/world/server_object.h"
#include "server/world/world.h"

#include <array>
#include <string_view>
#include <unordered_map>

namespace qor::modes::script {

namespace {

using qor::server::PlayerData;
using qor::server::ServerObject;

constexpr std::uint8_t kReportGold = 0x4A;
constexpr std::uint8_t kReportSpellAward = 0x6F;
constexpr std::uint8_t kReportAbilityAward = 0xCD;

const std::unordered_map<std::string_view, std::uint32_t>& enchantmentBits() {
    static const std::unordered_map<std::string_view, std::uint32_t> bits = [] {
        std::unordered_map<std::string_view, std::uint32_t> made;
        for (std::uint32_t bit = 0; bit < qor::map::xfer::enchantmentNames.size(); ++bit)
            made.emplace(qor::map::xfer::enchantmentNames[bit], bit);
        return made;
    }();
    return bits;
}

// An enchantment by its stock name or its bit (argument 2).
std::uint32_t enchantmentArg(lua_State* L) {
    if (lua_isnumber(L, 2)) {
        const lua_Integer bit = luaL_checkinteger(L, 2);
        if (bit < 0 || bit > 31)
            ::luaL_argerror(L, 2, "an enchantment's bit 0-31");
        return static_cast<std::uint32_t>(bit);
    }
    std::size_t size = 0;
    const char* name = lua_type(L, 2) == LUA_TSTRING ? lua_tolstring(L, 2, &size) : nullptr;
    const auto& bits = enchantmentBits();
    const auto found = name ? bits.find(std::string_view(name, size)) : bits.end();
    if (found == bits.end())
        ::luaL_argerror(L, 2, "an enchantment's name (ENCHANT_...) or bit");
    return found->second;
}

void putU32(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

} // namespace

int qorEnchant(lua_State* L) {
    ServerObject& thing = checkThing(L, 1);
    const std::uint32_t bit = enchantmentArg(L);
    const double frames = lua_isnumber(L, 3) ? lua_tonumber(L, 3) : NAN;
    if (!(frames <= 65535 && std::floor(frames) == frames))
        ::luaL_argerror(L, 3, "whole frames, at most 65535 (0: for good; < 0: off)");
    qor::server::World& world = toolboxWorld(L);
    if (frames < 0) {
        world.endEnchantment(thing, bit);
        return 0;
    }
    const lua_Integer power = luaL_optinteger(L, 4, 1);
    if (power < 0 || power > 255)
        ::luaL_argerror(L, 4, "a power 0-255");
    world.enchant(thing, bit, static_cast<std::uint16_t>(frames), static_cast<std::uint8_t>(power));
    return 0;
}

int qorEnchanted(lua_State* L) {
    const std::uint32_t bit = enchantmentArg(L);
    const ServerObject& thing = checkThing(L, 1);
    lua_pushboolean(L, (thing.enchantments >> bit) & 1U);
    return 1;
}

int qorEnchantTime(lua_State* L) {
    const std::uint32_t bit = enchantmentArg(L);
    const ServerObject& thing = checkThing(L, 1);
    lua_pushnumber(L, thing.enchantFrames[bit]);
    return 1;
}

int qorSetGold(lua_State* L) {
    ServerObject& unit = checkPlayerUnit(L, 1);
    const auto gold = static_cast<std::uint32_t>(checkWhole(L, 2, "a whole number 0 to 2^32 - 1", 0, 4294967295LL));
    unit.playerData->gold = gold;
    if (lua_toboolean(L, 3)) {
        std::vector<std::uint8_t> message{kReportGold};
        putU32(message, gold);
        toolboxWorld(L).queueMessage(std::move(message), 1, unit.id);
    }
    return 0;
}

int qorRaiseSpell(lua_State* L) {
    ServerObject& unit = checkPlayerUnit(L, 1);
    const std::uint32_t spell = checkSpell(L, 2);
    if (spell < 1 || spell > 136)
        ::luaL_argerror(L, 2, "a spell of the book (1-136)");
    std::uint8_t& level = unit.playerData->spellLevels[spell];
    if (level < 1 || level > 4) {
        lua_pushboolean(L, false);
        return 1;
    }
    qor::server::World& world = toolboxWorld(L);
    ++level;
    world.queueMessage({kReportSpellAward, static_cast<std::uint8_t>(spell), level, 1}, 1, unit.id);
    lua_pushboolean(L, true);
    return 1;
}

int qorSetAbility(lua_State* L) {
    ServerObject& unit = checkPlayerUnit(L, 1);
    const auto ability = static_cast<std::size_t>(checkWhole(L, 2, "an ability 1-5", 1, 5));
    const auto level = static_cast<std::uint8_t>(checkWhole(L, 3, "a level 0-5", 0, 5));
    PlayerData& p = *unit.playerData;
    (p.allClasses ? p.allClassAbilities[ability] : p.spellLevels[ability]) = level;
    if (lua_toboolean(L, 4)) {
        const auto shown = static_cast<std::uint8_t>(level | (lua_toboolean(L, 5) ? 0x80 : 0));
        toolboxWorld(L).queueMessage({kReportAbilityAward, static_cast<std::uint8_t>(ability), shown}, 1, unit.id);
    }
    return 0;
}

} // namespace qor::modes::script
