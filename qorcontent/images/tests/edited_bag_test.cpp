#include "qorcontent/images/edited_bag.h"
#include "qorcontent/images/pack_images.h"

#include "qor/core/crc32.h"
#include "qor/core/files.h"
#include "qor/core/format_error.h"
#include "qor/video/image_bag.h"
#include "qor/video/image_pack.h"
#include "qor/video/image_pack_writer.h"
#include "qor/video/pack_image.h"
#include "qor/video/sprite_decoder.h"
#include "qor/video/sprite_encoder.h"
#include "testdata/fixture_game.h"
#include "testdata/hostile_packs.h"
#include "testdata/image_bag_builder.h"
#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using qor::testdata::TempFolder;
using videotools::EditedBag;
using videotools::SourceFiles;

// A bag of every record kind whose records are exactly what the encoder
// writes for their decoded images, so that putting an image back unchanged
// gives the stored bytes.
SourceFiles writeBag(const TempFolder& dir, std::vector<qor::testdata::BagSegment> segments = {}) {
    if (segments.empty()) {
        segments = qor::testdata::syntheticImageBag(3, 4, 11).segments;
        for (auto& segment : segments)
            for (auto& image : segment.images)
                image.record = qor::video::encodeSprite(qor::video::decodeSprite(image.record, image.type));
    }
    const auto files = qor::testdata::buildImageBag(segments, true);
    SourceFiles out;
    out.videoBag = dir.write("game/video.bag", files.bag);
    out.videoIdx = dir.write("game/video.idx", files.index);
    out.thingBin = dir / "game/thing.bin";
    return out;
}

qor::video::DecodedImage solid(std::uint8_t type, int width, int height, std::array<std::uint8_t, 4> colour) {
    qor::video::DecodedImage img;
    img.type = type;
    img.width = width;
    img.height = height;
    for (int i = 0; i < width * height; ++i)
        img.pixels.insert(img.pixels.end(), colour.begin(), colour.end());
    return img;
}

TEST(EditedBag, AnUnchangedImageLeavesNoInsertAndDropsAnEarlierOne) {
    TempFolder dir;
    EditedBag bag(writeBag(dir));
    ASSERT_EQ(bag.imageCount(), 12u);
    qor::video::DecodedImage changed = solid(3, 5, 4, {255, 0, 0, 255});
    bag.insert(4, changed);
    ASSERT_EQ(bag.inserts.count(4), 1u);
    for (std::int64_t n = 0; n < 12; ++n) {
        qor::video::DecodedImage same = bag.bag.decode(n);
        bag.insert(n, same);
        EXPECT_EQ(bag.inserts.count(static_cast<std::uint32_t>(n)), 0u) << n;
    }
}

TEST(EditedBag, IndicesOutsideTheBagAreRefusedAndChangeNothing) {
    TempFolder dir;
    EditedBag bag(writeBag(dir));
    for (std::int64_t n : {std::int64_t{-1}, std::int64_t{12}, std::int64_t{1} << 40}) {
        qor::video::DecodedImage img = solid(3, 2, 2, {1, 2, 3, 255});
        try {
            bag.insert(n, img);
            ADD_FAILURE() << n;
        } catch (const qor::FormatError& e) {
            EXPECT_EQ(std::string(e.what()), "video.bag has no image #" + std::to_string(n));
        }
    }
    // An image the slot's type can't hold: the encoder's error, no insert
    // (slot 0 is a floor tile: 46 x 46 only).
    ASSERT_EQ(bag.bag.entry(0).type, 0);
    qor::video::DecodedImage wrongSize = solid(3, 10, 10, {1, 2, 3, 255});
    EXPECT_THROW(bag.insert(0, wrongSize), qor::FormatError);
    EXPECT_TRUE(bag.inserts.empty());
    qor::video::DecodedImage tooBig = solid(3, 1025, 1, {1, 2, 3, 255});
    EXPECT_THROW(bag.insert(4, tooBig), qor::FormatError);
    EXPECT_TRUE(bag.inserts.empty());
}

