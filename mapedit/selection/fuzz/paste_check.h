#pragma once

// What both text fuzz targets check of a clip that parsed: it writes back
// to a text that parses to the same clip, and its paste into a fixture
// document (a chest holding two items, with walls and a floor) either
// applies, its inverse giving the document back, or is refused leaving the
// document as it was.

#include "mapedit/document/read_document.h"
#include "mapedit/edits/apply_edit.h"
#include "mapedit/selection/clipboard_text.h"
#include "qor/core/format_error.h"
#include "qor/map/map_file.h"
#include "testdata/fixture_game.h"
#include "testdata/quirk_maps.h"

namespace qor::mapedit::fuzzing {

struct Fixture {
    things::ThingDb things = testdata::fixtureThingDb();
    MapDocument doc;

    Fixture() {
        for (const auto& q : testdata::quirkMaps(things))
            if (q.name == "chest holding two items")
                doc = readDocument(map::MapFile(q.bytes.data(), q.bytes.size()), things);
    }
};

inline const Fixture& fixture() {
    static const Fixture f;
    return f;
}

// Texts are compared, not clips: a NaN read from the text equals itself there.
inline void checkClipText(const Clip& clip) {
    const std::string text = clipboardText(clip, fixture().things);
    const auto again = parseClipboardText(text, fixture().things);
    if (!again || clipboardText(*again, fixture().things) != text)
        __builtin_trap();
}

// `makeEdit` builds the paste from the document; it may refuse with FormatError.
template <class MakeEdit>
void checkPaste(MakeEdit makeEdit) {
    MapDocument copy = fixture().doc;
    Edit edit;
    try {
        edit = makeEdit(static_cast<const MapDocument&>(copy));
    } catch (const FormatError&) {
        return;
    }
    Edit inverse;
    try {
        inverse = apply(copy, edit);
    } catch (const FormatError&) {
        if (!(copy == fixture().doc))
            __builtin_trap();
        return;
    }
    apply(copy, inverse);
    copy.nextObjectId = fixture().doc.nextObjectId;
    if (!(copy == fixture().doc))
        __builtin_trap();
}

} // namespace qor::mapedit::fuzzing
