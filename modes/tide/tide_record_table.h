#pragma once

// A stored Tide record as the script sees it: the table the board's
// records and the record line are given.

struct lua_State;

namespace qor::server {

struct TideRecord;

// Pushes {outcome, seconds, stage, difficulty, biome, date, kills, party =
// {{name, class, level}, ...}}, the class a word ("warrior", "wizard",
// "conjurer" or "MultiClass").
void pushTideRecord(lua_State* L, const TideRecord& record);

} // namespace qor::server
