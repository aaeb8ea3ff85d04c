// The sprite cache's preloads, upkeep and floor wait on the software
// renderer, with a small pack decoded on the worker threads.
#include "qorsdl/src/draw/sprite_cache.h"
#include "qorsdl/src/draw/tests/software_target.h"

#include "testdata/hd_pack_builder.h"
#include "testdata/image_bag_builder.h"
#include "testdata/temp_folder.h"

#include "qor/core/crc32.h"
#include "qor/video/image_pack.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>

namespace qorsdl {
namespace {

using qor::testdata::DrawnImage;
using test::LogCapture;
using test::SoftwareTarget;

constexpr int kSolid = 0;    // 20 x 10, HD twice
constexpr int kTile = 1;     // a floor tile, HD twice
constexpr int kSameSize = 2; // in the pack at its stock size
constexpr int kLarge = 3;    // 10 x 1, HD four times
constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

bool startsWith(const std::string& line, const std::string& prefix) {
    return line.rfind(prefix, 0) == 0;
}

std::size_t countStarting(const std::vector<std::string>& lines, const std::string& prefix) {
    std::size_t n = 0;
    for (const auto& l : lines)
        n += startsWith(l, prefix) ? 1 : 0;
    return n;
}

class PreloadTest : public ::testing::Test {
protected:
    PreloadTest() : target(200, 100) {
        images = {qor::testdata::drawSolidImage(20, 10, 0x7C00, -10, -8), qor::testdata::drawFloorTile(3),
                  qor::testdata::drawSolidImage(6, 6, 0x03E0), qor::testdata::drawSolidImage(10, 1, 0x001F)};
        const auto files = qor::testdata::imageBagOf(images);
        index = folder.write("video.idx", files.index);
        imageBag = std::make_unique<qor::video::ImageBag>(folder.write("video.bag", files.bag), index);
        cache = std::make_unique<SpriteCache>(target.renderer, *imageBag);
    }

    void attach(bool withDecoder) {
        std::vector<qor::testdata::HdSlot> slots;
        slots.push_back({kSolid, qor::testdata::scaledPackImage(images[kSolid], 2, "solid.pcx")});
        slots.push_back({kTile, qor::testdata::scaledPackImage(images[kTile], 2, "tile.pcx")});
        slots.push_back({kSameSize, qor::testdata::scaledPackImage(images[kSameSize], 1, "same.pcx")});
        slots.push_back({kLarge, qor::testdata::scaledPackImage(images[kLarge], 4, "large.pcx")});
        const auto path = folder / "video_hd.qxp";
        qor::testdata::writeHdPack(path, 4, slots, 0);
        auto pack = openImagePack(path, index);
        ASSERT_TRUE(pack);
        cache->setImagePack(std::move(pack), withDecoder ? path : std::filesystem::path{});
    }

    // Frames until both preloads are in (or two seconds).
    void runFrames() {
        for (int i = 0; i < 400 && !(cache->mapPending.empty() && cache->sessionPending.empty()); ++i) {
            SDL_Delay(5);
            cache->endFrame(SDL_GetTicks());
        }
        cache->endFrame(SDL_GetTicks());
    }

    static PreloadList list(std::vector<PreloadImage> images, std::uint64_t compositeBytes = 0,
                            std::string name = "Test.map") {
        PreloadList l;
        l.images = std::move(images);
        l.compositeBytes = compositeBytes;
        l.name = std::move(name);
        return l;
    }

