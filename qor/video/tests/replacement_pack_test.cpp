// Packs that replace video.bag's images in place: the bounds a pack is held
// to before its index is read, and which slots may stand for the bag's
// images. The hostile packs are made by the test (sparse files, FIFOs).
#include "qor/video/replacement_pack.h"

#include "qor/core/format_error.h"
#include "qor/video/sprite_decoder.h"
#include "testdata/hd_pack_builder.h"
#include "testdata/hostile_packs.h"
#include "testdata/image_bag_builder.h"
#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

#include <zstd.h>

#include <chrono>
#include <functional>
#include <string>
#include <system_error>

#include <sys/resource.h>
#include <sys/stat.h>

namespace {

using namespace qor::video;
using qor::testdata::TempFolder;
namespace fs = std::filesystem;

std::uint64_t peakBytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;
}

std::string openingError(const fs::path& path, PackBounds bounds) {
    try {
        ImagePack pack(path, bounds);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "opened";
}

TEST(ReplacementPack, AHeaderClaimingMoreThanTheBagIsRefusedBeforeAnythingIsSetAside) {
    TempFolder dir;
    constexpr std::size_t kImages = 3000;
    const PackBounds bounds = replacementPackBounds(kImages);
    EXPECT_EQ(bounds.maxEntries, kImages);
    EXPECT_EQ(bounds.maxNamesSize, kImages * kBagNameMaxBytes);

    // Sparse files claiming gigabytes of index or names, a FIFO no one
    // writes and a link to a device that never ends.
    qor::testdata::writeSparsePack(dir / "entries.qxp", 60'000'000, 0, 1);
    qor::testdata::writeSparsePack(dir / "names.qxp", kImages, 0xFFFF0000u, 1);
    ASSERT_EQ(::mkfifo((dir / "fifo.qxp").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir / "zero.qxp");
    const struct {
        const char* file;
        std::string error;
    } cases[] = {
        {"entries.qxp", "image pack: 60000000 entries, more than 3000"},
        {"names.qxp", "image pack: 4294901760 bytes of names, more than 765000"},
        {"fifo.qxp", "cannot open " + (dir / "fifo.qxp").string() + " (not a regular file)"},
        {"zero.qxp", "cannot open " + (dir / "zero.qxp").string() + " (not a regular file)"},
    };
    const std::uint64_t before = peakBytes();
    const auto start = std::chrono::steady_clock::now();
    for (const auto& c : cases) {
        const std::string error = openingError(dir / c.file, bounds);
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.file << ": " << error;
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_LT(peakBytes() - before, std::uint64_t{32} << 20);

    // At the bounds a pack opens: as many slots as images, names as long as
    // the bag's can be.
    qor::testdata::writeSparsePack(dir / "full.qxp", kImages, kImages * kBagNameMaxBytes, 1);
    EXPECT_EQ(openingError(dir / "full.qxp", bounds), "opened");
}

class ReplacementSlots : public ::testing::Test {
protected:
    ReplacementSlots() {
        // Two segments: the fourth image is 7 x 7.
        images = {qor::testdata::drawSolidImage(6, 6, 0x7C00), qor::testdata::drawFloorTile(2),
                  qor::testdata::drawSolidImage(10, 4, 0x03E0), qor::testdata::drawSolidImage(7, 7, 0x001F),
                  qor::testdata::drawSolidImage(5, 5, 0x001F)};
        std::vector<qor::testdata::BagSegment> segments(2);
        for (std::size_t i = 0; i < images.size(); ++i) {
            qor::testdata::BagImage image;
            image.rawName = "img" + std::to_string(i) + ".pcx";
            image.type = images[i].type;
            image.record = images[i].record;
            segments[i < 3 ? 0 : 1].images.push_back(image);
        }
        const auto files = qor::testdata::buildImageBag(segments, false);
        bag = std::make_unique<ImageBag>(dir.write("video.bag", files.bag), dir.write("video.idx", files.index));
    }

    // The slots, reading the bag's segments and counting the reads.
    std::vector<SlotFit> slots(const ImagePack& pack, bool segmentsFail = false) {
        reads.clear();
        return replacementSlots(pack, bag->entries, [&](std::uint32_t s) -> const std::vector<std::uint8_t>& {
            reads.push_back(s);
            if (segmentsFail)
                throw qor::FormatError("video.bag: segment runs past the end of the file");
            held = bag->segment(s);
            return held;
        });
    }

    TempFolder dir;
    std::vector<qor::testdata::DrawnImage> images;
    std::unique_ptr<ImageBag> bag;
    std::vector<std::uint8_t> held;
    std::vector<std::uint32_t> reads;
};

TEST_F(ReplacementSlots, ASlotStandsForTheBagsImageOnlyAtThatImagesOwnSize) {
    const fs::path path = dir / "images.qxp";
    std::vector<qor::testdata::HdSlot> packSlots;
    packSlots.push_back({0, qor::testdata::scaledPackImage(images[0], 1, "a.pcx")}); // at its size
    packSlots.push_back({1, qor::testdata::scaledPackImage(images[1], 1, "b.pcx")}); // a floor tile
    packSlots.push_back({2, qor::testdata::scaledPackImage(images[2], 2, "c.pcx")}); // twice the size
    // Its own fields say 8 x 8 is its stock size; the bag's image is 7 x 7.
    packSlots.push_back({3, qor::testdata::scaledPackImage(qor::testdata::drawSolidImage(8, 8, 0), 1, "d.pcx")});
    qor::testdata::writeHdPack(path, 5, packSlots, 1);
    ImagePack pack(path, replacementPackBounds(bag->entries.size()));
    EXPECT_EQ(slots(pack), (std::vector<SlotFit>{SlotFit::fits, SlotFit::fits, SlotFit::notAtItsSize,
                                                 SlotFit::notAtItsSize, SlotFit::empty}));
    EXPECT_EQ(reads, (std::vector<std::uint32_t>{0, 1})) << "each segment read once";
    // A bag image whose size can't be read is stood for by nothing.
    EXPECT_EQ(slots(pack, true), (std::vector<SlotFit>{SlotFit::notAtItsSize, SlotFit::notAtItsSize,
                                                       SlotFit::notAtItsSize, SlotFit::notAtItsSize, SlotFit::empty}));
    // The bag's own segments give the same.
    EXPECT_EQ(replacementSlots(pack, *bag)[0], SlotFit::fits);

    // A pack opened without the bag's bounds may have slots past its images.
    qor::testdata::writeHdPack(dir / "long.qxp", 7, {{6, qor::testdata::scaledPackImage(images[0], 1, "e.pcx")}}, 1);
    EXPECT_EQ(slots(ImagePack(dir / "long.qxp")).back(), SlotFit::pastTheBag);
}

TEST_F(ReplacementSlots, HugeSlotsSharingOneFrameAreRefusedWithoutAnyDecoding) {
    // Every slot 8192 x 8192, each naming one frame of a few kilobytes that
    // would decode to 256 MiB.
    const fs::path path = dir / "images.qxp";
    qor::testdata::writeSharedFramePack(path, 5, 5, 8192, 1);
    const std::vector<std::uint8_t> frame = qor::testdata::zeroRunFrame(8192u * 8192u * 4u);
    EXPECT_LT(fs::file_size(path), 16u * 1024u);
    EXPECT_EQ(ZSTD_getFrameContentSize(frame.data(), frame.size()), 8192ull * 8192ull * 4ull);
    const std::uint64_t before = peakBytes();
    ImagePack pack(path, replacementPackBounds(bag->entries.size()));
    EXPECT_EQ(slots(pack), std::vector<SlotFit>(5, SlotFit::notAtItsSize));
    EXPECT_TRUE(reads.empty()) << "a slot larger than any bag image needs no look at the bag";
    EXPECT_LT(peakBytes() - before, std::uint64_t{32} << 20);
}

TEST(SpriteSizes, TheHeaderAloneGivesTheSize) {
    const auto solid = qor::testdata::drawSolidImage(13, 9, 0x7C00);
    const auto header = qor::testdata::spriteHeader(13, 9);
    const auto tooWide = qor::testdata::spriteHeader(kMaxSpriteSide + 1, 1);
    const struct {
        std::vector<std::uint8_t> record;
        std::uint8_t type;
        std::optional<SpriteSize> size;
    } cases[] = {
        {solid.record, 2, SpriteSize{13, 9}}, {header, 5, SpriteSize{13, 9}}, // the header is enough
        {{}, 0, SpriteSize{46, 46}},                                          // floor tiles and edges have one size
        {{}, 1, SpriteSize{46, 46}},          {{1, 2, 3}, 3, std::nullopt},
        {tooWide, 3, std::nullopt},           {header, 9, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(spriteSize(c.record, c.type), c.size) << int(c.type) << " " << c.record.size();
}

} // namespace
