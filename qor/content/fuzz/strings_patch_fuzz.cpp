// Reads arbitrary bytes as a string file, which must write back to the same
// bytes, and as a "strings.patch" applied to a small document: the parser
// and the applier report problems and never throw, and the document they
// leave writes to a string file that reads back to itself.

#include "qor/content/csf_file.h"
#include "qor/content/strings_patch.h"
#include "qor/core/format_error.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

qor::content::CsfFile smallDocument() {
    using namespace qor::content;
    CsfFile file;
    file.version = 3;
    addCsfLabel(file, "GUI:Kills", u"Kills: %d");
    addCsfLabel(file, "GUI:Plain", u"Plain");
    CsfLabel& inverted = addCsfLabel(file, "GUI:Inv", u"");
    inverted.entries[0].kind = kCsfInvertedSpeech;
    inverted.entries[0].speech = "inv.wav";
    setCsfText(inverted.entries[0], u"Stored %s inverted");
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qor::content;
    try {
        const CsfFile file = readCsf(data, size);
        if (writeCsf(file) != std::vector<std::uint8_t>(data, data + size))
            __builtin_trap();
    } catch (const qor::FormatError&) {
    }

    ProblemList problems;
    const std::vector<StringPatchLine> lines = parseStringsPatch(data, size, &problems);
    CsfFile document = smallDocument();
    const StringPatchResult result = applyStringsPatch(document, lines);
    const std::vector<std::uint8_t> written = writeCsf(document);
    if (readCsf(written.data(), written.size()) != [&] {
            CsfFile expected = document;
            expected.labelCount = static_cast<std::uint32_t>(document.labels.size());
            std::uint64_t entries = 0;
            for (const CsfLabel& label : document.labels)
                entries += label.entries.size();
            expected.stringCount = static_cast<std::uint32_t>(entries);
            expected.labelsRead = document.labels.size();
            expected.entriesRead = entries;
            return expected;
        }())
        __builtin_trap();
    (void)result;
    return 0;
}