    qor::testdata::TempFolder folder;
    std::vector<DrawnImage> images;
    SoftwareTarget target;
    std::filesystem::path index;
    std::unique_ptr<qor::video::ImageBag> imageBag;
    std::unique_ptr<SpriteCache> cache;
};

TEST_F(PreloadTest, WithoutADecoderNothingIsQueued) {
    attach(false);
    LogCapture log;
    cache->decodeImage(kSolid);
    cache->preloadSession(list({{kSolid, 0, 0}}, 0, "session"));
    cache->preloadMap(list({{kSolid, 0, 0}}));
    EXPECT_TRUE(log.lines.empty());
    EXPECT_TRUE(cache->sessionWanted.empty());
    EXPECT_TRUE(cache->decodedImages.empty()); // the map's preload empties them in any case
}

TEST_F(PreloadTest, TheSessionQueuesItsImagesAndLogsOnceWhenTheyAreIn) {
    attach(true);
    LogCapture log;
    // Duplicates once; no HD version (same size, the floor tile) skipped.
    cache->preloadSession(
        list({{kSolid, 0, 0}, {kSolid, 0, 0}, {kSameSize, 0, 0}, {kTile, 0, 0}, {kLarge, 0, 0}}, 0, "session"));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0],
              "session images: 2 queued (0 kept already), 0 MB of textures by estimate of the 0 MB "
              "wanted; 0 past the cap");
    // Plain RGBA: 4 x w x h x 4 / 3 of the stored size, 40 x 20 and 40 x 4.
    EXPECT_EQ(cache->sessionEstimate, 40u * 20 * 4 * 4 / 3 + 40u * 4 * 4 * 4 / 3);
    EXPECT_EQ(cache->sessionPending.size(), 2u);
    EXPECT_FALSE(cache->sessionDone);
    runFrames();
    EXPECT_TRUE(cache->sessionPending.empty());
    EXPECT_EQ(countStarting(log.lines, "session images: 2 in, 0 MB of textures (estimated 0 MB), "), 1u);
    ASSERT_TRUE(cache->plainSprites.count(kSolid));
    EXPECT_TRUE(cache->plainSprites.at(kSolid).sprite->hd);
    EXPECT_TRUE(cache->plainSprites.at(kSolid).wantedBySession);
    cache->endFrame(SDL_GetTicks());
    EXPECT_EQ(countStarting(log.lines, "session images: 2 in"), 1u); // once

    // Everything kept already: nothing queued, no completion line.
    log.lines.clear();
    cache->preloadSession(list({{kSolid, 0, 0}, {kLarge, 0, 0}}, 0, "session"));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0],
              "session images: 0 queued (2 kept already), 0 MB of textures by estimate of the 0 MB "
              "wanted; 0 past the cap");
    EXPECT_TRUE(cache->sessionDone);
    cache->endFrame(SDL_GetTicks() + 5);
    EXPECT_EQ(log.lines.size(), 1u);

    // A second list clears the first's marks before it marks its own.
    cache->preloadSession(list({{kLarge, 0, 0}}, 0, "session"));
    EXPECT_FALSE(cache->plainSprites.at(kSolid).wantedBySession);
    EXPECT_TRUE(cache->plainSprites.at(kLarge).wantedBySession);
}

TEST_F(PreloadTest, TheMapSkipsTheSessionsImagesAndCountsDuplicatesOnce) {
    attach(true);
    cache->preloadSession(list({{kSolid, 0, 0}}, 0, "session"));
    LogCapture log;
    cache->preloadMap(
        list({{kSolid, 0, 0}, {kLarge, 0, 0}, {kLarge, 0, 1}, {kTile, 1, 0}, {kTile, 1, 0}, {kSameSize, 1, 0}}, 1000));
    ASSERT_EQ(log.lines.size(), 1u);
    // kLarge once (recolour makes no Material without a material state),
    // the tile's raw image once, the raw entry at scale 1 not at all.
    EXPECT_EQ(log.lines[0],
              "map preload Test.map: 2 queued (0 kept already); textures 0 MB of the map's 0 MB "
              "images + 0 MB of its 0 MB floor composites, floor tiles' pixels 0 MB of 0 MB; 0 past "
              "the caps");
    EXPECT_EQ(cache->mapEstimate, 40u * 4 * 4 * 4 / 3);
    EXPECT_EQ(cache->mapPageBudget, 1000u);
    EXPECT_EQ(cache->mapPending.size(), 2u);
    runFrames();
    EXPECT_EQ(countStarting(log.lines,
                            "map preload Test.map: 1 images, 0 MB of textures (estimated 0 MB) + 1 "
                            "floor tiles (0 MB in memory), "),
              1u);
    ASSERT_TRUE(cache->packImages.count(kTile));
    EXPECT_TRUE(cache->packImages.at(kTile).keptForMap);
    EXPECT_TRUE(cache->plainSprites.at(kLarge).wantedByMap);

    // The next map keeps the raw image it lists again (loaded: kept, not
    // queued) and lets go of the rest; an empty list ends at once.
    log.lines.clear();
    cache->preloadMap(list({{kTile, 1, 0}}, 0, "Next.map"));
    EXPECT_EQ(log.lines[0],
              "map preload Next.map: 0 queued (1 kept already); textures 0 MB of the map's 0 MB "
              "images + 0 MB of its 0 MB floor composites, floor tiles' pixels 0 MB of 0 MB; 0 past "
              "the caps");
    EXPECT_FALSE(cache->plainSprites.at(kLarge).wantedByMap);
    EXPECT_TRUE(cache->packImages.at(kTile).keptForMap);
    log.lines.clear();
    cache->preloadMap(PreloadList{});
    EXPECT_TRUE(log.lines.empty());
    EXPECT_TRUE(cache->mapDone);
    EXPECT_FALSE(cache->packImages.count(kTile));
}

