// Any bytes as a deciphered character file: no crash, every failure a
// qor::FormatError; what parses encodes back and parses to the same fields
// and sections, and the form's edits survive the same trip.

#include "qorcontent/gamefiles/character_file.h"

#include "qor/core/format_error.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using videotools::content::CharacterFile;

bool sameSections(const qor::player::PlayerFile& a, const qor::player::PlayerFile& b) {
    if (a.sections.size() != b.sections.size() || a.trailingBlocks != b.trailingBlocks)
        return false;
    for (std::size_t i = 0; i < a.sections.size(); ++i)
        if (a.sections[i].id != b.sections[i].id)
            return false;
    return true;
}

CharacterFile reparse(const CharacterFile& c) {
    try {
        return videotools::content::parseCharacterFile(c.encode());
    } catch (...) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CharacterFile c;
    try {
        c = videotools::content::parseCharacterFile(data, size);
    } catch (const qor::FormatError&) {
        return 0;
    }
    if (c.changed || !c.path.empty())
        std::abort();

    const CharacterFile back = reparse(c);
    if (back.fileInfo != c.fileInfo || back.attrib != c.attrib || !sameSections(back.file, c.file) ||
        back.encode() != c.encode())
        std::abort();

    if (!c.setName(u"Fuzzed") || c.setClothesColour(videotools::content::pantsColour, 32))
        std::abort();
    c.setColour(videotools::content::skinColour, {1, 2, 3});
    if (!c.setClothesColour(videotools::content::shoeTrimColour, 31) || !c.changed)
        std::abort();
    const CharacterFile edited = reparse(c);
    if (edited.fileInfo != c.fileInfo || edited.fileInfo.name != u"Fuzzed" || !sameSections(edited.file, c.file))
        std::abort();
    if (c.attrib && edited.attrib->name != u"Fuzzed")
        std::abort();
    return 0;
}
