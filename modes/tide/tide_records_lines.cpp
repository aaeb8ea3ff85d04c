// A stored Tide record's line, from the shared script's recordLine, and the
// record's table as the script reads it.

#include "modes/records/tide_records.h"
#include "modes/server/scripted_mode.h"
#include "modes/tide/tide_record_table.h"
#include "modes/tide/tide_rules.h"

#include <lua.hpp>

#include <stdexcept>

namespace qor::server {

namespace {

const char* className(std::uint8_t classByte) {
    const unsigned low = classByte & 0x03u;
    if ((classByte & 0x7Cu) != 0 || low == 3)
        return "MultiClass";
    return low == 2 ? "conjurer" : low == 1 ? "wizard" : "warrior";
}

void setText(lua_State* L, const char* field, const std::string& text) {
    lua_pushlstring(L, text.data(), text.size());
    lua_setfield(L, -2, field);
}

void setNumber(lua_State* L, const char* field, double value) {
    lua_pushnumber(L, value);
    lua_setfield(L, -2, field);
}

} // namespace

void pushTideRecord(lua_State* L, const TideRecord& record) {
    lua_createtable(L, 0, 8);
    setNumber(L, "outcome", record.outcome);
    setNumber(L, "seconds", record.seconds);
    setNumber(L, "stage", record.stage);
    setText(L, "difficulty", record.difficulty);
    setText(L, "biome", record.biome);
    setText(L, "date", record.date);
    setNumber(L, "kills", static_cast<double>(record.kills()));
    lua_createtable(L, static_cast<int>(record.party.size()), 0);
    int at = 1;
    for (const TideRecord::Member& m : record.party) {
        lua_createtable(L, 0, 3);
        setText(L, "name", m.name);
        lua_pushstring(L, className(m.playerClass));
        lua_setfield(L, -2, "class");
        setNumber(L, "level", m.level);
        lua_rawseti(L, -2, at++);
    }
    lua_setfield(L, -2, "party");
}

std::string TideRecords::describe(const TideRecord& record) {
    qor::modes::script::ScriptedMode& script = staticScript();
    std::string line;
    const bool ok = script.callNamed(
        "recordLine", 1,
        [&record](lua_State* L) {
            pushTideRecord(L, record);
            return 1;
        },
        [&line](lua_State* L) {
            std::size_t n = 0;
            const char* s = lua_type(L, -1) == LUA_TSTRING ? lua_tolstring(L, -1, &n) : nullptr;
            line.assign(s ? s : "", n);
        });
    if (!ok) {
        const auto& errors = script.errors();
        throw std::runtime_error("the Tide's rule recordLine failed: " +
                                 (errors.empty() ? std::string() : errors.back()));
    }
    return line;
}

} // namespace qor::server