TEST(EditedBag, InsertsTakeTheSlotsTypeAndShowWhatTheGameDraws) {
    TempFolder dir;
    EditedBag bag(writeBag(dir));
    const std::uint8_t slotType = bag.bag.entry(4).type;
    qor::video::DecodedImage img = solid(7, 3, 2, {250, 10, 10, 255});
    const qor::video::DecodedImage shown = bag.insert(4, img);
    EXPECT_EQ(img.type, slotType);
    EXPECT_EQ(shown.type, slotType);
    EXPECT_EQ(shown.width, 3);
    ASSERT_EQ(bag.inserts.count(4), 1u);
    EXPECT_EQ(qor::video::decodeSprite(bag.inserts.at(4), slotType).pixels, shown.pixels);
    // The view reads the pending image, then the bag's again after revert.
    EXPECT_EQ(bag.image(4).pixels, shown.pixels);
    bag.revert(4);
    EXPECT_TRUE(bag.inserts.empty());
    EXPECT_EQ(bag.image(4).pixels, bag.bag.decode(4).pixels);
    bag.revert(-3); // nothing to revert: no effect
}

TEST(EditedBag, AnUnreadableStoredRecordCanBeReplaced) {
    TempFolder dir;
    // One stored segment of two images whose index claims more bytes for
    // the second than the segment holds.
    qor::testdata::BagSegment segment;
    for (int i = 0; i < 2; ++i) {
        qor::testdata::BagImage image;
        image.rawName = "img" + std::to_string(i) + ".pcx";
        image.type = 3;
        image.record = qor::video::encodeSprite(solid(3, 2, 2, {40, 50, 60, 255}));
        segment.images.push_back(image);
    }
    auto files = qor::testdata::buildImageBag({segment}, false);
    // The second entry's size word: after its name byte count, name and type.
    const std::string secondName = "img1.pcx";
    auto at = std::search(files.index.begin(), files.index.end(), secondName.begin(), secondName.end());
    ASSERT_NE(at, files.index.end());
    const auto sizeAt = static_cast<std::size_t>(at - files.index.begin()) + secondName.size() + 1;
    files.index[sizeAt] = static_cast<std::uint8_t>(files.index[sizeAt] + 9);
    SourceFiles source;
    source.videoBag = dir.write("video.bag", files.bag);
    source.videoIdx = dir.write("video.idx", files.index);
    EditedBag bag(source);
    ASSERT_THROW(bag.bag.imageBytes(1), qor::FormatError);
    qor::video::DecodedImage img = solid(3, 2, 2, {40, 50, 60, 255});
    const auto shown = bag.insert(1, img);
    EXPECT_EQ(shown.width, 2);
    EXPECT_EQ(bag.inserts.count(1), 1u);
}

TEST(EditedBag, IndexPathBesideABag) {
    const std::pair<const char*, const char*> cases[] = {
        {"/x/video.bag", "/x/video.idx"},
        {"/x/video.BAG", "/x/video.idx"},
        {"/x/newbag", "/x/newbag.idx"},
        {"rel/my.game.bag", "rel/my.game.idx"},
    };
    for (const auto& [bagPath, indexPath] : cases)
        EXPECT_EQ(videotools::indexPathFor(bagPath), fs::path(indexPath)) << bagPath;
}

TEST(EditedBag, SavedBagOfTheFixtureGameHoldsTheNewImageAndEveryOtherRecord) {
    TempFolder dir;
    qor::testdata::writeFixtureGame(dir / "game");
    const SourceFiles source = videotools::sourceFilesIn(dir / "game");
    EditedBag bag(source);
    ASSERT_GT(bag.imageCount(), 10u);
    const std::uint8_t type10 = bag.bag.entry(10).type;
    qor::video::DecodedImage fresh = bag.bag.decode(10);
    ASSERT_FALSE(fresh.pixels.empty());
    for (std::size_t i = 0; i < fresh.pixels.size(); i += 4)
        if (fresh.pixels[i + 3] != 0)
            fresh.pixels[i] = static_cast<std::uint8_t>(255 - fresh.pixels[i]);
    const auto shown = bag.insert(10, fresh);
    ASSERT_EQ(bag.inserts.count(10), 1u);

    fs::create_directories(dir / "saved");
    std::vector<std::pair<std::uint64_t, std::uint64_t>> calls;
    const auto stats = videotools::saveBag(bag.files, bag.inserts, dir / "saved/video.bag",
                                           [&](std::uint64_t d, std::uint64_t t) { calls.emplace_back(d, t); });
    EXPECT_EQ(stats.imagesReplaced, 1u);
    EXPECT_FALSE(calls.empty());
    const Bytes newIndex = qor::readFile(dir / "saved/video.idx");
    EXPECT_EQ(stats.indexCrc, qor::crc32(newIndex.data(), newIndex.size()));

    SourceFiles saved = source;
    saved.videoBag = dir / "saved/video.bag";
    saved.videoIdx = dir / "saved/video.idx";
    videotools::CachedImageBag reread(saved);
    ASSERT_EQ(reread.imageCount(), bag.imageCount());
    for (std::int64_t n = 0; n < static_cast<std::int64_t>(reread.imageCount()); ++n) {
        if (n == 10) {
            EXPECT_EQ(reread.imageBytes(n), bag.inserts.at(10));
            EXPECT_EQ(reread.decode(n).pixels, shown.pixels);
            EXPECT_EQ(reread.entry(10).type, type10);
        } else {
            EXPECT_EQ(reread.imageBytes(n), bag.bag.imageBytes(n)) << n;
        }
    }
    // The source folder is as it was.
    EXPECT_EQ(videotools::CachedImageBag(source).imageBytes(10), bag.bag.imageBytes(10));
}

} // namespace

