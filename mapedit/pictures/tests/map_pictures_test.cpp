// The quest pictures of a maps folder and the named images they pick from.

#include "mapedit/pictures/map_pictures.h"

#include "qor/core/files.h"
#include "qor/map/map_writer.h"
#include "qor/things/thing_db.h"
#include "qor/video/image_bag.h"
#include "testdata/image_bag_builder.h"
#include "testdata/map_builder.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace qor::mapedit;
namespace fs = std::filesystem;

const qor::StockKeys& keys() {
    static const qor::StockKeys k(qor::testdata::testKeyTable());
    return k;
}

std::vector<std::uint8_t> mapWithPicture(std::uint16_t version, const std::string& picture) {
    qor::testdata::MapBuilder b;
    qor::map::MapInfo info;
    info.version = version;
    info.questPicture = picture;
    b.info = info;
    return qor::map::packMapImages(qor::map::encodeMap(b.build(), qor::things::ThingDb{}), keys()).map;
}

TEST(MapPictures, EachMapsPictureByStem) {
    qor::testdata::TempFolder maps("qor-map-pictures");
    maps.write("a/Dup/Dup.map", mapWithPicture(3, "One"));
    maps.write("b/Dup.map", mapWithPicture(3, "Two")); // walked after a/: it wins
    maps.write("Old/Old.map", mapWithPicture(2, "Never"));
    maps.write("Cut/Cut.map", mapWithPicture(3, std::string("Pic\0junk", 8)));
    maps.write("Blank/Blank.map", mapWithPicture(3, ""));
    maps.write("Caps/Caps.MAP", mapWithPicture(3, "Loud"));
    maps.write("Broken/Broken.map", std::vector<std::uint8_t>(24, 7));
    maps.write("notes.txt", mapWithPicture(3, "Text"));
    fs::create_directories(maps / "Folder.map");
    // Links: to a folder (not followed, or the walk would never end), to a
    // map (followed), to themselves (status fails).
    fs::create_directory_symlink(maps.path(), maps / "loop");
    fs::create_symlink(maps / "Caps" / "Caps.MAP", maps / "Linked.map");
    fs::create_symlink(maps / "Self.map", maps / "Self.map");

    // A subfolder the walk can't read is passed over (a superuser reads it).
    maps.write("Locked/Hidden/Hidden.map", mapWithPicture(3, "Secret"));
    ::chmod((maps / "Locked").c_str(), 0);
    MapPictures found;
    EXPECT_NO_THROW(found = mapPictures(maps.path(), keys()));
    ::chmod((maps / "Locked").c_str(), 0755);
    if (::geteuid() == 0)
        found.erase("Hidden");
    EXPECT_EQ(found, (MapPictures{{"Caps", "Loud"}, {"Cut", "Pic"}, {"Dup", "Two"}, {"Linked", "Loud"}}));

    EXPECT_TRUE(mapPictures(maps / "missing", keys()).empty());
}

struct Bag {
    qor::testdata::TempFolder folder{"qor-picture-bag"};
    std::unique_ptr<qor::video::ImageBag> bag;

    Bag() {
        qor::testdata::DrawnImage broken;
        broken.type = 2;
        broken.record = {1, 2, 3};
        const auto files = qor::testdata::imageBagOf(
            {qor::testdata::drawFullImage(2, 640, 480, 1), qor::testdata::drawFullImage(2, 600, 439, 2), broken},
            {"big.pcx", "wide.pcx", "broken.pcx"});
        folder.write("video.idx", files.index);
        folder.write("video.bag", files.bag);
        bag = std::make_unique<qor::video::ImageBag>(folder / "video.bag", folder / "video.idx");
    }
};

qor::things::ImageRecord named(std::string name, std::optional<qor::things::ImageRef> ref) {
    qor::things::ImageRecord r;
    r.name = std::move(name);
    r.image = std::move(ref);
    return r;
}

qor::things::ImageRef byIndex(std::int32_t index) {
    return {index, 0, ""};
}
qor::things::ImageRef byName(std::string name) {
    return {-1, 0, std::move(name)};
}

TEST(PictureEntries, SizesLargeAndTheMapsOfEachNamedImage) {
    Bag bag;
    qor::things::ThingDb db;
    db.images = {named("Big", byIndex(0)),         named("Wide", byName("WIDE")), named("Nothing", std::nullopt),
                 named("Missing", byName("gone")), named("Past", byIndex(99)),    named("Broken", byName("broken")),
                 named("Anim", std::nullopt),      named("Still", std::nullopt)};
    db.images[6].animation.emplace().frames = {byIndex(0)};
    db.images[7].animation.emplace(); // no frames
    const MapPictures pictures = {{"Arena", "Big"}, {"Keep", "Nothing"}, {"Tower", "Big"}, {"Low", "big"}};
    std::vector<std::pair<std::size_t, std::int32_t>> decoded;
    const auto entries = pictureEntries(db, *bag.bag, pictures, [&](std::size_t index, const auto& image) {
        decoded.emplace_back(index, image.width);
    });

    struct Want {
        std::string name;
        std::int32_t width, height;
        bool large;
        std::vector<std::string> maps;
    };
    const Want want[] = {
        {"Big", 640, 480, true, {"Arena", "Tower"}},
        {"Wide", 600, 439, false, {}},
        {"Nothing", 0, 0, false, {"Keep"}},
        {"Missing", 0, 0, false, {}},
        {"Past", 0, 0, false, {}},
        {"Broken", 0, 0, false, {}},
        {"Anim", 640, 480, true, {}},
        {"Still", 0, 0, false, {}},
    };
    ASSERT_EQ(entries.size(), std::size(want));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(want[i].name);
        EXPECT_EQ(entries[i].name, want[i].name);
        EXPECT_EQ(entries[i].width, want[i].width);
        EXPECT_EQ(entries[i].height, want[i].height);
        EXPECT_EQ(entries[i].large, want[i].large);
        EXPECT_EQ(entries[i].maps, want[i].maps);
    }
    EXPECT_EQ(decoded, (std::vector<std::pair<std::size_t, std::int32_t>>{{0, 640}, {1, 600}, {6, 640}}));
}

} // namespace
