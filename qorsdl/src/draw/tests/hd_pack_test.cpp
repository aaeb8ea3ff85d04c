// The HD image pack in the sprite cache, on the software renderer: opening
// and refusing packs, attaching, HD sprites at the stock geometry, raw floor
// images, the scale bound, forgetting pages and the memory report.
#include "qorsdl/src/draw/sprite_cache.h"
#include "qorsdl/src/draw/tests/software_target.h"

#include "testdata/draw_record_builder.h"
#include "testdata/hd_pack_builder.h"
#include "testdata/hostile_files.h"
#include "testdata/hostile_packs.h"
#include "testdata/image_bag_builder.h"
#include "testdata/temp_folder.h"

#include "qor/core/crc32.h"
#include "qor/video/image_pack.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <memory>
#include <tuple>

namespace qorsdl {
namespace {

using qor::testdata::DrawnImage;
using test::LogCapture;
using test::SoftwareTarget;

constexpr int kSolid = 0;    // 20 x 10, HD twice
constexpr int kTile = 1;     // a floor tile, HD twice
constexpr int kSameSize = 2; // in the pack at its stock size
constexpr int kOversize = 3; // nine times wider in the pack
constexpr int kPackOnly = 4; // beyond the bag: only the pack has it

class HdPackTest : public ::testing::Test {
protected:
    HdPackTest() : target(200, 100) {
        images = {qor::testdata::drawSolidImage(20, 10, 0x7C00, -10, -8), qor::testdata::drawFloorTile(3),
                  qor::testdata::drawSolidImage(6, 6, 0x03E0), qor::testdata::drawSolidImage(10, 1, 0x001F)};
        const auto files = qor::testdata::imageBagOf(images);
        index = folder.write("video.idx", files.index);
        imageBag = std::make_unique<qor::video::ImageBag>(folder.write("video.bag", files.bag), index);
        cache = std::make_unique<SpriteCache>(target.renderer, *imageBag);
        crc = qor::crc32(files.index.data(), files.index.size());
    }

    std::filesystem::path writePack(std::uint32_t sourceCrc, const std::string& name = "video_hd.qxp") {
        std::vector<qor::testdata::HdSlot> slots;
        slots.push_back({kSolid, qor::testdata::scaledPackImage(images[kSolid], 2, "solid.pcx")});
        slots.push_back({kTile, qor::testdata::scaledPackImage(images[kTile], 2, "tile.pcx")});
        slots.push_back({kSameSize, qor::testdata::scaledPackImage(images[kSameSize], 1, "same.pcx")});
        slots.push_back({kOversize, qor::testdata::scaledPackImage(images[kOversize], 9, "wide.pcx")});
        slots.push_back({kPackOnly, qor::testdata::scaledPackImage(images[kSameSize], 1, "extra.pcx")});
        const auto path = folder / name;
        qor::testdata::writeHdPack(path, 5, slots, sourceCrc);
        return path;
    }

    void attach(bool withDecoder) {
        const auto path = writePack(crc);
        auto pack = openImagePack(path, index);
        ASSERT_TRUE(pack);
        cache->setImagePack(std::move(pack), withDecoder ? path : std::filesystem::path{});
    }

