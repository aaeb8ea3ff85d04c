// Loads arbitrary text as a map's "paint" field over the stock rules of the
// fixture thing database, as opening a shared or downloaded map does, saves
// it, and loads and saves that again: no crash, and the second save gives
// the same text as the first.

#include "mapedit/commands/floor_tool_state.h"
#include "testdata/fixture_game.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const qor::things::ThingDb things = qor::testdata::fixtureThingDb();
    const std::string text(reinterpret_cast<const char*>(data), size);
    qor::mapedit::FloorTools loaded = qor::mapedit::openFloorTools(things, text);
    const std::optional<std::string> saved = qor::mapedit::savePaint(loaded, things);
    qor::mapedit::FloorTools again = qor::mapedit::openFloorTools(things, saved);
    if (qor::mapedit::savePaint(again, things) != saved)
        __builtin_trap();
    return 0;
}
