// Every native of the toolbox called with argument lists decoded from the
// input, on a small world with a player, creatures, crates, items (one
// carried) and a missile,
// inside a protected call: nothing may crash or throw out of the call, the
// world's grid walk depth is back at 0 after each, and the stack is left as
// it was.
//
// Input: records of a control byte (its low bits pick the native; bit 7
// holds the world-change guard up while the call runs), a count byte (the
// arguments, at most 7), then per argument a kind byte and the bytes that
// kind takes.
#include "modes/server/scripted_mode.h"
#include "modes/server/scripted_mode_impl.h"
#include "modes/server/tests/scripted_mode_rig.h"
#include "modes/server/toolbox.h"

#include "luau/runtime.h"
#include "server/host/game_host.h"
#include "server/rules/shipped_seams.h"

#include "testdata/map_builder.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"
#include "testdata/thing_db_builder.h"

#include "qor/map/map_writer.h"
#include "qor/tables/game_data.h"
#include "qor/things/thing_db.h"

#include <lua.hpp>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using qor::modes::script::ScriptedMode;
using qor::server::GameHost;

constexpr const char* kScript = "local mode = {}\nreturn mode\n";

struct Game : qor::modes::script::test::ScriptedModeRig {
    std::vector<std::uint32_t> ids;

    static Setup setup() {
        Setup s;
        s.folder = "qor-toolbox-fuzz";
        s.packageId = "fuzz";
        s.script = kScript;
        s.gameData = "XPTable = 0 0 100 300 700\nBaseHealth = 50\nArrowSpeed = 3\n";
        s.cells = 32;
        s.startX = s.startY = 200;
        s.shippedSeams = true;
        s.moreThings = [](qor::testdata::ThingDbBuilder& b) {
            b.addTypeOfClass("Crate", "OBSTACLE", {"EXTENT = BOX 20 20"});
            b.addTypeOfClass(
                "Ghoul", "MONSTER",
                {"SUBCLASS = MEDIUM_MONSTER", "HEALTH = 50", "EXTENT = CIRCLE 8", "CREATE = MonsterCreate"});
            b.addTypeOfClass("Sword", "WEAPON", {"EXTENT = CIRCLE 4"});
            b.addWall("Stone", 1, 20);
        };
        s.limits = qor::modes::script::LuauVm::Limits{32u << 20, 2000000, 1000, 0, 0};
        return s;
    }

    Game() : ScriptedModeRig(setup()) {
        qor::server::World& w = host->world();
        const auto add = [&](const char* type, float x, float y) {
            if (qor::server::ServerObject* made = w.spawnObject(host->simulation().things, type, w.frame, x, y))
                ids.push_back(made->id);
        };
        add("NewPlayer", 300, 300);
        if (!ids.empty())
            if (qor::server::ServerObject* unit = w.objectById(ids.back()))
                unit->playerData =
                    qor::server::Owned<qor::server::PlayerData>(std::make_unique<qor::server::PlayerData>());
        for (int i = 0; i < 4; ++i) {
            add("Ghoul", 320.0f + 30.0f * static_cast<float>(i), 300);
            add("Crate", 300, 330.0f + 30.0f * static_cast<float>(i));
        }
        add("Sword", 310, 310);
        add("Arrow", 400, 400);
        // An item in the player's inventory, for drops, places and takes.
        if (qor::server::ServerObject* bow = w.spawnObject(host->simulation().things, "Bow", w.frame, 300, 300)) {
            ids.push_back(bow->id);
            if (qor::server::ServerObject* unit = w.objectById(ids.front()); unit && unit->playerData) {
                unit->inventory.push_back(bow->id);
                bow->holderId = unit->id;
            }
        }
        w.updateGrid();
    }
};

Game& game() {
    static Game g;
    return g;
}

struct Reader {
    const std::uint8_t* data;
    std::size_t size, at = 0;
    bool more() const { return at < size; }
    std::uint8_t byte() { return at < size ? data[at++] : 0; }
    double number() {
        double v = 0;
        std::uint8_t raw[8] = {};
        for (auto& r : raw)
            r = byte();
        std::memcpy(&v, raw, sizeof v);
        return v;
    }
};