namespace {

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(folder))
        out.push_back(entry.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

// A cancel at the first segment, or after 64 segments went into the partial
// bag, stops the save: the old pair stays byte for byte, no partial file is
// left, and nothing is cancelled without its flag.
TEST(EditedBag, ACancelledSaveLeavesTheOldTargetWhole) {
    TempFolder dir;
    EditedBag bag(writeBag(dir, qor::testdata::syntheticImageBag(130, 2, 5).segments));
    qor::video::DecodedImage changed = solid(3, 5, 4, {255, 0, 0, 255});
    bag.insert(100, changed);
    const Bytes oldBag{1, 2, 3};
    const Bytes oldIndex{4, 5};
    dir.write("saved/video.bag", oldBag);
    dir.write("saved/video.idx", oldIndex);
    for (const std::uint64_t at : {0u, 64u}) {
        SCOPED_TRACE(at);
        std::atomic<bool> cancel{false};
        const auto cancelAt = [&](std::uint64_t done, std::uint64_t) {
            if (done == at)
                cancel = true;
        };
        EXPECT_THROW(videotools::saveBag(bag.files, bag.inserts, dir / "saved/video.bag", cancelAt, &cancel),
                     qor::video::WriteCancelled);
        EXPECT_EQ(qor::readFile(dir / "saved/video.bag"), oldBag);
        EXPECT_EQ(qor::readFile(dir / "saved/video.idx"), oldIndex);
        EXPECT_EQ(namesIn(dir / "saved"), (std::vector<std::string>{"video.bag", "video.idx"}));
    }
    std::atomic<bool> cancel{false};
    const auto stats = videotools::saveBag(bag.files, bag.inserts, dir / "saved/video.bag", {}, &cancel);
    EXPECT_EQ(stats.imagesReplaced, 1u);
    EXPECT_NE(qor::readFile(dir / "saved/video.bag"), oldBag);
}

namespace {

// The bag's slots that hold no floor tile or edge (those have a fixed size).
std::vector<std::uint32_t> spriteSlots(const EditedBag& bag) {
    std::vector<std::uint32_t> out;
    for (std::uint32_t n = 0; n < bag.imageCount(); ++n)
        if (bag.bag.entry(n).type > 1)
            out.push_back(n);
    return out;
}

TEST(PackImages, TheBagsInsertsTravelInTheContentPackAndComeBackSaved) {
    TempFolder dir;
    EditedBag bag(writeBag(dir));
    const std::vector<std::uint32_t> sprites = spriteSlots(bag);
    ASSERT_GE(sprites.size(), 3u);
    const std::uint32_t a = sprites[0], b = sprites[2];
    // Each at the size of the image it replaces, as the game takes them.
    const qor::video::DecodedImage oldA = bag.image(a), oldB = bag.image(b);
    qor::video::DecodedImage red = solid(3, oldA.width, oldA.height, {255, 0, 0, 255});
    const qor::video::DecodedImage shown = bag.insert(a, red);
    qor::video::DecodedImage blue = solid(2, oldB.width, oldB.height, {0, 0, 255, 255});
    bag.insert(b, blue);
    EXPECT_EQ(bag.unsavedCount(), 2u);

    const fs::path file = dir / "mods/wolfpack/content/images.qxp";
    fs::create_directories(file.parent_path());
    const std::uint32_t crc = 0x12345678;
    const auto saved = videotools::savePackImages(bag, file, crc);
    EXPECT_EQ(saved.written, 2u);
    EXPECT_EQ(bag.unsavedCount(), 0u);

    // Slot n of the pack is video.bag's image n at its stock size, as the
    // game will draw it.
    qor::video::ImagePack pack(file);
    EXPECT_EQ(pack.sourceCrc(), crc);
    ASSERT_EQ(pack.entries().size(), bag.imageCount());
    const auto image = pack.read(a, true, false);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, image->sourceWidth);
    EXPECT_EQ(image->name, bag.bag.entry(a).name);
    EXPECT_EQ(qor::video::stockImage(qor::video::PackImage(*image)).pixels, shown.pixels);
    EXPECT_FALSE(pack.entries()[sprites[1]].present());

    // A new start: the images are the bag's inserts again, and saved.
    EditedBag again(bag.files);
    EXPECT_TRUE(videotools::loadPackImages(again, file, crc).empty());
    EXPECT_EQ(again.inserts, bag.inserts);
    EXPECT_EQ(again.unsavedCount(), 0u);
    // A revert after the save is an unsaved edit; saving it removes the file.
    again.revert(a);
    again.revert(b);
    EXPECT_EQ(again.unsavedCount(), 2u);
    EXPECT_TRUE(videotools::savePackImages(again, file, crc).removed);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(again.unsavedCount(), 0u);
}

TEST(PackImages, AnInsertAtANewSizeStaysPendingInsteadOfGoingWhereTheGameNeverDrawsIt) {
    TempFolder dir;
    EditedBag bag(writeBag(dir));
    const std::vector<std::uint32_t> sprites = spriteSlots(bag);
    const std::uint32_t a = sprites[0], b = sprites[1];
    const qor::video::DecodedImage oldA = bag.image(a);
    qor::video::DecodedImage same = solid(3, oldA.width, oldA.height, {255, 0, 0, 255});
    bag.insert(a, same);
    qor::video::DecodedImage larger = solid(3, bag.image(b).width + 1, 4, {0, 255, 0, 255});
    bag.insert(b, larger);
    const fs::path file = dir / "images.qxp";
    const auto saved = videotools::savePackImages(bag, file, 0x12345678);
    EXPECT_EQ(saved.written, 1u);
    EXPECT_EQ(saved.notAtItsSize, std::vector<std::uint32_t>{b});
    EXPECT_EQ(bag.unsavedCount(), 1u) << "the new size is kept, unsaved";
    EXPECT_EQ(bag.inserts.count(b), 1u);
    EXPECT_FALSE(qor::video::ImagePack(file).entries()[b].present());
    // Only it left: nothing is written, the file that was there goes.
    bag.revert(a);
    const auto again = videotools::savePackImages(bag, file, 0x12345678);
    EXPECT_TRUE(again.removed);
    EXPECT_EQ(again.notAtItsSize, std::vector<std::uint32_t>{b});
    EXPECT_EQ(bag.unsavedCount(), 1u);
}

TEST(PackImages, ImagesForAnotherVideoIdxOrThatDontFitAreToldAndLeftOut) {
    TempFolder dir;
    EditedBag bag(writeBag(dir));
    const qor::video::DecodedImage old = bag.image(spriteSlots(bag).at(0));
    qor::video::DecodedImage red = solid(3, old.width, old.height, {255, 0, 0, 255});
    bag.insert(spriteSlots(bag).at(0), red);
    const fs::path file = dir / "images.qxp";
    videotools::savePackImages(bag, file, 0xAAAA0000);

    EditedBag other(bag.files);
    EXPECT_EQ(videotools::loadPackImages(other, file, 0xBBBB0000),
              std::vector<std::string>{"images.qxp was made for another video.idx (CRC AAAA0000, the game's is "
                                       "BBBB0000): its images aren't put in"});
    EXPECT_TRUE(other.inserts.empty());
    EXPECT_TRUE(videotools::loadPackImages(other, dir / "none.qxp", 0).empty());

    // An HD-sized slot, one whose own fields agree on a size that isn't the
    // bag's image's, and one that fits: what fits is still put in.
    const std::vector<std::uint32_t> sprites = spriteSlots(bag);
    const std::uint32_t fits = sprites.at(0), wrong = sprites.at(2);
    ASSERT_NE(wrong, 3u);
    const std::uint32_t images = static_cast<std::uint32_t>(bag.imageCount());
    const std::uint32_t crc = 0xBBBB0000;
    {
        qor::video::ImagePackWriter writer(dir / "odd.qxp", images, images, crc);
        qor::video::PackImage big(solid(3, 4, 4, {1, 2, 3, 255}), "big");
        big.sourceWidth = big.sourceHeight = 2;
        writer.addImage(3, big, 1);
        writer.addImage(wrong, qor::video::PackImage(solid(3, other.image(wrong).width + 1, 4, {1, 2, 3, 255}), "w"),
                        1);
        const qor::video::DecodedImage old = other.image(fits);
        writer.addImage(fits, qor::video::PackImage(solid(3, old.width, old.height, {9, 8, 7, 255}), "f"), 1);
        writer.finish();
    }
    std::vector<std::string> want = {"odd.qxp: #3 isn't at its stock size",
                                     "odd.qxp: #" + std::to_string(wrong) + " isn't at its stock size"};
    std::sort(want.begin(), want.end());
    std::vector<std::string> got = videotools::loadPackImages(other, dir / "odd.qxp", crc);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, want);
    EXPECT_EQ(other.inserts.size(), 1u);
    EXPECT_EQ(other.inserts.count(fits), 1u);
    other.revert(fits);

    // A pack not stamped for any video.idx, and one with more slots than
    // the bag has images, are refused whole.
    {
        qor::video::ImagePackWriter writer(dir / "unstamped.qxp", images, images, 0);
        const qor::video::DecodedImage old = other.image(fits);
        writer.addImage(fits, qor::video::PackImage(solid(3, old.width, old.height, {9, 8, 7, 255}), "f"), 1);
        writer.finish();
    }
    EXPECT_EQ(videotools::loadPackImages(other, dir / "unstamped.qxp", 0),
              std::vector<std::string>{
                  "unstamped.qxp isn't stamped with the video.idx it was made for: its images aren't put in"});
    {
        qor::video::ImagePackWriter writer(dir / "long.qxp", images + 8, images + 8, crc);
        writer.addImage(images + 3, qor::video::PackImage(solid(3, 2, 2, {1, 2, 3, 255}), "past"), 1);
        writer.finish();
    }
    EXPECT_EQ(videotools::loadPackImages(other, dir / "long.qxp", crc),
              std::vector<std::string>{"long.qxp: image pack: " + std::to_string(images + 8) + " entries, more than " +
                                       std::to_string(images)});
    EXPECT_TRUE(other.inserts.empty());
}

