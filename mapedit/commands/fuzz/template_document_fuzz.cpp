// Builds monster generators whose template bytes come from the input, either
// from scratch or as byte flips of a goblin carrying a sword and a chest of
// crates. A template must unpack into a scratch document or give none,
// without any other failure; a scratch document that reads must pack back
// to a template, and that template must unpack to a document of the same
// objects under the same carriers that packs to the same bytes again.

#include "mapedit/commands/generator_templates.h"
#include "mapedit/commands/tests/object_fixture.h"
#include "testdata/fuzz_input.h"

#include "qor/map/object_toc.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using namespace qor::mapedit;
using qor::mapedit::testing::object;
using qor::mapedit::testing::put;

struct World {
    qor::things::ThingDb db = testing::objectThings();
    MapDocument doc;
    GeneratorTemplate goblin;

    World() {
        doc.objectToc = qor::map::ObjectToc{};
        doc.objectToc->entries = {{5, "Sword"}, {3, "Goblin"}, {9, "Crate"}};
        MapDocument scratch;
        put(scratch, 1, object("Goblin", qor::map::xfer::Monster{}, true, 64), 1);
        put(scratch, 2, object("Sword", qor::map::xfer::Weapon{}, true, 64), 2, 1, 0);
        put(scratch, 3, object("Chest"), 3, 1, 1);
        put(scratch, 4, object("Crate"), 4, 3, 0);
        put(scratch, 5, object("Crate"), 5, 3, 1);
        goblin = documentToTemplate(doc, scratch, db, GeneratorTemplate{});
    }
};

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

std::vector<std::uint8_t> bytesOf(qor::testdata::FuzzInput& in, std::size_t most) {
    std::vector<std::uint8_t> out(in.take<std::uint16_t>() % (most + 1));
    for (std::uint8_t& b : out)
        b = in.take<std::uint8_t>();
    return out;
}

GeneratorTemplate fromInput(const World& w, qor::testdata::FuzzInput& in) {
    static const char* const monsters[] = {"Goblin", "Ogre", "Wounded", "Crate", "Nowhere"};
    GeneratorTemplate t;
    if (in.take<std::uint8_t>() & 1) {
        t = w.goblin;
        const unsigned flips = in.take<std::uint8_t>() % 16;
        for (unsigned k = 0; k < flips; ++k) {
            const std::size_t which = in.take<std::uint8_t>() % (t.inventory.size() + 1);
            qor::map::ObjectRecord& r = which == 0 ? t.record : t.inventory[which - 1];
            const std::size_t at = in.take<std::uint16_t>();
            const std::uint8_t x = in.take<std::uint8_t>();
            if (!r.data.empty())
                r.data[at % r.data.size()] ^= x;
        }
        if (in.take<std::uint8_t>() & 1)
            t.typeName = monsters[in.take<std::uint8_t>() % 5];
        return t;
    }
    t.typeName = monsters[in.take<std::uint8_t>() % 5];
    t.record.data = bytesOf(in, 600);
    t.record.size = static_cast<std::uint32_t>(t.record.data.size());
    const unsigned items = in.take<std::uint8_t>() % 4;
    for (unsigned k = 0; k < items; ++k) {
        qor::map::ObjectRecord& r = t.inventory.emplace_back();
        static const std::uint16_t codes[] = {3, 5, 9, 0x8000, 0x8002, 0x8003};
        const std::uint8_t pick = in.take<std::uint8_t>();
        r.typeId = pick < 6 ? codes[pick] : in.take<std::uint16_t>();
        r.data = bytesOf(in, 300);
        r.size = static_cast<std::uint32_t>(r.data.size());
    }
    return t;
}

MapDocument withTemplate(const World& w, GeneratorTemplate t) {
    MapDocument doc = w.doc;
    qor::map::xfer::MonsterGenerator gen;
    gen.groups = {{std::move(t)}};
    put(doc, 1, object("Generator", gen, true, 63), 1);
    return doc;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const World w;
    qor::testdata::FuzzInput in{data, size};
    const GeneratorTemplate t = fromInput(w, in);
    const MapDocument doc = withTemplate(w, t);
    const std::optional<MapDocument> scratch = templateDocument(doc, {1, 0, 0}, w.db);
    if (!scratch)
        return 0;
    if (scratch->objects.size() != t.inventory.size() + 1 || scratch->nextObjectId != scratch->objects.size() + 1)
        fail("the scratch document doesn't hold the template's records");

    const GeneratorTemplate packed = documentToTemplate(doc, *scratch, w.db, t);
    if (packed.typeName != t.typeName || packed.inventory.size() != t.inventory.size())
        fail("the template packs to other records");
    const MapDocument again = withTemplate(w, packed);
    const std::optional<MapDocument> reread = templateDocument(again, {1, 0, 0}, w.db);
    if (!reread)
        fail("a packed template doesn't read");
    if (reread->objects.size() != scratch->objects.size())
        fail("the packed template reads to other objects");
    for (const auto& [id, o] : scratch->objects) {
        const DocObject& r = reread->objects.at(id);
        if (r.typeName != o.typeName || r.carrier != o.carrier || r.order != o.order || r.tocId != o.tocId ||
            r.recordVersion != o.recordVersion || r.xfer.index() != o.xfer.index())
            fail("the packed template reads to other objects");
    }
    if (documentToTemplate(again, *reread, w.db, packed) != packed)
        fail("the packed template doesn't pack to the same bytes");
    return 0;
}