TEST_F(PreloadTest, TheCompositesShareOfTheMapsCap) {
    attach(true);
    LogCapture log;
    cache->preloadMap(list({{kLarge, 0, 0}}, 200 * kMiB));
    EXPECT_EQ(cache->mapPageBudget, 96 * kMiB);
    EXPECT_NE(log.lines.at(0).find("+ 96 MB of its 200 MB floor composites"), std::string::npos) << log.lines[0];
    cache->preloadMap(list({{kLarge, 0, 0}}, 0));
    EXPECT_EQ(cache->mapPageBudget, 0u);
}

TEST_F(PreloadTest, PackSpriteAsksThePackOncePerName) {
    attach(false);
    EXPECT_NE(cache->packSprite("SOLID"), nullptr); // case and extension ignored
    EXPECT_EQ(cache->packSprite("missing.pcx"), nullptr);
    EXPECT_EQ(cache->packSprite("missing.pcx"), nullptr);
    ASSERT_TRUE(cache->slotByName.count("missing.pcx"));
    EXPECT_FALSE(cache->slotByName.at("missing.pcx"));
    // Names from mods are remembered only up to the bound.
    for (std::size_t i = 0; i < SpriteCache::kRememberedNames + 10; ++i)
        cache->packSprite("name" + std::to_string(i));
    EXPECT_EQ(cache->slotByName.size(), SpriteCache::kRememberedNames);
    EXPECT_EQ(cache->packSprite("name" + std::to_string(SpriteCache::kRememberedNames + 5)), nullptr);
    cache->setImagePack(nullptr, {});
    EXPECT_EQ(cache->packSprite("SOLID"), nullptr);
}

TEST_F(PreloadTest, PackSpriteServesAPictureOnlyThePackHas) {
    // The pack's fifth slot lies past the bag's four images.
    std::vector<qor::testdata::HdSlot> slots;
    slots.push_back({kSolid, qor::testdata::scaledPackImage(images[kSolid], 2, "solid.pcx")});
    const DrawnImage extra = qor::testdata::drawSolidImage(8, 6, 0x7FE0);
    slots.push_back({4, qor::testdata::scaledPackImage(extra, 2, "Extra/Picture")});
    const auto path = folder / "video_hd.qxp";
    qor::testdata::writeHdPack(path, 5, slots, 0);
    auto pack = openImagePack(path, index);
    ASSERT_TRUE(pack);
    cache->setImagePack(std::move(pack), {});
    Sprite* picture = cache->packSprite("Extra/Picture");
    ASSERT_NE(picture, nullptr);
    // Drawn at the size it was made for, from its high-definition pixels.
    EXPECT_EQ(picture->width, 8);
    EXPECT_EQ(picture->height, 6);
    // A bag image's slot still goes through the bag's check.
    EXPECT_NE(cache->packSprite("solid"), nullptr);
}

