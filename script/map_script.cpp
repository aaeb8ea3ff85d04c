#include "script/map_script.h"

namespace qor::script {

qor::map::ScriptObject readMapScript(const qor::map::MapFile& map) {
    return qor::map::readScriptObject(map.requiredSection("ScriptObject").data);
}

} // namespace qor::script
