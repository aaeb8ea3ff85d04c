// The map's sections as the view reads them: by exact name, the first of a
// name, a missing one named in the error; a malformed optional section
// counts as absent, a malformed floor is an error naming its section.
#include "qorsdl/src/map_view/map_view.h"
#include "qorsdl/src/map_view/tests/scene_fixture.h"

#include "qor/core/format_error.h"

#include <gtest/gtest.h>

#include <string>

namespace qorsdl {
namespace {

std::string errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const qor::FormatError& e) {
        return e.what();
    }
    return "no error";
}

TEST(MapSections, ByExactNameFirstOfANameAndMissing) {
    qor::testdata::MapBuilder b;
    b.addFloor(1, 1, 0);
    qor::map::MapFile map = b.build();
    EXPECT_NE(errorOf([&] { (void)map.polygons(); }).find("map has no Polygons section"), std::string::npos);

    map.sections.push_back({"AmbientData", qor::map::writeAmbientData({1, 10, 20, 30}), 0});
    map.sections.push_back({"AmbientData", qor::map::writeAmbientData({1, 40, 50, 60}), 0});
    EXPECT_EQ(map.ambientData().red, 10u);

    for (auto& section : map.sections)
        if (section.name == "FloorMap")
            section.name = "floormap";
    EXPECT_NE(errorOf([&] { (void)map.floorMap(); }).find("map has no FloorMap section"), std::string::npos);
}

TEST(MapSections, TheViewTakesABadOptionalSectionAsAbsent) {
    const qor::things::ThingDb things = test::sceneThings();
    ThingArt art(things);
    const qor::things::ModifierDb modifiers;
    qor::map::MapFile map = test::sceneMap().build();
    for (auto& section : map.sections)
        if (section.name == "Polygons" || section.name == "SecretWalls" || section.name == "WindowWalls")
            section.data.resize(1);
    const MapView view(map, things, art, modifiers, 0);
    EXPECT_TRUE(view.regions_.empty());
    EXPECT_TRUE(view.secretWalls_.empty());
    EXPECT_TRUE(view.windowWalls_.empty());
    EXPECT_FALSE(view.tiles_.empty());

    for (auto& section : map.sections)
        if (section.name == "FloorMap")
            section.data.resize(section.data.size() / 2);
    const std::string error = errorOf([&] { MapView(map, things, art, modifiers, 0); });
    EXPECT_NE(error.find("FloorMap"), std::string::npos) << error;
}

} // namespace
} // namespace qorsdl
