#include "mapedit/check/script_needs.h"

#include "mapedit/document/map_document.h"
#include "qor/json/map_sidecar.h"
#include "script/compile.h"
#include "script/object_file.h"

#include <new>

namespace qor::mapedit {

std::optional<std::string> needsQorCoreReason(const MapDocument& doc) {
    if (doc.scriptObject.bytes.empty())
        return std::nullopt;
    try {
        if (!script::usesObjectVariables(script::readProgram(doc.scriptObject.bytes)))
            return std::nullopt;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return "the script uses object variables, a QoR Core-only feature: the original game crashes when it runs, so "
           "the map needs a QoR Core server";
}

void noteScriptNeeds(Sidecar& sidecar, const MapDocument& doc) {
    if (std::optional<std::string> reason = needsQorCoreReason(doc))
        sidecar.setText("needsQorCore", *reason);
    else
        sidecar.extra.erase("needsQorCore");
}

} // namespace qor::mapedit
