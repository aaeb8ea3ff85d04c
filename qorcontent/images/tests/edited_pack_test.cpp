#include "qorcontent/images/edited_pack.h"
#include "qorcontent/catalog/cached_image_bag.h"
#include "qorcontent/images/pack_encoding.h"
#include "qorcontent/images/pack_save.h"

#include "qor/core/crc32.h"
#include "qor/core/files.h"
#include "qor/core/format_error.h"
#include "qor/video/image_pack.h"
#include "testdata/fixture_game.h"
#include "testdata/hd_pack_builder.h"
#include "testdata/image_bag_builder.h"
#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using qor::testdata::TempFolder;
using videotools::EditedPack;
using videotools::PackSaveOptions;

qor::video::PackImage hdImage(std::uint32_t seed, int scale = 2) {
    return qor::testdata::scaledPackImage(qor::testdata::drawFullImage(2, 6, 5, seed), scale,
                                          "img" + std::to_string(seed) + ".pcx");
}

// A pack of 6 slots: images in 0, 2 and 3 (3 as BC7), 1, 4 and 5 empty.
fs::path writeSourcePack(const TempFolder& dir, std::uint32_t crc = 0xC0FFEE01u) {
    const fs::path path = dir / "source.qxp";
    std::vector<qor::testdata::HdSlot> slots;
    slots.push_back({0, hdImage(1)});
    slots.push_back({2, hdImage(2)});
    slots.push_back({3, qor::testdata::bc7PackImage(qor::testdata::drawFullImage(2, 8, 8, 3), 2, "bc7.pcx")});
    qor::testdata::writeHdPack(path, 6, slots, crc);
    return path;
}

std::shared_ptr<const qor::video::PackImage> shared(qor::video::PackImage image) {
    return std::make_shared<const qor::video::PackImage>(std::move(image));
}

qor::video::EncodedImage encoded(const qor::video::PackImage& image) {
    return videotools::encodeForPack(image, {false, 0, 3});
}

TEST(EditedPack, OpenedPackTakesItsHeaderAndEntries) {
    TempFolder dir;
    EditedPack pack(writeSourcePack(dir));
    EXPECT_EQ(pack.baseCount, 6u);
    EXPECT_EQ(pack.imageCount(), 6u);
    EXPECT_EQ(pack.indexCrc, 0xC0FFEE01u);
    EXPECT_TRUE(pack.bc7);
    EXPECT_TRUE(pack.has(0));
    EXPECT_FALSE(pack.has(1));
    EXPECT_FALSE(pack.has(6));
    EXPECT_EQ(pack.imageName(2), "img2.pcx");
    EXPECT_EQ(pack.imageName(1), "");
    ASSERT_TRUE(pack.read(0));
    EXPECT_EQ(pack.read(0)->pixels, hdImage(1).pixels);
    EXPECT_FALSE(pack.read(1));

    // A pack without BC7 images.
    qor::testdata::writeHdPack(dir / "plain.qxp", 2, {{1, hdImage(4)}}, 0);
    EXPECT_FALSE(EditedPack(dir / "plain.qxp").bc7);

    EXPECT_THROW(EditedPack(dir / "missing.qxp"), std::system_error);
    qor::writeFile(dir / "junk.qxp", "not a pack at all, not at all, not at all, not at all, not at all", 64);
    EXPECT_THROW(EditedPack(dir / "junk.qxp"), qor::FormatError);
}

TEST(EditedPack, PendingEditsOverTheOpenedPack) {
    TempFolder dir;
    EditedPack pack(writeSourcePack(dir));
    // A replacement, a removal, an addition past the end, one without its
    // decoded image.
    pack.replace(2, encoded(hdImage(7)), shared(hdImage(7)));
    pack.remove(0);
    pack.replace(9, encoded(hdImage(8)), shared(hdImage(8)));
    pack.replace(4, encoded(hdImage(9)), nullptr);
    EXPECT_EQ(pack.imageCount(), 10u);
    EXPECT_EQ(pack.read(2)->pixels, hdImage(7).pixels);
    EXPECT_EQ(pack.imageName(2), "img7.pcx");
    EXPECT_FALSE(pack.has(0));
    EXPECT_EQ(pack.imageName(0), "");
    EXPECT_FALSE(pack.read(0));
    EXPECT_TRUE(pack.has(9));
    EXPECT_TRUE(pack.has(4));
    EXPECT_FALSE(pack.read(4));
    ASSERT_NE(pack.find(9), nullptr);
    EXPECT_TRUE(pack.find(9)->present());
    EXPECT_EQ(pack.find(9)->width, 12u);

    // Removing what only an addition holds leaves no trace; the count shrinks.
    pack.remove(9);
    EXPECT_EQ(pack.edits.count(9), 0u);
    EXPECT_EQ(pack.imageCount(), 6u);
    // Removing an image of the opened pack leaves a removal marker.
    pack.remove(3);
    EXPECT_EQ(pack.edits.count(3), 1u);
    EXPECT_FALSE(pack.edits.at(3).encoded);
    // Replacing a removal undoes it.
    pack.replace(0, encoded(hdImage(1)), shared(hdImage(1)));
    EXPECT_TRUE(pack.has(0));
    // An empty slot's removal leaves no edit.
    pack.remove(1);
    EXPECT_EQ(pack.edits.count(1), 0u);
}

