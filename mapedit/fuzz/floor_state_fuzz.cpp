// Reads arbitrary text as a floor tool state (the sidecar's "paint" field of
// a map from any folder) and its rules text as edge rules over the fixture
// thing database. Nothing may crash; every cell read is a tile cell; what is
// read, written and read again gives the same state and the same rules.

#include "mapedit/commands/edge_rules.h"
#include "mapedit/commands/floor_tool_state.h"
#include "mapedit/grid/grid_geometry.h"
#include "testdata/fixture_game.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const qor::things::ThingDb things = qor::testdata::fixtureThingDb();
    static const qor::mapedit::EdgeRules stock(things);
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const qor::mapedit::FloorToolState state = qor::mapedit::readFloorToolState(text);
    for (const qor::mapedit::FloorCell& c : state.handEdited)
        if (!qor::mapedit::isTileCell(c.x, c.y))
            __builtin_trap();
    // Empty rules lines are not written back; everything else is.
    const std::string written = qor::mapedit::writeFloorToolState(state);
    const qor::mapedit::FloorToolState again = qor::mapedit::readFloorToolState(written);
    if (again.seed != state.seed || again.handEdited != state.handEdited ||
        qor::mapedit::writeFloorToolState(again) != written)
        __builtin_trap();

    // The rules text as the state holds it, and the whole input as one.
    for (std::string_view rulesText : {std::string_view(state.rulesText), text}) {
        qor::mapedit::EdgeRules rules = stock;
        rules.read(rulesText, things);
        qor::mapedit::EdgeRules back = stock;
        back.read(rules.write(things), things);
        if (back.order() != rules.order() || back.overrides() != rules.overrides() ||
            back.isDefault() != rules.isDefault())
            __builtin_trap();
    }
    return 0;
}
