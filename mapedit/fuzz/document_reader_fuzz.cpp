// Reads arbitrary bytes as a plain (deciphered) map into a map document over
// the fixture thing database. Whatever reads must either be refused by the
// writer with a FormatError or write bytes that read again into a document
// writing exactly those bytes once more: the writer's output is a fixed point.
// The map check turns every defect of a document into an issue and throws
// nothing; a document it finds no error in must write and save. Its
// differences from a blank document and from itself, their overlay in every
// view, and the removal of its first walls with re-facing throw nothing; the
// removal undoes exactly. The input read as a pending view's name never
// fails.

#include "mapedit/check/map_checker.h"
#include "mapedit/check/save_map.h"
#include "mapedit/commands/wall_commands.h"
#include "mapedit/differences/document_differences.h"
#include "mapedit/document/read_document.h"
#include "mapedit/document/write_document.h"
#include "mapedit/edits/apply_edit.h"
#include "mapedit/pending_overlay.h"
#include "qor/core/format_error.h"
#include "qor/map/map_file.h"
#include "testdata/fixture_game.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const qor::things::ThingDb things = qor::testdata::fixtureThingDb();
    static const qor::StockKeys keys(qor::testdata::testKeyTable());
    static const qor::testdata::TempFolder maps("qor-document-fuzz");
    (void)qor::mapedit::parsePendingView(std::string_view(reinterpret_cast<const char*>(data), size));
    qor::mapedit::MapDocument doc;
    try {
        doc = qor::mapedit::readDocument(qor::map::MapFile(data, size), things);
    } catch (const qor::FormatError&) {
        return 0;
    }
    {
        static const qor::mapedit::MapDocument blank = qor::mapedit::MapDocument::blank();
        const qor::mapedit::PendingDiff same = qor::mapedit::diffDocuments(doc, doc, things);
        if (!same.walls.empty() || !same.tiles.empty() || !same.objects.empty())
            __builtin_trap();
        for (bool docFirst : {true, false}) {
            const qor::mapedit::PendingDiff diff = docFirst ? qor::mapedit::diffDocuments(doc, blank, things)
                                                            : qor::mapedit::diffDocuments(blank, doc, things);
            for (bool baseIsSecond : {false, true})
                for (std::uint8_t mode = 0; mode <= 3; ++mode)
                    (void)qor::mapedit::PendingOverlay(diff, baseIsSecond, mode);
        }
        std::vector<qor::mapedit::Cell> first;
        for (const auto& [cell, wall] : doc.walls) {
            if (first.size() == 100)
                break;
            first.push_back(cell);
        }
        const qor::mapedit::Edit removal = qor::mapedit::removeWalls(doc, things, first, true);
        qor::mapedit::MapDocument changed = doc;
        try {
            const qor::mapedit::Edit undo = qor::mapedit::apply(changed, removal);
            qor::mapedit::apply(changed, undo);
            if (changed.walls != doc.walls)
                __builtin_trap();
        } catch (const qor::FormatError&) {
            // A crafted document can hold lists apply refuses to touch.
        }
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