// A picture only the pack holds is bounded by its header before a byte of it
// is decoded: at most four times its stock size each way. One larger is not
// drawn, said once in the log, and the pack's other pictures are served.
TEST_F(PreloadTest, APictureOnlyThePackHasIsBoundedByItsHeader) {
    struct Case {
        const char* name;
        int width, height; // for a stock picture of 10 x 6
        bool served;
    };
    const Case cases[] = {
        {"Fits/Twice", 20, 12, true},      {"Fits/FourTimes", 40, 24, true},   {"Wide/FiveTimes", 50, 24, false},
        {"Tall/FiveTimes", 40, 30, false}, {"Huge/EightTimes", 80, 48, false},
    };
    std::vector<qor::testdata::HdSlot> slots;
    std::uint32_t slot = 4; // past the bag's four images
    for (const Case& c : cases) {
        qor::video::PackImage image;
        image.name = c.name;
        image.type = 3;
        image.sourceWidth = 10;
        image.sourceHeight = 6;
        image.width = c.width;
        image.height = c.height;
        image.pixels.assign(static_cast<std::size_t>(c.width * c.height) * 4, 0xFF);
        slots.push_back({slot++, image});
    }
    const auto path = folder / "video_hd.qxp";
    qor::testdata::writeHdPack(path, slot, slots, 0);
    auto pack = openImagePack(path, index);
    ASSERT_TRUE(pack);
    cache->setImagePack(std::move(pack), {});
    LogCapture log;
    for (const Case& c : cases) {
        Sprite* picture = cache->packSprite(c.name);
        EXPECT_EQ(picture != nullptr, c.served) << c.name;
        if (picture) {
            EXPECT_EQ(picture->width, 10) << c.name;
            EXPECT_EQ(picture->source.w, static_cast<float>(c.width)) << c.name;
        }
        // Asked again, the answer stands and nothing more is said.
        EXPECT_EQ(cache->packSprite(c.name) != nullptr, c.served) << c.name;
    }
    std::vector<std::string> refused;
    for (const std::string& line : log.lines)
        if (line.find("more than 4 times its size each way: not drawn") != std::string::npos)
            refused.push_back(line);
    ASSERT_EQ(refused.size(), 3u) << ::testing::PrintToString(log.lines);
    EXPECT_EQ(refused[0],
              "image pack slot 6 (Wide/FiveTimes): 50x24 for a 10x6 picture, more than 4 times its size "
              "each way: not drawn");
    EXPECT_EQ(cache->syncHdCount, 2u); // only the two that fit were decoded
}

// An entry of its own texture-less sprite counting `bytes`, used at `lastUsed`.
void fakeEntry(SpriteCache& cache, int id, std::uint64_t bytes, std::uint64_t lastUsed, bool wanted = false) {
    SpriteCache::Entry e;
    e.sprite = Sprite{};
    e.bytes = bytes;
    e.lastUsed = lastUsed;
    e.wantedByMap = wanted;
    cache.plainSprites[id] = e;
    cache.ownTextureBytes += bytes;
}

TEST_F(PreloadTest, TheUpkeepRunsOnceASecondOfTheCallersClock) {
    const std::uint64_t now = 100000;
    cache->endFrame(now); // the first runs it
    EXPECT_EQ(cache->lastUpkeep, now);
    fakeEntry(*cache, 10, kMiB, now - 70000); // unused for over 60 s
    cache->endFrame(now + 999);
    EXPECT_TRUE(cache->plainSprites.count(10));
    cache->endFrame(now + 1000);
    EXPECT_FALSE(cache->plainSprites.count(10));
    // A clock that went back runs it at once.
    fakeEntry(*cache, 11, kMiB, 0);
    cache->endFrame(70001);
    EXPECT_FALSE(cache->plainSprites.count(11));
    EXPECT_EQ(cache->lastUpkeep, 70001u);
}

