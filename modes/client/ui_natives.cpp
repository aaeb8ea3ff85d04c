// The global `qor` of a UI script: the natives by UI API level, and those
// that talk to the server and read the client's clock and mode.
#include "modes/client/script_ui_impl.h"
#include "modes/client/ui_window_natives.h"
#include "modes/client/ui_world_natives.h"

#include "luau/runtime.h"
#include "modes/script/ui_messages.h"
#include "modes/script/value_codec.h"

#include <lua.hpp>

#include <cmath>
#include <vector>

namespace qor::modes::script {

namespace {

// send(value): to the server script's onUiMessage.
int uiSend(lua_State* L) {
    ScriptUiClient::Impl& ui = uiClientOf(L);
    lua_settop(L, 1);
    {
        // The buffers are gone before an error leaves this native.
        std::vector<std::uint8_t> bytes;
        std::string error;
        if (encodeValue(L, 1, bytes, error, messageValueLimits)) {
            ui.sendToServer(static_cast<std::uint8_t>(UiMessageKind::UiValue), bytes);
            return 0;
        }
        lua_pushfstring(L, "send: %s", error.c_str());
    }
    return lua_error(L);
}

// answer(index): the answer 1-9 to the open choice.
int uiAnswer(lua_State* L) {
    ScriptUiClient::Impl& ui = uiClientOf(L);
    const double index = std::trunc(luaL_checknumber(L, 1));
    if (!(index >= 1 && index <= 9))
        return ::luaL_argerror(L, 1, "an answer 1-9");
    const std::uint8_t payload[] = {static_cast<std::uint8_t>(index)};
    ui.sendToServer(static_cast<std::uint8_t>(UiMessageKind::Answer), payload);
    return 0;
}

// time(): the clock of the last frame, in milliseconds.
int uiTime(lua_State* L) {
    lua_pushnumber(L, static_cast<double>(uiClientOf(L).clock));
    return 1;
}

// mode(): the mode's name.
int uiMode(lua_State* L) {
    const ScriptUiClient::Impl& ui = uiClientOf(L);
    lua_pushlstring(L, ui.modeName.data(), ui.modeName.size());
    return 1;
}

constexpr UiNative kTalkNatives[] = {
    {"send", uiSend, 1},
    {"answer", uiAnswer, 1},
    {"time", uiTime, 1},
    {"mode", uiMode, 1},
};

std::vector<UiNative> allNatives() {
    std::vector<UiNative> all;
    for (const UiNative& native : windowNatives())
        all.push_back(native);
    for (const UiNative& native : worldNatives())
        all.push_back(native);
    for (const UiNative& native : kTalkNatives)
        all.push_back(native);
    return all;
}

} // namespace

std::span<const UiNative> uiNatives() {
    static const std::vector<UiNative> natives = allNatives();
    return natives;
}

void registerUiNatives(ScriptUiClient::Impl& ui, lua_State* L) {
    const std::span<const UiNative> natives = uiNatives();
    lua_createtable(L, 0, static_cast<int>(natives.size()) + 1);
    for (const UiNative& native : natives) {
        if (native.sinceApi > ui.requestedApi)
            continue;
        luau::lua_pushcclosurek(L, native.function, native.name, 0);
        lua_setfield(L, -2, native.name);
    }
    lua_pushnumber(L, ui.requestedApi < 1 ? 1 : ui.requestedApi);
    lua_setfield(L, -2, "api");
    luau::lua_setreadonly(L, -1, 1);
    lua_setglobal(L, "qor");
}

} // namespace qor::modes::script