TEST(EditedPack, SlotsPastTheLastHdSlotAreRefused) {
    EditedPack pack(3, 3, 0);
    EXPECT_TRUE(pack.bc7);
    for (std::uint32_t slot : {1048576u, 4294967295u}) {
        try {
            pack.replace(slot, encoded(hdImage(1)), nullptr);
            ADD_FAILURE() << slot;
        } catch (const std::out_of_range& e) {
            EXPECT_EQ(std::string(e.what()), "slot " + std::to_string(slot) + " is past the last HD slot (1048575)");
        }
        EXPECT_THROW(pack.remove(slot), std::out_of_range);
    }
    EXPECT_TRUE(pack.edits.empty());
    EXPECT_EQ(pack.imageCount(), 3u);
    pack.replace(1048575, encoded(hdImage(1)), nullptr);
    EXPECT_EQ(pack.imageCount(), 1048576u);
    // A removal marker keeps the count one past its index.
    EditedPack opened(3, 3, 0);
    opened.edits[7] = videotools::PendingImage{};
    EXPECT_EQ(opened.imageCount(), 8u);
}

struct Saved {
    videotools::PackSaveResult result;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> calls;
};

Saved save(const EditedPack& pack, const fs::path& target, const PackSaveOptions& options = {}) {
    Saved out;
    out.result =
        videotools::savePack(pack.file, pack.imageCount(), pack.bagImageCount, pack.indexCrc, pack.edits, target,
                             options, [&](std::uint64_t d, std::uint64_t t) { out.calls.emplace_back(d, t); });
    return out;
}

TEST(SavePack, EverySlotIsItsEditOrTheSourcesStoredBytes) {
    TempFolder dir;
    EditedPack pack(writeSourcePack(dir));
    pack.replace(2, encoded(hdImage(7)), shared(hdImage(7)));
    pack.remove(0);
    pack.replace(8, encoded(hdImage(8)), shared(hdImage(8)));
    const Saved saved = save(pack, dir / "out.qxp");
    EXPECT_EQ(saved.result.written, 2u);
    EXPECT_EQ(saved.result.removed, 1u);
    EXPECT_EQ(saved.result.copiedAsStored, 1u); // slot 3
    EXPECT_EQ(saved.result.imageCount, 9u);
    EXPECT_FALSE(saved.result.sidecarCopied);

    qor::video::ImagePack source(pack.file);
    qor::video::ImagePack out(dir / "out.qxp");
    ASSERT_EQ(out.entries().size(), 9u);
    EXPECT_EQ(out.sourceCrc(), 0xC0FFEE01u);
    EXPECT_EQ(out.version(), 3u); // slot 3 is BC7
    for (std::size_t slot = 0; slot < 9; ++slot) {
        if (auto it = pack.edits.find(static_cast<std::uint32_t>(slot)); it != pack.edits.end()) {
            if (it->second.encoded)
                EXPECT_EQ(out.slotBytes(slot), it->second.encoded->stored) << slot;
            else
                EXPECT_FALSE(out.entries()[slot].present()) << slot;
        } else if (slot < source.entries().size()) {
            EXPECT_EQ(out.slotBytes(slot), source.slotBytes(slot)) << slot;
            EXPECT_EQ(out.entries()[slot].present(), source.entries()[slot].present()) << slot;
        } else {
            EXPECT_FALSE(out.entries()[slot].present()) << slot;
        }
    }
    EXPECT_EQ(out.read(8)->pixels, hdImage(8).pixels);
    EXPECT_EQ(out.read(3)->pixels, source.read(3)->pixels);
}

