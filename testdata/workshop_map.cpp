#include "testdata/workshop_map.h"

#include "qor/map/object_toc.h"
#include "qor/things/thing_db.h"
#include "script/compile.h"
#include "script/object_file.h"

#include <stdexcept>
#include <string>

namespace qor::testdata {

const std::string_view kWorkshopScript = R"(int count;

void MapInitialize()
{
    count = 1;
}

void OnPit()
{
    count = count + 1;
}

void TestCount()
{
    assert(count == 1, "MapInitialize set the count to 1");
}

void TestWrong()
{
    assert(count == 2, "nobody stepped on the pit yet");
}
)";

namespace {

std::vector<std::uint8_t> kindData(const qor::things::ThingDb& things, const qor::map::XferRecord& record,
                                   std::uint16_t version, const MapBuilder::Object& object) {
    const qor::things::ThingType* type = things.find(object.typeName);
    if (type == nullptr)
        throw std::logic_error("workshop: no type " + object.typeName);
    return MapBuilder::kindData(record, version, type->classBits(), type->subclassBits(), object);
}

MapBuilder::Object& place(MapBuilder& b, const char* type, std::uint32_t extent, float x, float y,
                          std::uint16_t version) {
    MapBuilder::Object& o = b.addObject(type, extent, x, y);
    o.version = version;
    return o;
}

std::uint16_t tocIdOf(const MapBuilder& b, const std::string& typeName) {
    for (const auto& e : b.build().objectToc().entries)
        if (e.name == typeName)
            return e.id;
    throw std::logic_error("workshop: no " + typeName + " on the map yet");
}

} // namespace

void furnishWorkshop(MapBuilder& b, const qor::things::ThingDb& things) {
    for (auto [extent, x] : {std::pair{7u, 1420.0f}, std::pair{8u, 1550.0f}}) {
        auto& teleporter = place(b, "Teleporter", extent, x, 1420, 60);
        teleporter.data = kindData(things, qor::map::xfer::Transporter{}, 60, teleporter);
    }
    auto& light = place(b, "InvisibleLight", 9, 1483.5f, 1380, 60);
    qor::map::xfer::InvisibleLight glow;
    glow.type = 1;
    glow.intensity = 20;
    glow.radius = 150;
    glow.omni = 0xFFFF;
    light.data = kindData(things, glow, 60, light);
    auto& pit = place(b, "Pit", 10, 1550, 1550, 60);
    qor::map::xfer::Hole hole;
    hole.onStepped.name = "OnPit";
    pit.data = kindData(things, hole, 60, pit);
    auto& chest = place(b, "Chest", 11, 1420, 1550, 60);
    chest.details = qor::map::ObjectDetails{};
    chest.details->scriptName = "Strongbox";
    auto& staff = b.addCarried(chest, "StaffLong", 12);
    staff.version = 64;
    staff.data = kindData(things, qor::map::xfer::Weapon{}, 64, staff);
    qor::map::xfer::Monster ogreRecord;
    ogreRecord.health = 50;
    auto& ogre = place(b, "Ogre", 13, 1483.5f, 1640, 64);
    ogre.data = kindData(things, ogreRecord, 64, ogre);

    // The template is the Ogre's record again, under the map's number of its type.
    MapBuilder::Object spawned = ogre;
    spawned.extent = 0;
    qor::map::xfer::MonsterGenerator::Template ogreTemplate;
    ogreTemplate.typeName = "Ogre";
    ogreTemplate.record.typeId = tocIdOf(b, "Ogre");
    ogreTemplate.record.data = MapBuilder::recordBytes(spawned);
    ogreTemplate.record.size = static_cast<std::uint32_t>(ogreTemplate.record.data.size());
    qor::map::xfer::MonsterGenerator generator;
    generator.rates = {0};
    generator.most = 1;
    generator.groups = {{ogreTemplate}};
    generator.limits = {1};
    auto& spawner = place(b, "OgreGenerator", 14, 1600, 1483.5f, 63);
    spawner.data = kindData(things, generator, 63, spawner);

    const qor::script::CompileResult compiled = qor::script::compile(kWorkshopScript, {});
    if (!compiled.program)
        throw std::logic_error("workshop: the script doesn't compile: " +
                               (compiled.problems.empty() ? std::string("no program") : compiled.problems[0].message));
    b.script = qor::script::writeProgram(*compiled.program);
}

} // namespace qor::testdata