// One argument by its kind byte.
void pushArgument(lua_State* L, Reader& in, const std::vector<std::uint32_t>& ids) {
    const std::uint8_t kind = in.byte();
    switch (kind % 16) {
        case 0:
            lua_pushnil(L);
            break;
        case 1:
            lua_pushboolean(L, kind & 0x10);
            break;
        case 2:
            lua_pushnumber(L, ids.empty() ? 1 : ids[in.byte() % ids.size()]);
            break;
        case 3:
            lua_pushnumber(L, static_cast<double>(static_cast<std::int8_t>(in.byte())));
            break;
        case 4:
            lua_pushnumber(L, in.number());
            break;
        case 5: {
            constexpr double specials[] = {std::numeric_limits<double>::quiet_NaN(),
                                           std::numeric_limits<double>::infinity(),
                                           -std::numeric_limits<double>::infinity(),
                                           9007199254740992.0,
                                           4294967296.0,
                                           4294967295.0,
                                           5888.0,
                                           5888.5,
                                           -0.0,
                                           1e300};
            lua_pushnumber(L, specials[in.byte() % std::size(specials)]);
            break;
        }
        case 6: {
            const std::size_t n = in.byte();
            std::string text;
            for (std::size_t i = 0; i < n && in.more(); ++i)
                text.push_back(static_cast<char>(in.byte()));
            lua_pushlstring(L, text.data(), text.size());
            break;
        }
        case 7: {
            const std::string huge(100000 + in.byte(), 'x');
            lua_pushlstring(L, huge.data(), huge.size());
            break;
        }
        case 8:
        case 9: {
            // A list of ids (of things there and not), frozen for kind 9.
            const std::size_t n = in.byte() % 40;
            lua_createtable(L, static_cast<int>(n), 0);
            for (std::size_t i = 0; i < n; ++i) {
                const std::uint8_t pick = in.byte();
                lua_pushnumber(L, pick < 200 && !ids.empty() ? ids[pick % ids.size()] : pick);
                lua_rawseti(L, -2, static_cast<int>(i + 1));
            }
            if (kind % 16 == 9)
                qor::luau::lua_setreadonly(L, -1, 1);
            break;
        }
        case 10: {
            // A nested table with a text entry and a mark's fields.
            lua_createtable(L, 2, 4);
            lua_createtable(L, 0, 1);
            lua_setfield(L, -2, "inner");
            lua_pushliteral(L, "text");
            lua_rawseti(L, -2, 1);
            lua_pushnumber(L, in.byte());
            lua_setfield(L, -2, "frame");
            lua_pushnumber(L, in.byte());
            lua_setfield(L, -2, "n");
            lua_pushboolean(L, 1);
            lua_setfield(L, -2, "monsters");
            lua_pushnumber(L, in.byte());
            lua_setfield(L, -2, "enemiesOf");
            break;
        }
        case 11: {
            // A stream, for the shuffles and next.
            lua_getglobal(L, "qor");
            lua_getfield(L, -1, "mt19937");
            lua_remove(L, -2);
            lua_pushnumber(L, in.byte());
            if (lua_pcall(L, 1, 1, 0) != 0) {
                lua_pop(L, 1);
                lua_pushnil(L);
            }
            break;
        }
        default:
            lua_pushnumber(L, in.byte());
            break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Game& g = game();
    ScriptedMode::Impl& impl = g.mode->impl();
    lua_State* L = impl.L();
    const auto natives = qor::modes::script::toolboxNatives();
    Reader in{data, size};
    while (in.more()) {
        const std::uint8_t control = in.byte();
        const std::uint8_t count = in.byte() % 8;
        const qor::modes::script::ToolboxNative& native = natives[control % natives.size()];
        impl.services.guardName = (control & 0x80) ? "onDamage" : nullptr;
        const int top = lua_gettop(L);
        const bool ran = impl.guarded(native.name, [&] {
            lua_getglobal(L, "qor");
            lua_getfield(L, -1, native.name);
            lua_remove(L, -2);
            for (std::uint8_t i = 0; i < count; ++i)
                pushArgument(L, in, g.ids);
            std::string error;
            impl.vm->call(count, 0, error);
        });
        impl.services.guardName = nullptr;
        if (!ran)
            std::abort(); // a protected call lets nothing out
        if (g.host->world().objectGrid.queryDepth != 0)
            std::abort();
        if (lua_gettop(L) != top)
            lua_settop(L, top);
    }
    return 0;
}