TEST(SavePack, ANewPackWithoutEditsIsEmptySlots) {
    TempFolder dir;
    EditedPack pack(5, 40, 0x1234u);
    const Saved saved = save(pack, dir / "new.qxp", {std::nullopt, true});
    EXPECT_EQ(saved.result.written + saved.result.removed + saved.result.copiedAsStored, 0u);
    EXPECT_EQ(saved.result.imageCount, 5u);
    EXPECT_FALSE(saved.result.sidecarCopied);
    qor::video::ImagePack out(dir / "new.qxp");
    EXPECT_EQ(out.entries().size(), 5u);
    EXPECT_EQ(out.carriedValue(), 40u);
    EXPECT_EQ(out.sourceCrc(), 0x1234u);
    for (const auto& entry : out.entries())
        EXPECT_FALSE(entry.present());
    EXPECT_FALSE(fs::exists(dir / "new.qxp.animations.json"));
}

TEST(SavePack, ProgressEvery512SlotsAndAtTheEnd) {
    TempFolder dir;
    using Calls = std::vector<std::pair<std::uint64_t, std::uint64_t>>;
    EXPECT_EQ(save(EditedPack(0, 0, 0), dir / "zero.qxp").calls, (Calls{{0, 0}}));
    EXPECT_EQ(save(EditedPack(1025, 0, 0), dir / "many.qxp").calls,
              (Calls{{0, 1025}, {512, 1025}, {1024, 1025}, {1025, 1025}}));
}

TEST(SavePack, TheOptionsCrcWinsAndTargetsAreReplaced) {
    TempFolder dir;
    EditedPack pack(writeSourcePack(dir));
    qor::writeFile(dir / "out.qxp", "old", 3);
    const Bytes sidecar = {'{', '}'};
    dir.write("source.qxp.animations.json", sidecar);
    dir.write("out.qxp.animations.json", std::string("old sidecar"));
    const Saved saved = save(pack, dir / "out.qxp", {0xAABBCCDDu, true});
    EXPECT_TRUE(saved.result.sidecarCopied);
    EXPECT_TRUE(saved.result.sidecarError.empty());
    EXPECT_EQ(qor::video::ImagePack(dir / "out.qxp").sourceCrc(), 0xAABBCCDDu);
    EXPECT_EQ(qor::readFile(dir / "out.qxp.animations.json"), sidecar);
}

TEST(SavePack, AFailedSidecarCopyStillReportsTheSavedPack) {
    TempFolder dir;
    EditedPack pack(writeSourcePack(dir));
    dir.write("source.qxp.animations.json", std::string("{}"));
    fs::create_directories(dir / "out.qxp.animations.json"); // a folder where the copy goes
    Saved saved;
    ASSERT_NO_THROW(saved = save(pack, dir / "out.qxp", {std::nullopt, true}));
    EXPECT_FALSE(saved.result.sidecarCopied);
    EXPECT_FALSE(saved.result.sidecarError.empty());
    EXPECT_EQ(qor::video::ImagePack(dir / "out.qxp").entries().size(), 6u);
}

std::size_t filesIn(const fs::path& folder) {
    std::size_t n = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        (void)entry;
        ++n;
    }
    return n;
}

TEST(SavePack, FailuresLeaveTheTargetUntouched) {
    TempFolder dir;
    EditedPack pack(writeSourcePack(dir));
    qor::writeFile(dir / "out.qxp", "old", 3);
    const std::size_t before = filesIn(dir.path());
    // A pending image whose stored bytes don't match its entry.
    qor::video::EncodedImage bad = encoded(hdImage(5));
    bad.stored.push_back(0);
    pack.edits[1] = videotools::PendingImage{bad, nullptr};
    EXPECT_THROW(save(pack, dir / "out.qxp"), qor::FormatError);
    EXPECT_EQ(qor::readFile(dir / "out.qxp"), (Bytes{'o', 'l', 'd'}));
    EXPECT_EQ(filesIn(dir.path()), before);

    // An unreadable source: nothing is made.
    EXPECT_THROW(videotools::savePack(dir / "gone.qxp", 1, 1, 0, {}, dir / "other.qxp", {}, {}), std::system_error);
    EXPECT_FALSE(fs::exists(dir / "other.qxp"));
    // An edit past the last HD slot in a snapshot: refused before writing.
    videotools::PackEdits far;
    far[4294967295u] = videotools::PendingImage{};
    EXPECT_THROW(videotools::savePack({}, 1, 1, 0, far, dir / "far.qxp", {}, {}), std::out_of_range);
    EXPECT_FALSE(fs::exists(dir / "far.qxp"));
}

