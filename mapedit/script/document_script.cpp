#include "mapedit/script/document_script.h"

#include "mapedit/check/script_needs.h"
#include "mapedit/document/map_document.h"
#include "script/decompile.h"
#include "script/object_file.h"

#include <new>

namespace qor::mapedit {

DecompiledScript readDocumentScript(const MapDocument& doc, const script::DebugInfo* debugInfo) {
    DecompiledScript out;
    if (doc.scriptObject.bytes.empty())
        return out;
    try {
        const script::Program program = script::readProgram(doc.scriptObject.bytes);
        if (program.functions.empty())
            return out;
        script::Decompiled decompiled = script::decompile(program, {debugInfo, true});
        out.text = std::move(decompiled.source);
        out.exact = decompiled.identical;
        out.notes = std::move(decompiled.notes);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        out = {};
        out.notes.push_back(std::string("the map's script can't be read: ") + e.what());
    }
    return out;
}

std::optional<std::string> objectVariableLock(const MapDocument& doc, bool allowed) {
    if (allowed || !needsQorCoreReason(doc))
        return std::nullopt;
    return "This map's script uses object variables, a QoR Core-only feature: the original game crashes on them, and "
           "the map needs a QoR Core server. They are off in Editor Settings, so the source is shown read-only and "
           "the map's script is kept as it is. Turn on \"Allow QoR Core-only script features (object variables)\" "
           "to edit and compile it.";
}

} // namespace qor::mapedit
