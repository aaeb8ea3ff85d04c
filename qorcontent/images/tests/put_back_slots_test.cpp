#include "qorcontent/images/put_back_slots.h"

#include "qorcontent/images/put_back_names.h"
#include "qorcontent/images/tests/png_bytes.h"
#include "testdata/image_bag_builder.h"
#include "testdata/temp_folder.h"

#include "qor/video/sprite_encoder.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace {

namespace fs = std::filesystem;
using putback_test::Bytes;
using qor::testdata::TempFolder;
using videotools::EditedBag;
using videotools::EditedPack;
using videotools::PutFile;
using Notes = std::vector<std::string>;

qor::video::DecodedImage sprite(int width, int height, std::uint8_t code) {
    qor::video::DecodedImage image;
    image.type = 3;
    image.width = width;
    image.height = height;
    image.offsetX = 2;
    image.offsetY = 3;
    image.headerByte = 6;
    for (int i = 0; i < width * height; ++i)
        image.pixels.insert(image.pixels.end(), {90, 90, 90, 255});
    image.materials.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), code);
    return image;
}

// Three sprites ("s0.pcx" to "s2.pcx"), the last one a record its decoder
// refuses (an image far larger than the game takes).
videotools::SourceFiles writeBag(const TempFolder& dir) {
    qor::testdata::BagSegment segment;
    for (int i = 0; i < 3; ++i) {
        qor::testdata::BagImage image;
        image.rawName = "s" + std::to_string(i) + ".pcx";
        image.type = 3;
        image.record = i < 2 ? qor::video::encodeSprite(sprite(4, 2, static_cast<std::uint8_t>(i + 1)))
                             : qor::testdata::spriteHeader(5000, 5000);
        segment.images.push_back(image);
    }
    const auto files = qor::testdata::buildImageBag({segment}, true);
    videotools::SourceFiles out;
    out.videoBag = dir.write("video.bag", files.bag);
    out.videoIdx = dir.write("video.idx", files.index);
    return out;
}

PutFile png(const TempFolder& dir, int width, int height, std::optional<videotools::ImageSidecar> sidecar = {}) {
    PutFile file;
    file.png = dir / "p.png";
    Bytes rgba;
    for (int i = 0; i < width * height; ++i)
        rgba.insert(rgba.end(), {90, 90, 90, 255});
    videotools::writeRgbaPng(file.png, width, height, rgba);
    file.sidecar = std::move(sidecar);
    return file;
}

std::string failure(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "(no failure)";
}

TEST(PutBagImage, SlotsOutsideTheBagAreRefused) {
    TempFolder dir;
    EditedBag bag(writeBag(dir));
    Notes notes;
    for (std::int32_t n : {3, -1, 2147483647})
        EXPECT_EQ(failure([&] { videotools::putBagImage(png(dir, 4, 2), n, bag, notes); }),
                  "video.bag has no image #" + std::to_string(n));
    EXPECT_EQ(videotools::putBagImage(png(dir, 4, 2), 0, bag, notes).materials, Bytes(8, 1));
    EXPECT_TRUE(bag.inserts.empty());
}

TEST(PutBagImage, APendingInsertIsTheImageComparedAgainst) {
    TempFolder dir;
    EditedBag bag(writeBag(dir));
    qor::video::DecodedImage pending = sprite(6, 3, 4);
    bag.insert(1, pending);
    Notes notes;
    // At the pending image's size its mask is kept, not the stored one's.
    const auto out = videotools::putBagImage(png(dir, 6, 3), 1, bag, notes);
    EXPECT_EQ(out.materials, Bytes(18, 4));
    EXPECT_EQ(notes, Notes{"no material mask beside the PNG: kept the slot's"});
}

