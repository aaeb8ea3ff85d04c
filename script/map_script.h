#pragma once
// The compiled script a map carries in its "ScriptObject" section.

#include "qor/map/map_file.h"
#include "qor/map/script_object.h"

namespace qor::script {

// The map's "ScriptObject" section as read by its own reader (whose
// qor::FormatError a damaged section raises). A map without the section fails
// with qor::FormatError "map has no ScriptObject section"; callers that treat
// such a map as one without a script ask MapFile::section first.
qor::map::ScriptObject readMapScript(const qor::map::MapFile& map);

} // namespace qor::script
