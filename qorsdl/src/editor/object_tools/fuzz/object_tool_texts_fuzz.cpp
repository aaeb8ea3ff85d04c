// Reads random text as the object tools' content.txt and as the arguments
// of their "scattertypes:", "prefab-place:" and "category-rule:" steps: no
// crash, at most 30 recents, a thumbnail size within 40..160, and a saved
// file read back gives the same state.

#include "qorsdl/src/editor/object_tools/tool_texts.h"

#include "testdata/fixture_game.h"

#include "qor/things/thing_db.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

const qor::mapedit::TypePalette& palette() {
    static const qor::things::ThingDb things = qor::testdata::fixtureThingDb();
    static const qor::mapedit::TypePalette p(things);
    return p;
}

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "object tool texts: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qorsdl;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ContentState state;
    readContentText(text, palette(), state);
    if (state.recent.size() > maxRecentTypes)
        fail("more than 30 recents");
    if (!(state.cellSize >= minCellSize && state.cellSize <= maxCellSize))
        fail("thumbnail size out of range");
    ContentState back;
    readContentText(contentText(state), palette(), back);
    if (back != state)
        fail("a saved content.txt reads back otherwise");

    for (const auto& e : parseScatterTypes(text))
        if (!std::isfinite(e.weight))
            fail("a weight that is no number");
    const PrefabPlaceArguments p = parsePrefabPlace(text);
    if (p.name.size() > text.size())
        fail("a prefab name longer than its text");
    if (p.point && !(std::isfinite((*p.point)[0]) && std::isfinite((*p.point)[1])))
        fail("a point that is no number");
    if (const auto r = parseCategoryRule(text))
        if (r->category.size() + r->kind.size() + r->value.size() + 2 != text.size())
            fail("a category rule that lost or gained text");
    return 0;
}