TEST(PutBagImage, ASlotThatCantBeReadIsBuiltFromThePngAndItsSidecar) {
    TempFolder dir;
    EditedBag bag(writeBag(dir));
    ASSERT_THROW(bag.image(2), std::exception);
    videotools::ImageSidecar sidecar;
    sidecar.offsetX = -7;
    sidecar.offsetY = 8;
    sidecar.headerByte = 0x1FF; // its low byte
    Notes notes;
    auto out = videotools::putBagImage(png(dir, 5, 5, sidecar), 2, bag, notes);
    EXPECT_EQ(std::tie(out.type, out.offsetX, out.offsetY, out.headerByte, out.width),
              std::make_tuple(std::uint8_t{3}, -7, 8, std::uint8_t{0xFF}, 5));
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].rfind("the slot's image can't be read (", 0), 0u) << notes[0];
    EXPECT_NE(notes[0].find("): built from the PNG and its sidecar"), std::string::npos) << notes[0];
    // And it goes in: the slot is mended.
    bag.insert(2, out);
    EXPECT_EQ(bag.image(2).width, 5);
    // Without a sidecar: offsets and header byte 0.
    notes.clear();
    EditedBag fresh(writeBag(dir));
    out = videotools::putBagImage(png(dir, 5, 5), 2, fresh, notes);
    EXPECT_EQ(std::tie(out.offsetX, out.offsetY, out.headerByte), std::make_tuple(0, 0, std::uint8_t{0}));
}

TEST(PutPackImage, GeometryFromTheBagThePackOrTheSidecar) {
    TempFolder dir;
    EditedBag bag(writeBag(dir));
    EditedPack pack(3, 3, 0);
    Notes notes;
    EXPECT_EQ(failure([&] { videotools::putPackImage(png(dir, 8, 4), -1, bag, pack, notes); }), "no slot");

    // Inside the bag: video.bag's name and geometry, though the pack has none.
    auto out = videotools::putPackImage(png(dir, 8, 4), 1, bag, pack, notes);
    EXPECT_EQ(std::tie(out.name, out.type, out.headerByte, out.sourceWidth, out.sourceHeight, out.offsetX),
              std::make_tuple(std::string("s1.pcx"), std::uint8_t{3}, std::uint8_t{6}, 4, 2, 2));
    EXPECT_EQ(out.materials, Bytes(32, 2)); // the bag's mask enlarged

    // Past the bag, empty: a sidecar of width 1 or more, else refused.
    const std::string empty =
        "slot 30 is past video.bag's images and empty: give it a sidecar (type, width, height, offsets)";
    videotools::ImageSidecar flat;
    flat.height = 5;
    EXPECT_EQ(failure([&] { videotools::putPackImage(png(dir, 8, 4), 30, bag, pack, notes); }), empty);
    EXPECT_EQ(failure([&] { videotools::putPackImage(png(dir, 8, 4, flat), 30, bag, pack, notes); }), empty);
    videotools::ImageSidecar wide;
    wide.name = "new.pcx";
    wide.type = 0x102; // cut to its low byte
    wide.headerByte = 0x109;
    wide.width = 64;
    wide.height = 32;
    wide.offsetX = 9;
    wide.offsetY = 10;
    out = videotools::putPackImage(png(dir, 128, 64, wide), 30, bag, pack, notes);
    EXPECT_EQ(std::tie(out.name, out.type, out.headerByte, out.sourceWidth, out.sourceHeight, out.offsetX, out.offsetY),
              std::make_tuple(std::string("new.pcx"), std::uint8_t{2}, std::uint8_t{9}, 64, 32, 9, 10));

    // Past the bag with an HD image there: its name, type and header byte
    // over the sidecar's.
    qor::video::PackImage there;
    there.name = "there.pcx";
    there.type = 7;
    there.headerByte = 1;
    there.sourceWidth = 10;
    there.sourceHeight = 10;
    there.width = there.height = 20;
    there.pixels.assign(20 * 20 * 4, 1);
    pack.edits[31] = videotools::PendingImage{qor::video::encodeImage(there, 0, false),
                                              std::make_shared<qor::video::PackImage>(there)};
    out = videotools::putPackImage(png(dir, 128, 64, wide), 31, bag, pack, notes);
    EXPECT_EQ(std::tie(out.name, out.type, out.headerByte),
              std::make_tuple(std::string("there.pcx"), std::uint8_t{7}, std::uint8_t{1}));
    EXPECT_EQ(out.sourceWidth, 64); // the sidecar's draw size still wins
    EXPECT_EQ(pack.edits.size(), 1u);
    EXPECT_TRUE(bag.inserts.empty());
}

} // namespace