    qor::testdata::TempFolder folder;
    std::vector<DrawnImage> images;
    SoftwareTarget target;
    std::filesystem::path index;
    std::unique_ptr<qor::video::ImageBag> imageBag;
    std::unique_ptr<SpriteCache> cache;
    std::uint32_t crc = 0;
};

TEST_F(HdPackTest, OpeningChecksTheIndexItWasMadeFrom) {
    {
        LogCapture log;
        EXPECT_TRUE(openImagePack(writePack(0, "zero.qxp"), index)); // 0: not recorded
        EXPECT_TRUE(openImagePack(writePack(crc, "right.qxp"), index));
        ASSERT_EQ(log.lines.size(), 2u);
        EXPECT_EQ(log.lines[1], "image pack " + (folder / "right.qxp").string() + ": 5 images, 3 in high definition");
    }
    LogCapture log;
    const auto wrong = writePack(0x1234ABCD, "wrong.qxp");
    EXPECT_FALSE(openImagePack(wrong, index));
    ASSERT_EQ(log.lines.size(), 1u);
    char want[160];
    std::snprintf(want, sizeof want,
                  "image pack %s: made from another video.idx (CRC 1234ABCD, the game's is %08X); not used",
                  wrong.string().c_str(), static_cast<unsigned>(crc));
    EXPECT_EQ(log.lines[0], want);
    // Not a pack at all: the reader's message after the path.
    EXPECT_FALSE(openImagePack(index, index));
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[1].rfind("image pack " + index.string() + ": ", 0), 0u) << log.lines[1];
}

// Last wave's hostile content pack images as the HD pack: refused with a
// line before anything is set aside.
TEST_F(HdPackTest, AHeaderClaimingMoreThanARealPackIsRefusedWithALine) {
    qor::testdata::writeSparsePack(folder / "entries.qxp", 60'000'000, 0, crc);
    qor::testdata::writeSparsePack(folder / "names.qxp", 3000, 0xFFFF0000u, crc);
    qor::testdata::makeFifo(folder / "fifo.qxp");
    const struct {
        const char* file;
        std::string line; // after "image pack <path>: "
    } cases[] = {
        {"entries.qxp", "image pack: 60000000 entries, more than 1048576"},
        {"names.qxp", "image pack: 4294901760 bytes of names, more than 765000"},
        {"fifo.qxp", "cannot open " + (folder / "fifo.qxp").string() + " (not a regular file)"},
    };
    qor::testdata::resetPeakMemory();
    const std::uint64_t before = qor::testdata::peakMemoryBytes();
    const auto start = std::chrono::steady_clock::now();
    for (const auto& c : cases) {
        LogCapture log;
        EXPECT_FALSE(openImagePack(folder / c.file, index)) << c.file;
        ASSERT_EQ(log.lines.size(), 1u) << c.file;
        const std::string want = "image pack " + (folder / c.file).string() + ": " + c.line;
        EXPECT_EQ(log.lines[0].rfind(want, 0), 0u) << log.lines[0];
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_LT(qor::testdata::peakMemoryBytes() - before, std::uint64_t{32} << 20);
}

TEST(HdWorkerCount, HalfTheThreadsOneToFour) {
    const std::pair<unsigned, int> cases[] = {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 2},
                                              {5, 2}, {6, 3}, {7, 3}, {8, 4}, {16, 4}};
    for (const auto& [threads, want] : cases)
        EXPECT_EQ(hdWorkerCount(threads), want) << threads;
}

TEST_F(HdPackTest, AttachingLogsTheWorkersAndNoBc7Line) {
    cache->hdPlaceholders = true;
    LogCapture log;
    attach(true);
    const int n = hdWorkerCount();
    ASSERT_FALSE(log.lines.empty());
    EXPECT_EQ(log.lines.back(), "image pack: HD images decoded on " + std::to_string(n) + " worker thread" +
                                    (n == 1 ? "" : "s") + " (the originals drawn till they're in: --hd-placeholders)");
    for (const auto& line : log.lines)
        EXPECT_EQ(line.find("BC7"), std::string::npos) << line;
    EXPECT_EQ(cache->bc7Pages(), nullptr);
    ASSERT_NE(cache->decoder(), nullptr);
    // Attaching again: one decoder, nothing kept from before.
    ASSERT_NE(cache->get(kSameSize), nullptr);
    attach(true);
    EXPECT_TRUE(cache->plainSprites.empty());
    EXPECT_EQ(cache->textureBytes(), 0u);
    cache->setImagePack(nullptr, {});
    EXPECT_EQ(cache->decoder(), nullptr);
    EXPECT_FALSE(cache->hasPack());
}

TEST_F(HdPackTest, HdSpritesKeepTheStockGeometry) {
    attach(false);
    // Floor tiles and same-size slots never get HD sprites.
    EXPECT_EQ(cache->hdImageIds(), (std::vector<int>{kSolid, kOversize}));
    Sprite* sprite = cache->get(kSolid);
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->hd);
    EXPECT_FLOAT_EQ(sprite->width, 20);
    EXPECT_FLOAT_EQ(sprite->height, 10);
    EXPECT_FLOAT_EQ(sprite->offsetX, -10);
    EXPECT_FLOAT_EQ(sprite->offsetY, -8);
    EXPECT_FLOAT_EQ(sprite->source.w, 40);
    ASSERT_EQ(sprite->levels.size(), 1u); // 40 x 20, then 20 x 10
    EXPECT_FLOAT_EQ(sprite->levels[0].rect.w, 20);
    EXPECT_EQ(cache->syncHdCount, 1u);
    // Drawn at its stock size, in the pack's colours: red turned to green.
    target.clear();
    SDL_SetTextureBlendMode(sprite->texture, SDL_BLENDMODE_NONE);
    const SDL_FRect to{0, 0, 20, 10};
    cache->draw(sprite, nullptr, &to);
    const auto p = target.pixel(10, 5);
    EXPECT_LT(p[0], 40);
    EXPECT_GT(p[1], 200);
    EXPECT_EQ(target.pixel(20, 5)[3], 0); // nothing past the stock box
    EXPECT_EQ(cache->ownTextureBytes, 40u * 20u * 4u + 20u * 10u * 4u);
    // A pack-only image at its stock size is decoded from the pack.
    const qor::video::DecodedImage* extra = cache->decodeImage(kPackOnly);
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(extra->width, 6);
}

