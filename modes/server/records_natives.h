#pragma once

// qor.records: the rows a mod keeps in its records table (put and remove),
// present only when the host gives the mode a records table.

struct lua_State;

namespace qor::modes::script {

// Pushes the read-only qor.records table.
void makeRecordsTable(lua_State* L);

} // namespace qor::modes::script
