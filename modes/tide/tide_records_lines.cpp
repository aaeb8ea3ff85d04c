// A stored Tide record's table as the script reads it (the board's lines
// and the record line are the script's).

#include "modes/records/tide_records.h"
#include "modes/tide/tide_record_table.h"

#include <lua.hpp>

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

} // namespace qor::server
