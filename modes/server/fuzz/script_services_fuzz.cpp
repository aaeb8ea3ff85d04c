// Random calls of the script services' natives on a real game host, inside
// the world-change guard and outside it, with the services' tick steps in
// between: nothing may crash or throw out of the mode, the Luau stack is
// left as it was, and the caps hold (4096 timers, 4096 queued events, 1024
// waiting draw scales).
//
// Input: records of a control byte (bits 0-3 the native, bit 4: inside the
// guard, bit 5: run the tick's steps after the call, bits 6-7 the argument
// count) and per argument a kind byte and its bytes (kind 0 nil, 1 a double
// of 8 raw bytes, 2 a small whole number, 3 a text of the next byte's
// length, 4 the script's function, 5 a weather-like table, 6 a frozen
// table, 7 an existing thing's id); a control byte whose native bits are
// all set is followed by a byte that picks a qor.store or qor.records
// native.
#include "modes/server/script_services.h"
#include "modes/server/scripted_mode.h"
#include "modes/server/scripted_mode_impl.h"
#include "modes/server/tests/scripted_mode_rig.h"
#include "modes/store/mod_records.h"

#include "luau/runtime.h"
#include "qor/map/map_writer.h"
#include "qor/tables/game_data.h"
#include "qor/things/thing_db.h"
#include "server/host/game_host.h"
#include "server/rules/shipped_seams.h"
#include "server/world/world.h"
#include "testdata/map_builder.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"
#include "testdata/thing_db_builder.h"

#include <lua.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>

namespace {

using qor::modes::script::ScriptedMode;

constexpr const char* kScript = R"(
local mode = {}
function mode.f(...) return ... end
function mode.onDamaged(id, amount) end
function mode.onObjectKilled(t) end
return mode
)";

constexpr const char* kNatives[] = {
    "after", "every",   "cancelTimer", "watchEvents",   "item",           "modifier", "modifiers",    "modifierFits",
    "equip", "unequip", "setLevel",    "setExperience", "giveExperience", "weather",  "setDrawScale", nullptr};
// Chosen by the byte after a control byte whose native bits are all set.
constexpr const char* kTables[][2] = {{"store", "get"},   {"store", "put"},   {"store", "remove"},
                                      {"store", "list"},  {"store", "lock"},  {"store", "unlock"},
                                      {"store", "keyOf"}, {"records", "put"}, {"records", "remove"}};

struct Fixture : qor::modes::script::test::ScriptedModeRig {
    std::uint32_t crate = 0;

    static Setup setup() {
        Setup s;
        s.folder = "qor-services-fuzz";
        s.packageId = "fuzz";
        s.script = kScript;
        s.cells = 8;
        s.shippedSeams = true;
        s.moreThings = [](qor::testdata::ThingDbBuilder& b) {
            b.addTypeOfClass("Crate", "OBSTACLE", {"EXTENT = BOX 20 20"});
            b.addTypeOfClass("Sword", "WEAPON", {"EXTENT = CIRCLE 4"});
        };
        s.context = [](qor::modes::ServerContext& context, const std::filesystem::path& folder) {
            context.storeFolder = folder / "moddata";
            context.records = std::make_shared<qor::modes::script::ModRecords>(std::filesystem::path());
        };
        s.limits = qor::modes::script::LuauVm::Limits{32u << 20, 1000000, 1000, 0, 0};
        return s;
    }

    Fixture() : ScriptedModeRig(setup()) {
        crate = host->world().createObject(things, "Crate", 150, 150)->id;
        host->world().createObject(things, "Sword", 160, 150);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

struct Input {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    std::uint8_t byte() { return at < size ? data[at++] : 0; }
};

void pushArgument(lua_State* L, Input& in, ScriptedMode::Impl& m, std::uint32_t thing) {
    switch (in.byte() % 8) {
        case 0:
            lua_pushnil(L);
            return;
        case 1: {
            std::uint8_t raw[8]{};
            for (std::uint8_t& b : raw)
                b = in.byte();
            double value = 0;
            std::memcpy(&value, raw, sizeof value);
            lua_pushnumber(L, value);
            return;
        }
        case 2:
            lua_pushnumber(L, static_cast<double>(in.byte()) - 16);
            return;
        case 3: {
            const std::size_t n = in.byte();
            std::string text;
            for (std::size_t i = 0; i < n; ++i)
                text.push_back(static_cast<char>(in.byte()));
            lua_pushlstring(L, text.data(), text.size());
            return;
        }
        case 4:
            lua_rawgeti(L, LUA_REGISTRYINDEX, m.modeTableRef);
            lua_getfield(L, -1, "f");
            lua_remove(L, -2);
            return;
        case 5:
        case 6: {
            static constexpr const char* kKinds[] = {"rain", "snow", "storm", "none", "Rain"};
            lua_createtable(L, 0, 4);
            lua_pushstring(L, kKinds[in.byte() % 5]);
            lua_setfield(L, -2, "kind");
            lua_pushnumber(L, static_cast<double>(in.byte()) / 200);
            lua_setfield(L, -2, "strength");
            lua_pushnumber(L, static_cast<double>(in.byte()) * 300 - 1000);
            lua_setfield(L, -2, "fade");
            lua_createtable(L, 0, 2);
            lua_pushnumber(L, static_cast<double>(static_cast<std::int8_t>(in.byte())) * 1e7);
            lua_setfield(L, -2, "angle");
            lua_setfield(L, -2, "wind");
            lua_pushstring(L, "Material3");
            lua_setfield(L, -2, "primary");
            if (in.data[in.at - 1] & 1)
                qor::luau::lua_setreadonly(L, -1, 1);
            return;
        }
        default:
            lua_pushnumber(L, thing);
            return;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Fixture& f = fixture();
    ScriptedMode::Impl& m = f.mode->impl();
    lua_State* L = m.L();
    Input in{data, size};
    while (in.at < size) {
        const std::uint8_t control = in.byte();
        const char* name = kNatives[control & 15];
        const char* table = "qor";
        if (!name) {
            const auto& pick = kTables[in.byte() % std::size(kTables)];
            table = pick[0];
            name = pick[1];
        }
        const int nargs = control >> 6;
        const int top = lua_gettop(L);
        const bool ran = m.guarded("fuzz", [&] {
            lua_getglobal(L, "qor");
            if (table != std::string_view("qor")) {
                lua_getfield(L, -1, table);
                lua_remove(L, -2);
            }
            lua_getfield(L, -1, name);
            lua_remove(L, -2);
            for (int i = 0; i < nargs; ++i)
                pushArgument(L, in, m, i == 0 ? f.crate : 1);
            if (control & 16)
                m.services.guardName = "onDamage";
            std::string error;
            if (lua_isfunction(L, -nargs - 1))
                m.vm->call(nargs, 0, error);
            m.services.guardName = nullptr;
            lua_settop(L, top);
        });
        if (!ran || lua_gettop(L) != top)
            std::abort();
        if (control & 32) {
            f.host->world().frame += 1 + (control & 7);
            qor::modes::script::servicesBeforeTick(m, f.host->world().frame);
            qor::modes::script::servicesAfterTick(m);
        }
        if (m.services.timers.timers.size() > 4096 || m.services.events.entries.size() > 4096 ||
            m.services.drawScales.waiting.size() > 1024)
            std::abort();
    }
    if (lua_gettop(L) != 0)
        std::abort();
    return 0;
}
