// Objects picked by their pictures: a door drawn well above the spot it
// stands on is found by a point on its picture, the picture in front wins
// where two overlap, and nothing is found where no picture is drawn.

#include "qorsdl/src/editor/view/tests/drawing_fixture.h"

#include "qorsdl/src/draw/sprite_cache.h"
#include "testdata/draw_record_builder.h"
#include "testdata/image_bag_builder.h"
#include "testdata/thing_db_builder.h"

#include "qor/video/image_bag.h"

namespace qorsdl::editor::testing {
namespace {

// A floor, a door whose picture (image 4: 8 x 8 about its point) stands
// 60 units above its spot, and a crate drawn about its own spot.
qor::things::ThingDb tallThings() {
    qor::testdata::ThingDbBuilder b;
    b.addFloor("Plain", 1, 1, 1, 0);
    qor::things::DrawData data;
    data.images = {qor::testdata::imageNumber(4)};
    b.addType("Tall", {"CLASS = DOOR + IMMOBILE", "XFER = DoorXfer", "EXTENT = BOX 20 20", "SIZE = 20 20", "Z = 60"})
        .draw = qor::testdata::encodeDrawRecord("StaticDraw", data);
    b.addType("Crate", {"CLASS = IMMOBILE"}).draw = qor::testdata::encodeDrawRecord("StaticDraw", data);
    return b.parsed();
}

qor::mapedit::DocObject placed(const char* type, float x, float y, std::uint32_t extent) {
    qor::mapedit::DocObject o;
    o.typeName = type;
    o.header.x = x;
    o.header.y = y;
    o.header.extent = extent;
    o.header.details.emplace();
    o.header.details->onPickup.emplace();
    o.header.details->decay = 0;
    if (std::string(type) == "Tall") {
        qor::map::xfer::Door door;
        door.current = 8;
        o.xfer = door;
    }
    return o;
}

class DrawnPickTest : public DrawingTest {
protected:
    void SetUp() override {
        DrawingTest::SetUp();
        things = tallThings();
        cache = std::make_unique<SpriteCache>(renderer, bag);
        sprites = cache.get();
    }
    void TearDown() override {
        editor.reset();
        cache.reset();
        DrawingTest::TearDown();
    }

    qor::testdata::TempFolder folder{"qor-drawn-pick"};
    qor::testdata::BagFiles files = qor::testdata::imageBagOf(test::sceneImages());
    qor::video::ImageBag bag{folder.write("video.bag", files.bag), folder.write("video.idx", files.index)};
    std::unique_ptr<SpriteCache> cache;
};

TEST_F(DrawnPickTest, AnObjectIsFoundWhereItsPictureIsDrawn) {
    MapEditor& e = open();
    const std::uint32_t first = e.document.nextObjectId;
    // The second door lies lower on the map, its picture partly over the
    // first's.
    ASSERT_TRUE(e.apply(qor::mapedit::Edit{"Add",
                                           {qor::mapedit::AddObjectsOp{{{first, placed("Tall", 200, 200, 11)},
                                                                        {first + 1, placed("Crate", 300, 300, 12)},
                                                                        {first + 2, placed("Tall", 195, 205, 13)}}}}}));
    drawing().refreshMapView();
    ASSERT_TRUE(e.mapView);
    ASSERT_EQ(e.statusText.find("can't be drawn"), std::string::npos) << e.statusText;

    // The door's picture: its point less the half size and the height, the
    // image's own 8 x 8 about that.
    const float doorX = 200 - 10, doorY = 200 - 10 - 60;
    struct Case {
        const char* what;
        std::array<float, 2> at;
        std::optional<std::uint32_t> want;
    };
    const Case cases[] = {
        {"the door's picture", {doorX - 3, doorY - 3}, first},
        {"its picture's other corner", {doorX + 3.5f, doorY - 3.5f}, first},
        {"where both pictures lie, the one in front", {doorX - 3, doorY + 2}, first + 2},
        {"the crate's picture about its spot", {301, 299}, first + 1},
        {"the door's own spot, far below its picture", {200, 200}, std::nullopt},
        {"beside the picture", {doorX + 5, doorY - 6}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(drawing().objectDrawnAt(c.at), c.want);
    }
    // Objects not drawn are not picked by their pictures.
    e.settings.layers.objects = false;
    EXPECT_EQ(drawing().objectDrawnAt({doorX, doorY}), std::nullopt);
}

} // namespace
} // namespace qorsdl::editor::testing
