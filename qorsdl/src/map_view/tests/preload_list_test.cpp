// The lists of images a map needs, over the scene's things with a small
// HD pack: floor composites and their bytes, walls with window images,
// object types once by group, and a damaged object section.
#include "qorsdl/src/draw/session_images.h"
#include "qorsdl/src/draw/tests/software_target.h"
#include "qorsdl/src/map_view/map_view.h"
#include "qorsdl/src/map_view/tests/scene_fixture.h"

#include "testdata/hd_pack_builder.h"
#include "testdata/temp_folder.h"

#include "qor/map/xfer_monster_generator.h"
#include "qor/video/image_pack.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qorsdl {
namespace {

struct Fixture {
    Fixture() {
        // Stone's window shape (facing 12) shows the white image.
        auto& stone = things.walls[0];
        stone.directions[12].push_back(stone.directions[0][0]);
        stone.directions[12][0][0].image = qor::testdata::imageNumber(4);
        stone.directions[12][0][1].image = qor::testdata::imageNumber(-1);
        // A monster generator (image 3) and the monster it makes (image 2).
        qor::testdata::ThingDbBuilder extra;
        qor::things::DrawData data;
        data.images = {qor::testdata::imageNumber(3)};
        extra.addType("Spawner", {"CLASS = MONSTERGENERATOR + IMMOBILE", "XFER = MonsterGeneratorXfer"}).draw =
            qor::testdata::encodeDrawRecord("StaticDraw", data);
        data.images = {qor::testdata::imageNumber(2)};
        extra.addType("Grunt", {"CLASS = MONSTER"}).draw = qor::testdata::encodeDrawRecord("StaticDraw", data);
        for (auto& type : extra.parsed().types)
            things.types.push_back(type);
        art = std::make_unique<ThingArt>(things);
    }

    // The pack: the plain floor four times, the white image twice.
    void attach() {
        const auto path = folder / "video_hd.qxp";
        qor::testdata::writeHdPack(path, static_cast<std::uint32_t>(images.size()),
                                   {{0, qor::testdata::scaledPackImage(images[0], 4, "plain.pcx")},
                                    {4, qor::testdata::scaledPackImage(images[4], 2, "white.pcx")}},
                                   0);
        auto pack = openImagePack(path, folder / "video.idx");
        ASSERT_TRUE(pack);
        cache.setImagePack(std::move(pack), {});
    }

    std::unique_ptr<MapView> view(const qor::map::MapFile& map) {
        return std::make_unique<MapView>(map, things, *art, modifiers, 0);
    }

    qor::things::ThingDb things = test::sceneThings();
    qor::things::ModifierDb modifiers;
    std::unique_ptr<ThingArt> art;
    qor::testdata::TempFolder folder;
    std::vector<qor::testdata::DrawnImage> images = test::sceneImages();
    qor::testdata::BagFiles files = qor::testdata::imageBagOf(images);
    qor::video::ImageBag bag{folder.write("video.bag", files.bag), folder.write("video.idx", files.index)};
    test::SoftwareTarget target{64, 64};
    SpriteCache cache{target.renderer, bag};
};

std::vector<std::array<int, 3>> entries(const PreloadList& list) {
    std::vector<std::array<int, 3>> out;
    for (const PreloadImage& i : list.images)
        out.push_back({i.id, i.raw, i.recolour});
    return out;
}

TEST(MapPreloadList, FloorCompositesAreCountedOncePerName) {
    Fixture f;
    f.attach();
    qor::testdata::MapBuilder b;
    b.writeEmptySections = true;
    b.addFloor(1, 1, 0);
    b.addFloor(3, 3, 0);
    b.addFloor(5, 5, 1); // sand: no HD version
    const auto map = b.build();
    const auto list = f.view(map)->preloadList(map, *f.art, f.cache, "Floor.map");
    EXPECT_EQ(list.name, "Floor.map");
    auto got = entries(list);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::array<int, 3>>{{0, 1, 0}, {0, 1, 0}, {5, 1, 0}}));
    // One composite "tile:0@x4" of (46 x 4 + 4)^2 pixels, 4 bytes each.
    EXPECT_EQ(list.compositeBytes, 141376u);
}

