// Reads arbitrary bytes as a plain (deciphered) map into a map document over
// the fixture thing database. Whatever reads must either be refused by the
// writer with a FormatError or write bytes that read again into a document
// writing exactly those bytes once more: the writer's output is a fixed point.
// The map check turns every defect of a document into an issue and throws
// nothing; a document it finds no error in must write and save.

#include "qor/core/format_error.h"
#include "qor/map/map_file.h"
#include "qorsdl/src/editor/check/map_checker.h"
#include "qorsdl/src/editor/check/save_map.h"
#include "qorsdl/src/editor/document/read_document.h"
#include "qorsdl/src/editor/document/write_document.h"
#include "testdata/fixture_game.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const qor::things::ThingDb things = qor::testdata::fixtureThingDb();
    static const qor::StockKeys keys(qor::testdata::testKeyTable());
    static const qor::testdata::TempFolder maps("qor-document-fuzz");
    qor::mapedit::MapDocument doc;
    try {
        doc = qor::mapedit::readDocument(qor::map::MapFile(data, size), things);
    } catch (const qor::FormatError&) {
        return 0;
    }
    const std::vector<qor::mapedit::Issue> issues = qor::mapedit::checkMap(doc, things);
    const bool clean =
        std::none_of(issues.begin(), issues.end(), [](const qor::mapedit::Issue& i) { return i.severity == 0; });

    std::vector<std::uint8_t> written;
    try {
        written = qor::mapedit::mapBytes(doc, things);
    } catch (const qor::FormatError&) {
        if (clean) // the check's trial write passed
            __builtin_trap();
        return 0;
    }
    const qor::mapedit::MapDocument again =
        qor::mapedit::readDocument(qor::map::MapFile(written.data(), written.size()), things);
    if (qor::mapedit::mapBytes(again, things) != written)
        __builtin_trap();
    if (clean)
        qor::mapedit::saveMap(doc, things, maps.path(), "fuzzmap", qor::mapedit::Sidecar{}, keys);
    return 0;
}
