// The content packs' images in the sprite cache, on the software renderer:
// which packs are opened, and which of their slots stand for video.bag's
// images. The hostile packs are made by the test (sparse files, FIFOs).
#include "qorsdl/src/draw/sprite_cache.h"
#include "qorsdl/src/draw/tests/software_target.h"

#include "testdata/hd_pack_builder.h"
#include "testdata/hostile_packs.h"
#include "testdata/image_bag_builder.h"
#include "testdata/temp_folder.h"

#include "qor/core/crc32.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include <sys/resource.h>
#include <sys/stat.h>

namespace qorsdl {
namespace {

using test::LogCapture;
using test::SoftwareTarget;
namespace fs = std::filesystem;

constexpr int kImages = 3000;
constexpr int kRed = 0;   // 6 x 6
constexpr int kGreen = 1; // 7 x 7

std::uint64_t peakBytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;
}

class ContentImagesTest : public ::testing::Test {
protected:
    ContentImagesTest() : target(64, 64) {
        images = {qor::testdata::drawSolidImage(6, 6, 0x7C00), qor::testdata::drawSolidImage(7, 7, 0x03E0)};
        images.resize(kImages, qor::testdata::drawSolidImage(1, 1, 0x001F));
        const auto files = qor::testdata::imageBagOf(images);
        index = folder.write("video.idx", files.index);
        imageBag = std::make_unique<qor::video::ImageBag>(folder.write("video.bag", files.bag), index);
        cache = std::make_unique<SpriteCache>(target.renderer, *imageBag);
        crc = qor::crc32(files.index.data(), files.index.size());
    }

    std::unique_ptr<qor::video::ImagePack> open(const fs::path& path) {
        return openContentImagePack(path, index, imageBag->entries.size());
    }

    qor::testdata::TempFolder folder;
    std::vector<qor::testdata::DrawnImage> images;
    SoftwareTarget target;
    fs::path index;
    std::unique_ptr<qor::video::ImageBag> imageBag;
    std::unique_ptr<SpriteCache> cache;
    std::uint32_t crc = 0;
};

TEST_F(ContentImagesTest, APackIsOpenedOnlyStampedForThisVideoIdxAndWithinTheBagsBounds) {
    const std::vector<qor::testdata::HdSlot> slots = {
        {kRed, qor::testdata::scaledPackImage(images[kRed], 1, "red.pcx")}};
    qor::testdata::writeHdPack(folder / "good.qxp", kImages, slots, crc);
    qor::testdata::writeHdPack(folder / "unstamped.qxp", kImages, slots, 0);
    qor::testdata::writeHdPack(folder / "other.qxp", kImages, slots, 0x1234ABCD);
    qor::testdata::writeSparsePack(folder / "entries.qxp", 60'000'000, 0, crc);
    qor::testdata::writeSparsePack(folder / "names.qxp", kImages, 0xFFFF0000u, crc);
    ASSERT_EQ(::mkfifo((folder / "fifo.qxp").c_str(), 0600), 0);
    char other[40];
    std::snprintf(other, sizeof other, "(CRC 1234ABCD, the game's is %08X)", static_cast<unsigned>(crc));
    const struct {
        const char* file;
        std::string line; // after "content pack images <path>: "
    } refused[] = {
        {"unstamped.qxp", "not stamped with the video.idx it was made for; not used"},
        {"other.qxp", std::string("made from another video.idx ") + other + "; not used"},
        {"entries.qxp", "image pack: 60000000 entries, more than 3000"},
        {"names.qxp", "image pack: 4294901760 bytes of names, more than 765000"},
        {"fifo.qxp", "cannot open " + (folder / "fifo.qxp").string() + " (not a regular file)"},
    };
    const std::uint64_t before = peakBytes();
    const auto start = std::chrono::steady_clock::now();
    for (const auto& c : refused) {
        LogCapture log;
        EXPECT_FALSE(open(folder / c.file)) << c.file;
        ASSERT_EQ(log.lines.size(), 1u) << c.file;
        const std::string want = "content pack images " + (folder / c.file).string() + ": " + c.line;
        EXPECT_EQ(log.lines[0].rfind(want, 0), 0u) << log.lines[0];
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_LT(peakBytes() - before, std::uint64_t{32} << 20);
    EXPECT_TRUE(open(folder / "good.qxp"));
}

TEST_F(ContentImagesTest, ASlotIsDrawnOnlyAtTheSizeOfTheBagsImageItReplaces) {
    std::vector<qor::testdata::HdSlot> slots = {{kRed, qor::testdata::scaledPackImage(images[kRed], 1, "red.pcx")}};
    // Its own fields call 8 x 8 its stock size; video.bag's image is 7 x 7.
    slots.push_back({kGreen, qor::testdata::scaledPackImage(qor::testdata::drawSolidImage(8, 8, 0x7FFF), 1, "g.pcx")});
    qor::testdata::writeHdPack(folder / "images.qxp", kImages, slots, crc);
    std::vector<std::unique_ptr<qor::video::ImagePack>> packs;
    packs.push_back(open(folder / "images.qxp"));
    ASSERT_TRUE(packs.back());
    {
        LogCapture log;
        cache->setContentImages(std::move(packs));
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0], "content pack images " + (folder / "images.qxp").string() +
                                    ": 1 of 2 images not at the size of video.bag's; video.bag's drawn");
    }
    EXPECT_NE(cache->contentImagePack(kRed), nullptr);
    EXPECT_EQ(cache->contentImagePack(kGreen), nullptr);
    const qor::video::DecodedImage* red = cache->decodeImage(kRed);
    ASSERT_NE(red, nullptr);
    // The pack's colours, turned from red: the pack's image is drawn.
    EXPECT_EQ(red->pixels, qor::testdata::scaledPackImage(images[kRed], 1, "").pixels);
    const qor::video::DecodedImage* green = cache->decodeImage(kGreen);
    ASSERT_NE(green, nullptr);
    EXPECT_EQ(green->width, 7);
    EXPECT_EQ(green->pixels, images[kGreen].rgba);
}

TEST_F(ContentImagesTest, HugeSlotsSharingOneFrameAreNeverDecoded) {
    // Every slot 8192 x 8192, all naming one frame of a few kilobytes.
    const fs::path path = folder / "images.qxp";
    qor::testdata::writeSharedFramePack(path, kImages, kImages, 8192, crc);
    const std::uint64_t before = peakBytes();
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::unique_ptr<qor::video::ImagePack>> packs;
    packs.push_back(open(path));
    ASSERT_TRUE(packs.back());
    {
        LogCapture log;
        cache->setContentImages(std::move(packs));
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0], "content pack images " + path.string() +
                                    ": 3000 of 3000 images not at the size of video.bag's; video.bag's drawn");
    }
    for (const int id : {kRed, kGreen, 2, kImages - 1}) {
        EXPECT_EQ(cache->contentImagePack(id), nullptr) << id;
        const qor::video::DecodedImage* image = cache->decodeImage(id);
        ASSERT_NE(image, nullptr) << id;
        EXPECT_EQ(image->pixels, images[static_cast<std::size_t>(id)].rgba) << id;
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_LT(peakBytes() - before, std::uint64_t{32} << 20);
}

} // namespace
} // namespace qorsdl