TEST(PackImages, HostilePacksAreRefusedAtOnceWithinBoundedMemory) {
    TempFolder dir;
    EditedBag bag(writeBag(dir));
    const std::uint32_t images = static_cast<std::uint32_t>(bag.imageCount());
    const std::uint32_t crc = 0x12345678;
    // Sparse files claiming gigabytes of index or names; every slot 8192 x
    // 8192 sharing one small frame; a FIFO no one writes.
    qor::testdata::writeSparsePack(dir / "entries.qxp", 60'000'000, 0, crc);
    qor::testdata::writeSparsePack(dir / "names.qxp", images, 0xFFFF0000u, crc);
    qor::testdata::writeSharedFramePack(dir / "frame.qxp", images, images, 8192, crc);
    ASSERT_EQ(::mkfifo((dir / "fifo.qxp").c_str(), 0600), 0);
    const struct {
        const char* file;
        std::string first; // the first problem line starts so
        std::size_t lines;
    } cases[] = {
        {"entries.qxp", "entries.qxp: image pack: 60000000 entries, more than " + std::to_string(images), 1},
        {"names.qxp", "names.qxp: image pack: 4294901760 bytes of names, more than", 1},
        {"frame.qxp", "frame.qxp: #0 isn't at its stock size", images},
        {"fifo.qxp", "fifo.qxp: cannot open " + (dir / "fifo.qxp").string() + " (not a regular file)", 1},
    };
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const long before = usage.ru_maxrss;
    const auto start = std::chrono::steady_clock::now();
    for (const auto& c : cases) {
        const std::vector<std::string> problems = videotools::loadPackImages(bag, dir / c.file, crc);
        ASSERT_EQ(problems.size(), c.lines) << c.file;
        EXPECT_EQ(problems[0].rfind(c.first, 0), 0u) << problems[0];
        EXPECT_TRUE(bag.inserts.empty()) << c.file;
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    ::getrusage(RUSAGE_SELF, &usage);
    EXPECT_LT(usage.ru_maxrss - before, 32L * 1024) << "kilobytes";
}

} // namespace