TEST_F(PreloadTest, TheTextureTrimGoesOldestFirstDownToTheBudget) {
    const std::uint64_t now = 1000000;
    struct Case {
        bool pack;
        std::uint64_t budget;
    };
    for (const Case c : {Case{true, 512 * kMiB}, Case{false, 128 * kMiB}}) {
        cache->setImagePack(nullptr, {});
        if (c.pack)
            attach(false);
        const std::uint64_t used = c.budget + 88 * kMiB;
        // 8 MiB entries: one 70 s old, then 10 s old and older, and the
        // newest third used 2 s ago; one wanted by the map, old but kept.
        const int n = static_cast<int>(used / (8 * kMiB));
        for (int i = 0; i < n; ++i) {
            const std::uint64_t age = i == 0 ? 70000 : i < n * 2 / 3 ? 10000 - static_cast<std::uint64_t>(i) : 2000;
            fakeEntry(*cache, 100 + i, 8 * kMiB, now - age);
        }
        fakeEntry(*cache, 99, 8 * kMiB, now - 80000, true);
        cache->lastUpkeep = 0;
        cache->endFrame(now);
        EXPECT_LE(cache->textureBytes(), c.budget + 8 * kMiB) << c.pack;
        EXPECT_GT(cache->textureBytes(), c.budget - 8 * kMiB) << c.pack;
        EXPECT_FALSE(cache->plainSprites.count(100)); // over 60 s
        EXPECT_TRUE(cache->plainSprites.count(99));   // the map's
        EXPECT_TRUE(cache->plainSprites.count(100 + n - 1));
        // Oldest first: what is left of the 10-s-old entries are the newer.
        EXPECT_FALSE(cache->plainSprites.count(101) && !cache->plainSprites.count(102));
        // A sprite used 2 s ago stays however far over the budget.
        for (int i = 0; i < n; ++i)
            cache->plainSprites[100 + i].lastUsed = now - 2000;
        fakeEntry(*cache, 98, 2048 * kMiB, now - 2000);
        cache->lastUpkeep = 0;
        cache->endFrame(now);
        EXPECT_TRUE(cache->plainSprites.count(98));
        for (auto& [id, e] : cache->plainSprites)
            e.sprite.reset(); // nothing real to destroy
        cache->plainSprites.clear();
        cache->ownTextureBytes = 0;
    }
}

TEST_F(PreloadTest, TheMapsPagesAndRawImagesAreKept) {
    attach(false);
    const std::uint64_t now = 1000000;
    // An atlas page opened for the map stays however long unused; an
    // ordinary one goes after 60 s.
    for (bool forMap : {true, false}) {
        SpriteCache::AtlasPage page;
        page.texture = SDL_CreateTexture(target.renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, 4, 4);
        page.forMap = forMap;
        page.lastUsed = 1;
        cache->atlasPages.push_back(page);
    }
    // Raw images: 200 MiB unused for 4 s, and one kept for the map.
    const std::uint64_t raw = 20 * kMiB;
    for (int slot = 0; slot < 10; ++slot) {
        auto image = std::make_shared<qor::video::PackImage>();
        image->pixels.resize(raw);
        cache->packImages[100 + slot] = {image, now - 4000 - static_cast<std::uint64_t>(10 - slot), false};
    }
    auto kept = std::make_shared<qor::video::PackImage>();
    kept->pixels.resize(raw);
    cache->packImages[50] = {kept, 1, true};
    cache->endFrame(now);
    EXPECT_TRUE(cache->atlasPages[0].texture);
    EXPECT_FALSE(cache->atlasPages[1].texture);
    EXPECT_TRUE(cache->packImages.count(50));
    // 220 MiB in all: the two oldest go to reach 192 MiB... the third too,
    // since 180 is the first total at or under it.
    EXPECT_FALSE(cache->packImages.count(100));
    EXPECT_FALSE(cache->packImages.count(101));
    std::uint64_t total = 0;
    for (const auto& [slot, e] : cache->packImages)
        total += e.image->pixels.size();
    EXPECT_LE(total, 192 * kMiB);
    EXPECT_GT(total, 192 * kMiB - raw);
}