// A slot claiming another stock size than video.bag's image of its number
// (a hostile pack's 8192 x 8192 "for 1024 x 1024" in place of a small
// picture) is never decoded: the bag's own is drawn, once said.
TEST_F(HdPackTest, ASlotMadeForAnotherSizeThanTheBagsImageDrawsTheBagsOwn) {
    std::vector<qor::testdata::HdSlot> slots;
    slots.push_back({kSolid, qor::testdata::scaledPackImage(images[kSolid], 2, "solid.pcx")});
    // The 20 x 10 picture, twice, in the slot of the 6 x 6 one; and a floor
    // tile's slot holding it too.
    slots.push_back({kSameSize, qor::testdata::scaledPackImage(images[kSolid], 2, "liar.pcx")});
    slots.push_back({kTile, qor::testdata::scaledPackImage(images[kSolid], 4, "tiles.pcx")});
    const auto path = folder / "liar.qxp";
    qor::testdata::writeHdPack(path, 5, slots, crc);
    auto pack = openImagePack(path, index);
    ASSERT_TRUE(pack);
    cache->setImagePack(std::move(pack), {});
    LogCapture log;
    Sprite* sprite = cache->get(kSameSize);
    ASSERT_NE(sprite, nullptr);
    EXPECT_FALSE(sprite->hd);
    EXPECT_FLOAT_EQ(sprite->width, 6);
    EXPECT_EQ(cache->syncHdCount, 0u);
    EXPECT_EQ(cache->hdScale(kTile), 1);
    EXPECT_EQ(cache->hdScale(kSameSize), 1);
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[0], "image pack slot 2: made for a 20x10 image, where video.bag's is 6x6: video.bag's drawn");
    // The slot made for its picture is drawn in high definition as before.
    Sprite* solid = cache->get(kSolid);
    ASSERT_NE(solid, nullptr);
    EXPECT_TRUE(solid->hd);
}

