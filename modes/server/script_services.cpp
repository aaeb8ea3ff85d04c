// The script services' registration and their steps (see script_services.h).
#include "modes/server/script_services.h"

#include "modes/server/generation_natives.h"
#include "modes/server/item_natives.h"
#include "modes/server/records_natives.h"
#include "modes/server/scripted_mode_impl.h"
#include "modes/store/mod_store.h"

#include "luau/runtime.h"

#include <lua.hpp>

namespace qor::modes::script {

namespace {

struct Native {
    const char* name;
    lua_CFunction function;
};

// The timer, event and generation group.
constexpr Native kTimerNatives[] = {
    {"after", qorAfter},
    {"every", qorEvery},
    {"cancelTimer", qorCancelTimer},
    {"watchEvents", qorWatchEvents},
    {"generate", qorGenerate},
    {"mapName", qorMapName},
    {"generating", qorGenerating},
    {"cancelGenerate", qorCancelGenerate},
    {"currentMap", qorCurrentMap},
};

constexpr Native kItemNatives[] = {
    {"item", qorItem},
    {"modifier", qorModifier},
    {"modifiers", qorModifiers},
    {"modifierFits", qorModifierFits},
    {"equip", qorEquip},
    {"unequip", qorUnequip},
    {"setLevel", qorSetLevel},
    {"setExperience", qorSetExperience},
    {"giveExperience", qorGiveExperience},
};

constexpr Native kSceneNatives[] = {
    {"weather", qorWeather},
    {"setDrawScale", qorSetDrawScale},
};

struct EventBit {
    const char* name;
    std::uint8_t bit;
};
constexpr EventBit kEvents[] = {{"death", 1},   {"destroyed", 2}, {"damage", 4},
                                {"damaged", 8}, {"drop", 16},     {"equip", 64}};

constexpr const char* kFields[] = {"after",          "every",      "cancelTimer",    "watchEvents", "generate",
                                   "mapName",        "generating", "cancelGenerate", "currentMap",  "events",
                                   "store",          "records",    "item",           "modifier",    "modifiers",
                                   "modifierFits",   "equip",      "unequip",        "setLevel",    "setExperience",
                                   "giveExperience", "weather",    "setDrawScale"};

void setNatives(lua_State* L, std::span<const Native> natives) {
    for (const Native& native : natives) {
        luau::lua_pushcclosurek(L, native.function, native.name, 0);
        lua_setfield(L, -2, native.name);
    }
}

} // namespace

void registerScriptServices(lua_State* L, bool hasStore, bool hasRecords) {
    setNatives(L, kTimerNatives);
    lua_createtable(L, 0, 6);
    for (const EventBit& e : kEvents) {
        lua_pushnumber(L, e.bit);
        lua_setfield(L, -2, e.name);
    }
    luau::lua_setreadonly(L, -1, 1);
    lua_setfield(L, -2, "events");
    if (hasStore) {
        makeStoreTable(L);
        lua_setfield(L, -2, "store");
    }
    if (hasRecords) {
        makeRecordsTable(L);
        lua_setfield(L, -2, "records");
    }
    setNatives(L, kItemNatives);
    setNatives(L, kSceneNatives);
}

std::span<const char* const> scriptServiceFields() {
    return kFields;
}

void servicesLoaded(ScriptedMode::Impl& mode) {
    lua_State* L = mode.L();
    mode.services.events.refreshHookFlags(L, -1);
    mode.services.events.clear();
    mode.services.timers.dropAll(L);
    if (mode.services.store)
        mode.services.store->unlockAll(mode.services.ownerToken);
}

void servicesBeforeTick(ScriptedMode::Impl& mode, std::uint32_t frame) {
    ScriptServices& s = mode.services;
    if (s.events.waiting())
        mode.guarded("events", [&] { deliverEvents(mode); });
    if (s.timers.waiting())
        mode.guarded("timers", [&] { s.timers.runDue(mode.L(), frame); });
    if (s.generation.busy())
        mode.guarded("onGenerated",
                     [&] { s.generation.poll(mode.L(), mode.host ? mode.host->currentMapName() : std::string()); });
}

void servicesAfterTick(ScriptedMode::Impl& mode) {
    ScriptServices& s = mode.services;
    if (!mode.host)
        return;
    if (s.weather.active)
        mode.guarded("weather", [&] { s.weather.send(*mode.host); });
    if (!s.drawScales.waiting.empty())
        mode.guarded("draw scales", [&] { s.drawScales.retry(*mode.host); });
}

void stopServices(ScriptedMode::Impl& mode) {
    ScriptServices& s = mode.services;
    s.generation.waitAll();
    s.timers.dropAll(mode.L());
    s.events.clear();
    if (s.store) {
        s.store->flush();
        s.store->unlockAll(s.ownerToken);
    }
    s.weather.clear(mode.host);
    s.drawScales.waiting.clear();
}

void servicesPeerLeft(ScriptedMode::Impl& mode, std::uint8_t peer) {
    mode.services.drawScales.dropPeer(peer);
    mode.services.weather.dropPeer(peer);
}

void servicesPeerInPlay(ScriptedMode::Impl& mode, std::uint8_t peer) {
    if (mode.host)
        mode.services.weather.resend(*mode.host, peer);
}

} // namespace qor::modes::script