TEST_F(PreloadTest, TheFloorWait) {
    {
        // Nothing to wait for, or no decoder: false, the sets emptied.
        attach(false);
        cache->floorWaitComposites.insert("x");
        EXPECT_FALSE(cache->waitForFloor(100));
        EXPECT_TRUE(cache->floorWaitComposites.empty());
        EXPECT_EQ(cache->floorWaitCount, 0u);
    }
    attach(true);
    {
        // Waiting 0 ms: logged at once, still counted.
        LogCapture log;
        cache->pendingRawSlots.insert(kTile);
        cache->floorWaitTiles.insert(kTile);
        EXPECT_TRUE(cache->waitForFloor(0));
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0], "image pack: waited 0 ms for 1 floor tiles and 0 composites; drawn as they are");
        EXPECT_EQ(cache->floorWaitCount, 1u);
        EXPECT_TRUE(cache->floorWaitTiles.empty());
        cache->pendingRawSlots.clear();
    }
    {
        // A huge timeout is the floor's own 500 ms (not a wrapped deadline,
        // which would not wait at all); nothing comes, and the wait, long
        // by then, is logged.
        LogCapture log;
        cache->pendingRawSlots.insert(kSolid);
        cache->floorWaitTiles.insert(kSolid);
        EXPECT_TRUE(cache->waitForFloor(~std::uint64_t{0}));
        ASSERT_EQ(log.lines.size(), 2u);
        EXPECT_EQ(log.lines[0], "image pack: waited 500 ms for 1 floor tiles and 0 composites; drawn as they are");
        EXPECT_TRUE(startsWith(log.lines[1], "image pack: the floor waited ")) << log.lines[1];
        EXPECT_NE(log.lines[1].find(" ms for 1 tiles' pixels and 0 composites ("), std::string::npos) << log.lines[1];
        cache->pendingRawSlots.clear();
    }
    {
        // A composite the floor waits for is put in when its result comes.
        // The workers run at a low priority, so the test waits for the
        // maker itself (bounded only by a generous timeout), not for a
        // clock; the floor's wait is logged exactly when it took 50 ms.
        struct Made {
            std::mutex mutex;
            std::condition_variable done;
            int count = 0;
        };
        auto made = std::make_shared<Made>();
        auto maker = [made](std::uint8_t value) {
            return [made, value] {
                return SpriteCache::PixelFunction([made, value] {
                    {
                        std::lock_guard lock(made->mutex);
                        ++made->count;
                    }
                    made->done.notify_all();
                    return SpriteCache::Pixels(4 * 4 * 4, value);
                });
            };
        };
        auto waitMade = [&](int count) {
            std::unique_lock lock(made->mutex);
            return made->done.wait_for(lock, std::chrono::seconds(60), [&] { return made->count >= count; });
        };
        for (const auto& [key, value] : {std::pair<const char*, std::uint8_t>{"slow", 200}, {"quick", 1}}) {
            LogCapture log;
            bool pending = false;
            EXPECT_EQ(cache->compositeAsync(key, 4, 4, maker(value), false, &pending, nullptr), nullptr);
            EXPECT_TRUE(pending) << key;
            ASSERT_TRUE(waitMade(value == 200 ? 1 : 2)) << key;
            const double before = cache->floorWaitMs;
            EXPECT_TRUE(cache->waitForFloor(400)) << key;
            EXPECT_TRUE(cache->namedSprites.count(key)) << key;
            const double waited = cache->floorWaitMs - before;
            const std::size_t logged = countStarting(log.lines, "image pack: the floor waited ");
            EXPECT_EQ(logged, waited >= 50 ? 1u : 0u) << key << ": " << waited << " ms";
            if (logged) {
                EXPECT_NE(log.lines.back().find(" ms for 0 tiles' pixels and 1 composites (1 results put in, the "
                                                "workers' time "),
                          std::string::npos)
                    << log.lines.back();
            }
        }
        EXPECT_EQ(cache->floorWaitCount, 4u);
    }
}

} // namespace
} // namespace qorsdl