TEST_F(HdPackTest, RawFloorImagesAndTheScaleBound) {
    attach(false);
    EXPECT_EQ(cache->hdScale(kTile), 2);
    EXPECT_EQ(cache->hdScale(kSameSize), 1);
    EXPECT_EQ(cache->packImage(-1), nullptr);
    EXPECT_EQ(cache->packImage(5), nullptr); // the entry count
    const SpriteCache::PackImageEntry* tile = cache->packImage(kTile);
    ASSERT_NE(tile, nullptr);
    ASSERT_TRUE(tile->image);
    EXPECT_EQ(tile->image->width, 92);
    EXPECT_FALSE(cache->packImage(kSameSize)->image); // scale 1: an entry without image
    LogCapture log;
    EXPECT_EQ(cache->hdScale(kOversize), 1); // nine times: drawn at the stock size
    EXPECT_EQ(cache->hdScale(kOversize), 1);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("slot 3"), std::string::npos) << log.lines[0];
}

TEST_F(HdPackTest, RawFloorImagesComeFromTheDecoder) {
    attach(true);
    const SpriteCache::PackImageEntry* tile = cache->packImage(kTile);
    ASSERT_NE(tile, nullptr);
    EXPECT_FALSE(tile->image);
    EXPECT_TRUE(cache->pendingRawSlots.count(kTile));
    EXPECT_FALSE(cache->requestRaw(kSolid)); // not waiting
    for (int i = 0; i < 200 && cache->pendingRawSlots.count(kTile); ++i) {
        SDL_Delay(5);
        cache->endFrame(SDL_GetTicks());
    }
    ASSERT_FALSE(cache->pendingRawSlots.count(kTile));
    ASSERT_TRUE(cache->sharedPackImage(kTile));
    EXPECT_EQ(cache->sharedPackImage(kTile)->width, 92);
}

TEST_F(HdPackTest, CompositesOnTheDecoderArriveAtTheEndOfAFrame) {
    attach(true);
    auto maker = [] { return SpriteCache::PixelFunction([] { return SpriteCache::Pixels(4 * 4 * 4, 200); }); };
    bool pending = false;
    EXPECT_EQ(cache->compositeAsync("k", 4, 4, maker, false, &pending, nullptr), nullptr);
    EXPECT_TRUE(pending);
    Sprite* sprite = nullptr;
    for (int i = 0; i < 200 && !sprite; ++i) {
        SDL_Delay(5);
        cache->endFrame(SDL_GetTicks());
        sprite = cache->compositeAsync("k", 4, 4, maker, false, nullptr, nullptr);
    }
    ASSERT_NE(sprite, nullptr);
    EXPECT_FLOAT_EQ(sprite->width, 4);
}

TEST_F(HdPackTest, DroppingAnAtlasPageStartsANewGeneration) {
    attach(false);
    ASSERT_NE(cache->get(kSameSize), nullptr); // stock-sized: on an atlas page
    ASSERT_EQ(cache->plainSprites.at(kSameSize).atlasPage, 0);
    SpriteCache::Handle handle;
    ASSERT_NE(cache->composite(
                  "c", 4, 4, [] { return SpriteCache::Pixels(64, 9); }, false, &handle),
              nullptr);
    ASSERT_EQ(handle.entry->atlasPage, 0);
    cache->dropAtlasPage(0);
    EXPECT_FALSE(cache->plainSprites.count(kSameSize));
    EXPECT_FALSE(cache->namedSprites.count("c"));
    EXPECT_NE(handle.generation, cache->generation); // the handle is stale
    EXPECT_TRUE(cache->recolouredIndex.empty());
    EXPECT_EQ(cache->atlasPages[0].texture, nullptr);
    EXPECT_EQ(cache->currentPage[0], -1);
}

TEST_F(HdPackTest, MemoryReport) {
    for (int i = 0; i < 3; ++i)
        cache->atlasPages.push_back({});
    for (auto& page : cache->atlasPages)
        page.texture = SDL_CreateTexture(target.renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, 4, 4);
    EXPECT_EQ(cache->memoryReport(), "48 MB: 3 atlas pages, 0 MB in textures of their own");
}

} // namespace
} // namespace qorsdl

