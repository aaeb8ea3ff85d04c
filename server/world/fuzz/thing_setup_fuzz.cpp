// Feeds arbitrary type text to the set-up of object types: each input line is
// a "KEY = value" line of one thing type, which is then made into an object
// (directly and through the prototype cache) in a world with modifier-free,
// quest and arena flags. Nothing may crash, hang or read past the text, and
// the two ways of making the object must agree.

#include "server/world/simulation.h"
#include "server/world/thing_setup.h"

#include "qor/things/thing_db.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

qor::things::ThingDb typeFromText(std::string_view text) {
    qor::things::ThingDb db;
    qor::things::ThingType& type = db.types.emplace_back();
    type.name = "Fuzzed";
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = text.find('\n', start);
        const std::size_t stop = end == std::string_view::npos ? text.size() : end;
        type.lines.emplace_back(text.substr(start, stop - start));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    db.buildIndex();
    return db;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const std::uint32_t flagsChoice = data[0] % 3;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const qor::things::ThingDb things = typeFromText(text);
    qor::server::Simulation::Options options;
    options.flags = flagsChoice == 0 ? 0u : (flagsChoice == 1 ? 0x1000u : 0x2000u);
    qor::server::Simulation sim(things, options);
    qor::server::World& world = *sim.world;

    qor::server::ServerObject direct;
    qor::server::setUpThingClass(direct, things, "Fuzzed", world);

    qor::server::ServerObject* first = world.createObject(things, "Fuzzed", 10, 10);
    world.prototypes.enabled = false;
    qor::server::ServerObject* second = world.createObject(things, "Fuzzed", 10, 10);
    if (!first || !second)
        std::abort();
    // GoldInit draws, the rest must be the same by either road.
    if (first->typeId != second->typeId || first->classes != second->classes || first->maxHealth != second->maxHealth ||
        first->charges != second->charges || first->shapeKind != second->shapeKind ||
        first->collideAtom != second->collideAtom || first->material != second->material ||
        first->flags != second->flags)
        std::abort();
    world.spawnObject(things, "Fuzzed", 3, 20, 20);
    sim.step();
    return 0;
}
