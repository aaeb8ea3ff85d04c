#pragma once

// The scripts' item group: an item's facts, the modifier table, whether a
// modifier fits a type, equipping, a player's level and experience; the
// item spec that the natives making items take; and the player fields the
// hooks' player tables carry.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct lua_State;

namespace qor::server {
class ServerObject;
}
namespace qor::things {
class ModifierDb;
}

namespace qor::modes::script {

// What a script asks of a new item: four modifier ids in slot order (255
// empty), and optional durability (1-65535) and charges (0-255).
struct ItemSpec {
    std::array<std::uint8_t, 4> modifiers{255, 255, 255, 255};
    std::optional<std::int32_t> durability;
    std::optional<std::int32_t> charges;
};

// The spec at index (absent or nil: the empty one); raises the scripts'
// errors for a bad one.
ItemSpec readItemSpec(lua_State* L, int index);
// Whether a spec asks for anything: a modifier or either number.
bool specNamesSomething(const ItemSpec& spec);
// The four slots packed lowest byte first, as the engine sets them.
std::uint32_t packedModifiers(const ItemSpec& spec);
// Checks a new item whose slots were set from the spec and applies its
// numbers; false with the reason when the modifiers don't hold.
bool applyItemSpec(qor::server::ServerObject& item, const ItemSpec& spec, const qor::things::ModifierDb* table,
                   std::string& text);

// Sets "account" (and, for a player's unit, "class", "level" and
// "experience") in the table on the top of the stack. `account` is the
// player record's 10-byte account field.
void fillPlayerFields(lua_State* L, std::string_view account, const qor::server::ServerObject* unit);

int qorItem(lua_State* L);
int qorModifier(lua_State* L);
int qorModifiers(lua_State* L);
int qorModifierFits(lua_State* L);
int qorEquip(lua_State* L);
int qorUnequip(lua_State* L);
int qorSetLevel(lua_State* L);
int qorSetExperience(lua_State* L);
int qorGiveExperience(lua_State* L);

} // namespace qor::modes::script
