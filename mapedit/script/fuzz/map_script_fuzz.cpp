// Reads arbitrary bytes as a plain (deciphered) map into a document over the
// fixture thing database, as a session peer's or a downloaded map would be,
// and runs the script integration over it: the handler bindings and their
// places, the map's names, the compiled script read back, the lock, and the
// map's compile of the text read back and of a script that names its
// handlers. Nothing may throw.

#include "mapedit/document/read_document.h"
#include "mapedit/script/document_script.h"
#include "mapedit/script/map_compile.h"
#include "mapedit/script/map_name_sets.h"
#include "mapedit/script/script_events.h"
#include "qor/core/format_error.h"
#include "qor/map/map_file.h"
#include "testdata/fixture_game.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const qor::things::ThingDb things = qor::testdata::fixtureThingDb();
    qor::mapedit::MapDocument doc;
    try {
        doc = qor::mapedit::readDocument(qor::map::MapFile(data, size), things);
    } catch (const qor::FormatError&) {
        return 0;
    }
    std::string source = "void MapInitialize()\n{\n}\n";
    for (const qor::mapedit::HandlerRef& ref : qor::mapedit::handlerRefs(doc)) {
        if (qor::mapedit::handlerPlace(ref, doc).empty())
            __builtin_trap();
        // A handler's name as the script's function, when it reads as one.
        if (ref.function.size() < 64 && source.size() < 4096)
            source += "void " + ref.function + "()\n{\n}\n";
    }
    qor::script::NameLists sets;
    qor::mapedit::addMapNames(sets, doc, &things);
    (void)qor::mapedit::objectVariableLock(doc, false);
    const qor::mapedit::DecompiledScript read = qor::mapedit::readDocumentScript(doc);
    for (const std::string& text : {read.text, source}) {
        const qor::script::CompileResult compiled = qor::mapedit::compileMapScript(doc, text, true, &sets);
        if (compiled.program)
            (void)qor::mapedit::compiledScriptEdit(doc, *compiled.program);
        (void)qor::mapedit::compileMapScript(doc, text, false);
    }
    return 0;
}