TEST(MapPreloadList, WallsDoorsAndObjectsInTheirGroups) {
    Fixture f;
    f.attach();
    auto b = test::sceneMap();
    b.addObject("Barrel", 9, 140, 60); // a type once, however many objects
    const auto map = b.build();
    auto view = f.view(map);
    const auto list = view->preloadList(map, *f.art, f.cache, "Scene.map");
    std::vector<std::array<int, 3>> walls, rest;
    for (const auto& e : entries(list))
        (e[1] ? rest : walls).push_back(e);
    // Walls in map order, each image record's set slots (the builder's
    // walls set all four but a cut-away of -1): Stone shape 0 twice, the
    // window wall of shape 1 with its window images (12, 0) twice, Slab,
    // Stone shape 1; then the door's default and static image, then the
    // barrel's (once for its two objects).
    std::vector<int> ids;
    for (const auto& w : walls)
        ids.push_back(w[0]);
    EXPECT_EQ(ids,
              (std::vector<int>{1, 2, 3, 4, 1, 2, 3, 4, 3, 3, 4, 4, 3, 4, 4, 3, 4, 1, 2, 3, 4, 3, 3, 4, 4, 4, 4, 4}));

    // Objects that cannot be read cost only their share of the list.
    auto damaged = map;
    for (auto& s : damaged.sections)
        if (s.name == "ObjectData")
            s.data = {1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
    const auto partial = view->preloadList(damaged, *f.art, f.cache, "Damaged.map");
    EXPECT_EQ(partial.images.size(), list.images.size() - 4);
    auto noObjects = map;
    std::erase_if(noObjects.sections, [](const auto& s) { return s.name == "ObjectData"; });
    EXPECT_EQ(view->preloadList(noObjects, *f.art, f.cache, "Bare.map").images.size(), list.images.size() - 4);
}

TEST(MapPreloadList, MonsterGeneratorsAddTheirTemplatesTypes) {
    Fixture f;
    f.attach();
    auto listOf = [&](bool damaged) {
        qor::testdata::MapBuilder b;
        b.writeEmptySections = true;
        qor::testdata::MapBuilder::Object grunt;
        grunt.typeName = "Grunt";
        grunt.extent = 1;
        const auto inner = qor::testdata::MapBuilder::recordBytes(grunt);
        qor::map::xfer::MonsterGenerator g;
        qor::map::xfer::MonsterGenerator::Template t;
        t.typeName = "Grunt";
        t.record.typeId = 1;
        t.record.data = inner;
        t.record.size = static_cast<std::uint32_t>(inner.size());
        g.groups = {{t}};
        auto& spawner = b.addObject("Spawner", 20, 100, 100);
        spawner.data = damaged ? std::vector<std::uint8_t>{1, 2, 3}
                               : qor::testdata::MapBuilder::kindData(g, spawner.version, 1u << 17, 0, spawner);
        const auto map = b.build();
        return entries(f.view(map)->preloadList(map, *f.art, f.cache, "Gen.map"));
    };
    // The generator's own images (default and static) with the other
    // objects, its template's in the monsters' group after them.
    EXPECT_EQ(listOf(false), (std::vector<std::array<int, 3>>{{3, 0, 0}, {3, 0, 0}, {2, 0, 0}, {2, 0, 0}}));
    // Its data does not decode: its own images, none of its templates.
    EXPECT_EQ(listOf(true), (std::vector<std::array<int, 3>>{{3, 0, 0}, {3, 0, 0}}));
}

TEST(SessionImages, OnlyHdImagesEachOnceAndASummaryWithoutAPack) {
    Fixture f;
    std::string summary;
    auto list = sessionImages(f.things, *f.art, f.cache, &summary);
    EXPECT_TRUE(list.images.empty());
    EXPECT_EQ(list.name, "session");
    EXPECT_EQ(summary, "players 0, carried things 0 (0 types), named images 0, icons 0, interface 0");
    f.attach();
    list = sessionImages(f.things, *f.art, f.cache, &summary);
    // The white image is named by types and named images (so not the
    // interface's); the floor's HD image is not the session's.
    EXPECT_EQ(entries(list), (std::vector<std::array<int, 3>>{{4, 0, 0}}));
    EXPECT_EQ(summary, "players 0, carried things 0 (0 types), named images 1, icons 0, interface 0");
}

} // namespace
} // namespace qorsdl
