#pragma once

// The server toolbox: the global `qor` of a mode's server scripts, and the
// rules every native shares: how it finds its mode, the world and the host,
// how arguments are taken with their ranges and messages, and the guards
// that keep a script from changing the world where it may not.

#include "modes/server/scripted_mode_impl.h"

#include <cstdint>
#include <span>
#include <string_view>

struct lua_State;

namespace qor::server {
class ServerObject;
class World;
struct Fight;
} // namespace qor::server
namespace qor::things {
class ThingDb;
}

namespace qor::modes::script {

// One native of the toolbox.
struct ToolboxNative {
    const char* name;
    int (*function)(lua_State*);
};

// The natives in the table's order, filled by family as each lands.
std::span<const ToolboxNative> toolboxNatives();

// The script API version this host runs.
inline constexpr int kToolboxApi = 1;

// Puts `qor`, `require` and (with owner functions) `owner` into the VM's
// sandbox thread. Raises Luau errors only on a VM out of memory.
void registerToolbox(ScriptedMode::Impl& mode, lua_State* L);

// Argument checks: they raise Luau errors (a plain error, or an argument
// error naming the native).
ScriptedMode::Impl& toolboxMode(lua_State* L);
qor::server::World& toolboxWorld(lua_State* L);
// The rules context over the game host: its world, the game random stream,
// the frame, the thing database and the modifier table.
qor::server::Fight toolboxFight(lua_State* L);
qor::server::ServerObject& checkThing(lua_State* L, int arg);
qor::server::ServerObject& checkPlayerUnit(lua_State* L, int arg);
qor::server::ServerObject& checkActivePlayerUnit(lua_State* L, int arg);
qor::server::ServerObject* optPresentThing(lua_State* L, int arg);
float checkPoint(lua_State* L, int arg);
std::int64_t checkWhole(lua_State* L, int arg, const char* message, std::int64_t low, std::int64_t high);
std::uint32_t checkSpell(lua_State* L, int arg);
std::string_view checkTypeName(lua_State* L, int arg);
std::optional<std::uint8_t> optPeer(lua_State* L, int arg);
int checkIdList(lua_State* L, int arg, bool mayChange);
double optsNumber(lua_State* L, int table, const char* field, double low, double high, double fallback);
// The thing database: the host's, else the one the mode was made with.
const qor::things::ThingDb& toolboxThings(lua_State* L);

// Guards.
void refuseInsideGridWalk(lua_State* L);
void refuseWorldChange(lua_State* L, const char* native);

// Helpers the mode and the script services share.
bool pushHook(lua_State* L, const char* name);
bool isLeavingUnit(const ScriptedMode::Impl& mode, const qor::server::ServerObject& thing);
bool hasFunctionField(lua_State* L, const char* name);
void setNumberField(lua_State* L, const char* name, double value);
void pushSayView(lua_State* L, std::string_view text);
bool isSafeScriptName(std::string_view name);
bool adoptClientBundle(ScriptedMode::Impl& mode, ClientBundle&& prepared);
// An option's value as the scripts see it: the host's text, else the
// declared default as a whole number; none for a text option the host
// didn't set and for an unknown key (qor.option and configure's ctx).
std::optional<std::string> scriptOptionValue(const ScriptedMode::Impl& mode, std::string_view key);
// A script's UTF-8 text as a speech bubble says it: decoded, and cut to 250
// UTF-16 units without splitting a pair (qor.unitSay).
std::u16string sayableText(std::string_view text);

} // namespace qor::modes::script
