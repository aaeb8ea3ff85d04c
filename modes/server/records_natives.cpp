// qor.records (see records_natives.h).
#include "modes/server/records_natives.h"

#include "modes/server/scripted_mode_impl.h"
#include "modes/server/toolbox.h"
#include "modes/store/mod_records.h"

#include "luau/runtime.h"

#include <lua.hpp>

namespace qor::modes::script {

namespace {

ModRecords& recordsOf(lua_State* L) {
    ScriptedMode::Impl& mode = toolboxMode(L);
    auto* records = dynamic_cast<ModRecords*>(mode.context.records.get());
    if (!records)
        luau::luaL_error(L, "this host keeps no records");
    return *records;
}

std::string checkString(lua_State* L, int arg) {
    std::size_t size = 0;
    const char* text = luaL_checklstring(L, arg, &size);
    return std::string(text, size);
}

int recordsPut(lua_State* L) {
    refuseWorldChange(L, "records.put");
    ModRecords& records = recordsOf(L);
    const std::string key = checkString(L, 1);
    luaL_checktype(L, 2, LUA_TTABLE);
    // A frozen row reads as what it holds.
    const bool frozen = luau::pushReadonlyContents(L, 2);
    const int row = frozen ? lua_gettop(L) : 2;
    std::vector<ModRecords::Field> fields;
    std::string problem;
    lua_pushnil(L);
    while (lua_next(L, row)) {
        if (problem.empty()) {
            if (lua_type(L, -2) != LUA_TSTRING) {
                problem = "a row's fields are named (string keys)";
            } else if (fields.size() >= ModRecords::kMaxFields) {
                problem = "a row holds at most " + std::to_string(ModRecords::kMaxFields) + " fields";
            } else {
                std::size_t size = 0;
                const char* name = lua_tolstring(L, -2, &size);
                ModRecords::Field field;
                field.name.assign(name, size);
                if (lua_type(L, -1) == LUA_TNUMBER) {
                    field.isNumber = true;
                    field.number = lua_tonumber(L, -1);
                    fields.push_back(std::move(field));
                } else if (lua_type(L, -1) == LUA_TSTRING) {
                    std::size_t length = 0;
                    const char* text = lua_tolstring(L, -1, &length);
                    field.text.assign(text, length);
                    fields.push_back(std::move(field));
                } else {
                    problem = field.name + ": a number or a text";
                }
            }
        }
        lua_pop(L, 1);
    }
    if (frozen)
        lua_pop(L, 1);
    if (problem.empty())
        problem = records.put(key, std::move(fields));
    if (!problem.empty()) {
        lua_pushboolean(L, 0);
        lua_pushlstring(L, problem.data(), problem.size());
        return 2;
    }
    lua_pushboolean(L, 1);
    return 1;
}

int recordsRemove(lua_State* L) {
    refuseWorldChange(L, "records.remove");
    ModRecords& records = recordsOf(L);
    lua_pushboolean(L, records.remove(checkString(L, 1)));
    return 1;
}

} // namespace

void makeRecordsTable(lua_State* L) {
    lua_createtable(L, 0, 2);
    luau::lua_pushcclosurek(L, recordsPut, "put", 0);
    lua_setfield(L, -2, "put");
    luau::lua_pushcclosurek(L, recordsRemove, "remove", 0);
    lua_setfield(L, -2, "remove");
    luau::lua_setreadonly(L, -1, 1);
}

} // namespace qor::modes::script
