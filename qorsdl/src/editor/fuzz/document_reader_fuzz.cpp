// Reads arbitrary bytes as a plain (deciphered) map into a map document over
// the fixture thing database. Whatever reads must either be refused by the
// writer with a FormatError or write bytes that read again into a document
// writing exactly those bytes once more: the writer's output is a fixed point.

#include "qor/core/format_error.h"
#include "qor/map/map_file.h"
#include "qorsdl/src/editor/document/read_document.h"
#include "qorsdl/src/editor/document/write_document.h"
#include "testdata/fixture_game.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const qor::things::ThingDb things = qor::testdata::fixtureThingDb();
    qor::mapedit::MapDocument doc;
    std::vector<std::uint8_t> written;
    try {
        doc = qor::mapedit::readDocument(qor::map::MapFile(data, size), things);
        written = qor::mapedit::mapBytes(doc, things);
    } catch (const qor::FormatError&) {
        return 0;
    }
    const qor::mapedit::MapDocument again =
        qor::mapedit::readDocument(qor::map::MapFile(written.data(), written.size()), things);
    if (qor::mapedit::mapBytes(again, things) != written)
        __builtin_trap();
    return 0;
}