namespace qorsdl {
namespace {

// The mean red, green and blue of a sprite drawn at its stock size.
std::array<int, 3> drawnColour(SoftwareTarget& target, SpriteCache& cache, Sprite* sprite) {
    target.clear();
    SDL_SetTextureBlendMode(sprite->texture, SDL_BLENDMODE_NONE);
    const SDL_FRect to{0, 0, 20, 10};
    cache.draw(sprite, nullptr, &to);
    const auto p = target.pixel(15, 5);
    return {p[0], p[1], p[2]};
}

// A frozen creature's ice-blue copy and a recoloured image are made from the
// HD version where the pack has one: at once without the decoder; with it,
// from the stock picture until the decoder brings the HD one in.
TEST(HdDerivedSprites, TintedAndRecolouredSpritesKeepTheHdPicture) {
    constexpr std::uint32_t kIce = 0xFFA000; // red 0, green 160, blue 255, as tinted() reads it
    for (const bool onDecoder : {false, true}) {
        SCOPED_TRACE(onDecoder ? "on the decoder" : "at once");
        SoftwareTarget target(200, 100);
        qor::testdata::TempFolder folder;
        // Red, and red with a right half of grey material in colour class 1.
        const std::vector<DrawnImage> images = {qor::testdata::drawSolidImage(20, 10, 0x7C00, -10, -8),
                                                qor::testdata::drawClassedImage(20, 10, 0x7C00, 200, 1)};
        const auto files = qor::testdata::imageBagOf(images);
        const auto index = folder.write("video.idx", files.index);
        qor::video::ImageBag bag(folder.write("video.bag", files.bag), index);
        SpriteCache cache(target.renderer, bag);
        const auto path = folder / "video_hd.qxp";
        qor::testdata::writeHdPack(path, 2,
                                   {{0, qor::testdata::scaledPackImage(images[0], 2, "solid.pcx")},
                                    {1, qor::testdata::scaledPackImage(images[1], 2, "classed.pcx")}},
                                   qor::crc32(files.index.data(), files.index.size()));
        cache.hdPlaceholders = onDecoder;
        cache.setImagePack(openImagePack(path, index), onDecoder ? path : std::filesystem::path{});
        ColourSet blue;
        blue.set(0, 0, 0, 255);
        const auto derived = [&] {
            return std::make_pair(cache.tinted(qor::testdata::imageNumber(0), kIce), cache.recolouredById(1, blue));
        };
        auto [frozen, recoloured] = derived();
        ASSERT_NE(frozen, nullptr);
        ASSERT_NE(recoloured, nullptr);
        if (onDecoder) {
            // The stock picture first, asked for again until the HD one is in.
            EXPECT_FALSE(frozen->hd);
            EXPECT_FALSE(recoloured->hd);
            for (int i = 0; i < 400 && !(frozen->hd && recoloured->hd); ++i) {
                SDL_Delay(5);
                cache.endFrame(SDL_GetTicks());
                std::tie(frozen, recoloured) = derived();
                ASSERT_NE(frozen, nullptr);
                ASSERT_NE(recoloured, nullptr);
            }
        }
        EXPECT_TRUE(frozen->hd);
        EXPECT_TRUE(recoloured->hd);
        // At the stock geometry, from twice the pixels.
        EXPECT_FLOAT_EQ(frozen->width, 20);
        EXPECT_FLOAT_EQ(frozen->offsetX, -10);
        EXPECT_FLOAT_EQ(frozen->source.w, 40);
        EXPECT_FLOAT_EQ(recoloured->width, 20);
        // The ice tint of the pack's green: no red, the blue strongest.
        const auto ice = drawnColour(target, cache, frozen);
        EXPECT_LT(ice[0], 10);
        EXPECT_GT(ice[2], ice[1]);
        EXPECT_GT(ice[2], 60);
        // The material half in the set's blue.
        const auto classed = drawnColour(target, cache, recoloured);
        EXPECT_LT(classed[0], 10);
        EXPECT_LT(classed[1], 10);
        EXPECT_GT(classed[2], 100);
    }
}

} // namespace
} // namespace qorsdl