TEST(SavePack, NewPackForTheFixtureGameWithABc7ReplacementAndOnePastTheBag) {
    TempFolder dir;
    qor::testdata::writeFixtureGame(dir / "game");
    const fs::path idx = qor::resolveIgnoringCase(dir / "game/video.idx");
    const std::uint32_t crc = videotools::fileCrc(idx);
    const Bytes idxBytes = qor::readFile(idx);
    EXPECT_EQ(crc, qor::crc32(idxBytes.data(), idxBytes.size()));
    // What the session passes for both counts: the bag's image count.
    const auto bagCount =
        static_cast<std::uint32_t>(videotools::CachedImageBag(videotools::sourceFilesIn(dir / "game")).imageCount());
    ASSERT_GT(bagCount, 3u);
    EditedPack pack(bagCount, bagCount, crc);
    qor::video::PackImage bc7 = hdImage(21, 4);
    const qor::video::EncodedImage asBc7 = videotools::encodeForPack(bc7, {true, 0, 3});
    EXPECT_EQ(asBc7.entry.codec, qor::video::kCodecBc7);
    pack.replace(3, asBc7, shared(bc7));
    pack.replace(bagCount + 2, encoded(hdImage(22)), shared(hdImage(22)));
    const Saved saved = save(pack, dir / "new_hd.qxp");
    EXPECT_EQ(saved.result.written, 2u);
    EXPECT_EQ(saved.result.imageCount, bagCount + 3);

    qor::video::ImagePack out(dir / "new_hd.qxp");
    EXPECT_EQ(out.sourceCrc(), crc);
    EXPECT_EQ(out.carriedValue(), bagCount);
    EXPECT_EQ(out.version(), 3u);
    EXPECT_EQ(out.entries()[3].codec, qor::video::kCodecBc7);
    EXPECT_EQ(out.entries()[3].levelCount, 2u); // 24 x 20 and 12 x 10
    const auto back = out.read(3);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->pixels.size(), bc7.pixels.size());
    EXPECT_EQ(out.read(bagCount + 2)->pixels, hdImage(22).pixels);
}

TEST(EncodeForPack, Bc7LevelsReplaceThePixelsOnlyWhenAsked) {
    const qor::video::PackImage image = hdImage(30, 4); // 24 x 20
    const auto plain = videotools::encodeForPack(image, {false, 0, 3});
    EXPECT_NE(plain.entry.codec, qor::video::kCodecBc7);
    const auto stored = videotools::encodeForPack(image, {false, 0, 0});
    EXPECT_EQ(stored.entry.codec, qor::video::kCodecStored);
    const auto bc7 = videotools::encodeForPack(image, {true, 0.5f, 3});
    EXPECT_EQ(bc7.entry.codec, qor::video::kCodecBc7);
    EXPECT_EQ(bc7.entry.levelCount, 2u); // 24 x 20, then 12 x 10
    // No pixels: stays as it is (an empty image can't be BC7).
    qor::video::PackImage empty;
    empty.name = "empty";
    EXPECT_EQ(videotools::encodeForPack(empty, {true, 0, 3}).entry.codec, qor::video::kCodecStored);
}

} // namespace

// A cancel on the way leaves the old target byte for byte and no temporary
// file beside it.
TEST(SavePack, ACancelledSaveLeavesTheOldTargetWhole) {
    TempFolder dir;
    EditedPack pack(writeSourcePack(dir));
    pack.replace(2, encoded(hdImage(7)), shared(hdImage(7)));
    const Bytes old{9, 9, 9};
    const fs::path target = dir.write("out/saved.qxp", old);
    std::atomic<bool> cancel{false};
    EXPECT_THROW(videotools::savePack(
                     pack.file, pack.imageCount(), pack.bagImageCount, pack.indexCrc, pack.edits, target, {},
                     [&](std::uint64_t, std::uint64_t) { cancel = true; }, &cancel),
                 qor::video::WriteCancelled);
    EXPECT_EQ(qor::readFile(target), old);
    std::vector<fs::path> left;
    for (const auto& entry : fs::directory_iterator(dir / "out"))
        left.push_back(entry.path());
    EXPECT_EQ(left, std::vector<fs::path>{target});
}

namespace {

TEST(EditedPack, EditsCountAsSavedTillChanged) {
    TempFolder dir;
    EditedPack pack(writeSourcePack(dir));
    pack.replace(2, encoded(hdImage(7)), shared(hdImage(7)));
    pack.remove(0);
    EXPECT_EQ(pack.unsavedCount(), 2u);
    pack.markSaved(pack.snapshot());
    EXPECT_EQ(pack.unsavedCount(), 0u);
    // The same slot edited again, a slot reverted after its save, a new one.
    pack.replace(2, encoded(hdImage(8)), shared(hdImage(8)));
    pack.edits.erase(0);
    pack.replace(9, encoded(hdImage(9)), nullptr);
    EXPECT_EQ(pack.unsavedCount(), 3u);
}

} // namespace
