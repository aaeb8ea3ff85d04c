// The sprite cache over a fixture image bag, drawn on the software renderer.
#include "qorsdl/src/draw/sprite_cache.h"
#include "qorsdl/src/draw/recolouring.h"
#include "qorsdl/src/draw/tests/software_target.h"

#include "testdata/image_bag_builder.h"
#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>

namespace qorsdl {
namespace {

using qor::testdata::DrawnImage;
using test::LogCapture;
using test::SoftwareTarget;

constexpr int kClassedId = 7;
constexpr int kPlainWhiteId = 8;
constexpr int kBrokenId = 9;

std::vector<DrawnImage> fixtureImages() {
    std::vector<DrawnImage> images;
    images.push_back(qor::testdata::drawSolidImage(512, 256, 0x7C00, -256, -200));   // 0 red
    images.push_back(qor::testdata::drawSolidImage(513, 10, 0x03E0));                // 1 green
    images.push_back(qor::testdata::drawSolidImage(10, 257, 0x001F));                // 2 blue
    images.push_back(qor::testdata::drawFloorTile(1));                               // 3
    images.push_back(qor::testdata::drawTileEdge(2));                                // 4
    images.push_back(qor::testdata::drawFullImage(7, 17, 9, 3));                     // 5
    images.push_back(qor::testdata::drawRunLengthSprite(5, 40, 30, 4));              // 6
    images.push_back(qor::testdata::drawClassedImage(8, 4, 0x7FFF, 200, 2, -4, -3)); // 7
    images.push_back(qor::testdata::drawSolidImage(6, 6, 0x7FFF));                   // 8 white, no classes
    DrawnImage broken = qor::testdata::drawSolidImage(4, 4, 0x7FFF);                 // 9 cut short
    broken.record.resize(broken.record.size() - 5);
    images.push_back(broken);
    return images;
}

class SpriteCacheTest : public ::testing::Test {
protected:
    SpriteCacheTest() : images(fixtureImages()), target(600, 300) {
        auto files = qor::testdata::imageBagOf(images, {"Solid.pcx"});
        const auto idx = folder.write("video.idx", files.index);
        const auto bag = folder.write("video.bag", files.bag);
        imageBag = std::make_unique<qor::video::ImageBag>(bag, idx);
        cache = std::make_unique<SpriteCache>(target.renderer, *imageBag);
    }

    // Draws a sprite at (0, 0) at its size, copying (no blending), and reads
    // back its pixels.
    std::vector<std::uint8_t> drawn(Sprite* sprite) {
        target.clear();
        SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
        SDL_GetTextureBlendMode(sprite->texture, &mode);
        SDL_SetTextureBlendMode(sprite->texture, SDL_BLENDMODE_NONE);
        const SDL_FRect to{0, 0, sprite->width, sprite->height};
        cache->draw(sprite, nullptr, &to);
        SDL_SetTextureBlendMode(sprite->texture, mode);
        return target.pixels(0, 0, static_cast<int>(sprite->width), static_cast<int>(sprite->height));
    }

    qor::testdata::TempFolder folder;
    std::vector<DrawnImage> images;
    SoftwareTarget target;
    std::unique_ptr<qor::video::ImageBag> imageBag;
    std::unique_ptr<SpriteCache> cache;
};

TEST_F(SpriteCacheTest, EveryImageDrawsAsTheBuilderDrewIt) {
    for (int id = 0; id < kBrokenId; ++id) {
        SCOPED_TRACE(id);
        Sprite* sprite = cache->get(id);
        ASSERT_NE(sprite, nullptr);
        const DrawnImage& image = images[static_cast<std::size_t>(id)];
        EXPECT_EQ(sprite->width, image.width);
        EXPECT_EQ(sprite->height, image.height);
        EXPECT_EQ(sprite->offsetX, image.offsetX);
        EXPECT_EQ(sprite->offsetY, image.offsetY);
        EXPECT_EQ(drawn(sprite), image.rgba);
    }
    // Tiles, edges and images with colour classes stay decoded; the rest not.
    for (int id : {3, 4, kClassedId})
        EXPECT_TRUE(cache->decodedImages.count(id)) << id;
    for (int id : {0, 1, 5, kPlainWhiteId})
        EXPECT_FALSE(cache->decodedImages.count(id)) << id;
    EXPECT_EQ(cache->imagesMade, static_cast<std::uint64_t>(kBrokenId));
}

TEST_F(SpriteCacheTest, LookupEdgeCases) {
    LogCapture log;
    // Beyond the bag: null and silent, every time.
    EXPECT_EQ(cache->get(static_cast<int>(images.size())), nullptr);
    EXPECT_EQ(cache->get(static_cast<int>(images.size())), nullptr);
    EXPECT_EQ(cache->get(-1), nullptr);
    EXPECT_TRUE(log.lines.empty());
    // A name in other letter case resolves once, and stays resolved.
    const qor::things::ImageRef named{-1, 0, "SOLID.PCX"};
    EXPECT_EQ(cache->indexOf(named), 0);
    EXPECT_EQ(cache->get(named), cache->get(0));
    const qor::things::ImageRef missing{-1, 0, "nothing.pcx"};
    EXPECT_EQ(cache->get(missing), nullptr);
    EXPECT_EQ(cache->idByName.size(), 2u);
    EXPECT_EQ(cache->idByName.at("nothing.pcx"), -1);
    // A broken image logs once, then answers null without a word.
    EXPECT_EQ(cache->get(kBrokenId), nullptr);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].rfind("image 9: ", 0), 0u) << log.lines[0];
    EXPECT_EQ(cache->get(kBrokenId), nullptr);
    EXPECT_EQ(log.lines.size(), 1u);
}

TEST_F(SpriteCacheTest, LargeImagesGetTexturesOfTheirOwn) {
    struct Case {
        int id;
        bool onAtlas;
    };
    for (Case c : {Case{0, true}, Case{1, false}, Case{2, false}}) {
        Sprite* sprite = cache->get(c.id);
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->atlasPage >= 0, c.onAtlas) << c.id;
        EXPECT_EQ(cache->plainSprites.at(c.id).atlasPage >= 0, c.onAtlas) << c.id;
    }
    EXPECT_EQ(cache->ownTextureBytes, 513u * 10 * 4 + 10u * 257 * 4);
    EXPECT_EQ(cache->textureBytes(), SpriteCache::kAtlasPageBytes + 513u * 10 * 4 + 10u * 257 * 4);
}

TEST_F(SpriteCacheTest, AtlasShelvesAndPages) {
    std::vector<std::uint8_t> pixels(100 * 30 * 4, 255);
    std::vector<SDL_FRect> sources;
    for (int i = 0; i < 21; ++i) {
        auto entry = cache->makeSprite(pixels, 100, i == 0 ? 30 : 10, true, 0, 0, false);
        ASSERT_TRUE(entry.sprite);
        sources.push_back(entry.sprite->source);
    }
    EXPECT_EQ(sources[0].x, 2);
    EXPECT_EQ(sources[0].y, 2);
    EXPECT_EQ(sources[1].x, 104);
    EXPECT_EQ(sources[19].x, 2 + 19 * 102);
    // The 21st would need x + width + 4 > 2048: a new shelf below the tallest cell.
    EXPECT_EQ(sources[20].x, 2);
    EXPECT_EQ(sources[20].y, 34 + 2);
    EXPECT_EQ(cache->mapPageBytes, 0u);

    // A page for the map counts 16 MiB, once.
    cache->makeSprite(pixels, 10, 10, true, 0, 0, true);
    cache->makeSprite(pixels, 10, 10, true, 0, 0, true);
    EXPECT_EQ(cache->mapPageBytes, SpriteCache::kAtlasPageBytes);
    // Two pages and one image of its own of 100 x 100.
    std::vector<std::uint8_t> square(100 * 100 * 4, 7);
    cache->makeSprite(square, 100, 100, false, 0, 0, false);
    EXPECT_EQ(cache->textureBytes(), 33'594'432u);
    // Too few pixels for the size, or no size: no sprite.
    EXPECT_FALSE(cache->makeSprite(square, 101, 100, true, 0, 0, false).sprite);
    EXPECT_FALSE(cache->makeSprite(square, 0, 100, true, 0, 0, false).sprite);
}

TEST_F(SpriteCacheTest, PixelsOnAPageWaitForTheFirstDraw) {
    Sprite* sprite = cache->get(kPlainWhiteId);
    ASSERT_NE(sprite, nullptr);
    const auto& page = cache->atlasPages.at(static_cast<std::size_t>(sprite->atlasPage));
    EXPECT_GT(page.dirty.w, 0);
    EXPECT_EQ(drawn(sprite), images[kPlainWhiteId].rgba);
    EXPECT_EQ(cache->atlasPages[static_cast<std::size_t>(sprite->atlasPage)].dirty.w, 0);
}

TEST_F(SpriteCacheTest, SegmentCacheKeepsTheLast32) {
    // A bag of 40 one-image segments.
    std::vector<qor::testdata::BagSegment> segments(40);
    for (std::size_t i = 0; i < segments.size(); ++i)
        segments[i].images.push_back(
            {"s" + std::to_string(i), 2, qor::testdata::drawSolidImage(2, 2, 0x7FFF).record, 0});
    auto files = qor::testdata::buildImageBag(segments, false);
    qor::testdata::TempFolder many;
    qor::video::ImageBag bag(many.write("video.bag", files.bag), many.write("video.idx", files.index));
    SpriteCache c(target.renderer, bag);
    for (std::uint32_t s = 0; s < 40; ++s)
        c.segmentBytes(s);
    EXPECT_EQ(c.segmentCache.size(), SpriteCache::kSegmentCacheSize);
    EXPECT_EQ(c.segmentReads, 40u);
    c.segmentBytes(8); // the 32nd most recent
    EXPECT_EQ(c.segmentReads, 40u);
    c.segmentBytes(7); // dropped
    EXPECT_EQ(c.segmentReads, 41u);
}

// One level texture per colour, for telling which level was drawn.
SDL_Texture* solidTexture(SDL_Renderer* renderer, int side, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    SDL_Texture* t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, side, side);
    std::vector<std::uint8_t> px(static_cast<std::size_t>(side * side * 4));
    for (std::size_t i = 0; i < px.size(); i += 4) {
        px[i] = r;
        px[i + 1] = g;
        px[i + 2] = b;
        px[i + 3] = 255;
    }
    SDL_UpdateTexture(t, nullptr, px.data(), side * 4);
    return t;
}

TEST_F(SpriteCacheTest, LevelsOfAnHdSpriteByDrawnSize) {
    Sprite sprite;
    SDL_Texture* textures[4] = {
        solidTexture(target.renderer, 64, 255, 0, 0), solidTexture(target.renderer, 32, 0, 255, 0),
        solidTexture(target.renderer, 16, 0, 0, 255), solidTexture(target.renderer, 8, 255, 255, 0)};
    sprite.texture = textures[0];
    sprite.width = sprite.height = 64;
    sprite.source = {0, 0, 64, 64};
    for (int l = 1; l <= 3; ++l)
        sprite.levels.push_back({textures[l], {0, 0, 64.0f / float(1 << l), 64.0f / float(1 << l)}, 0, 0});
    struct Case {
        float drawnWidth;
        int level;
        std::array<std::uint8_t, 4> colour;
    };
    for (Case c : {Case{16, 2, {0, 0, 255, 255}}, Case{38.4f, 0, {255, 0, 0, 255}}, Case{64, 0, {255, 0, 0, 255}},
                   Case{32, 1, {0, 255, 0, 255}}, Case{4, 3, {255, 255, 0, 255}}}) {
        SCOPED_TRACE(c.drawnWidth);
        const SDL_FRect to{0, 0, c.drawnWidth, c.drawnWidth};
        EXPECT_EQ(spriteLevel(target.renderer, sprite, 64, &to), c.level);
        target.clear();
        drawSprite(target.renderer, &sprite, nullptr, &to);
        EXPECT_EQ(target.pixel(1, 1), c.colour);
    }
    for (SDL_Texture* t : textures)
        SDL_DestroyTexture(t);
}

TEST(HalfTexelInset, OnlyAtTheImagesEdges) {
    const SDL_FRect region{10, 20, 30, 40};
    struct Case {
        SDL_FRect source, expected;
    };
    for (Case c : {Case{{10, 20, 30, 40}, {10.5f, 20.5f, 29, 39}}, Case{{15, 25, 10, 10}, {15, 25, 10, 10}},
                   Case{{10, 30, 5, 30}, {10.5f, 30, 4.5f, 29.5f}}, Case{{10, 20, 1, 1}, {10, 20, 1, 1}}}) {
        const SDL_FRect got = insetHalfTexel(c.source, region);
        EXPECT_FLOAT_EQ(got.x, c.expected.x);
        EXPECT_FLOAT_EQ(got.y, c.expected.y);
        EXPECT_FLOAT_EQ(got.w, c.expected.w);
        EXPECT_FLOAT_EQ(got.h, c.expected.h);
    }
}

TEST(Recolouring, TintPixelsTable) {
    ColourSet colours;
    colours.set(1, 0, 160, 255);
    colours.set(6, 10, 20, 30);
    struct Case {
        std::uint8_t cls;
        std::array<std::uint8_t, 4> in, out;
    };
    for (Case c : {Case{0, {200, 100, 50, 9}, {200, 100, 50, 9}}, Case{2, {200, 200, 200, 255}, {0, 125, 199, 255}},
                   Case{9, {255, 255, 255, 77}, {9, 19, 29, 77}}, Case{7, {255, 255, 255, 1}, {9, 19, 29, 1}},
                   Case{1, {255, 128, 0, 255}, {254, 127, 0, 255}}}) {
        auto px = c.in;
        tintPixels(px.data(), &c.cls, 1, colours);
        EXPECT_EQ(px, c.out) << int(c.cls);
    }
    // Grey tint: white in white is 252 (253 grey, then scaled once more).
    std::array<std::uint8_t, 4> white{255, 255, 255, 40};
    greyTintPixels(white.data(), 1, 255, 255, 255);
    EXPECT_EQ(white, (std::array<std::uint8_t, 4>{252, 252, 252, 40}));
}

TEST_F(SpriteCacheTest, RecolouredOnTheCpu) {
    ColourSet colours;
    for (int slot = 0; slot < 7; ++slot)
        colours.set(slot, 0, 160, 255);
    Sprite* sprite = cache->recolouredById(kClassedId, colours);
    ASSERT_NE(sprite, nullptr);
    auto named = cache->namedSprites.begin();
    ASSERT_EQ(cache->namedSprites.size(), 1u);
    EXPECT_EQ(named->first.size(), 51u);
    std::string expectedKey = "t7";
    for (int i = 0; i < 7; ++i)
        expectedKey += ":00a0ff";
    EXPECT_EQ(named->first, expectedKey);
    // Class-0 pixels as they were; grey 200 in (0, 160, 255) is (0, 125, 199).
    const DrawnImage& image = images[kClassedId];
    std::vector<std::uint8_t> expected = image.rgba;
    for (std::size_t i = 0; i < image.materials.size(); ++i)
        if (image.materials[i]) {
            expected[i * 4] = 0;
            expected[i * 4 + 1] = 125;
            expected[i * 4 + 2] = 199;
        }
    EXPECT_EQ(drawn(sprite), expected);
    EXPECT_EQ(sprite->offsetX, -4);
    // The same set again: the same sprite; a set that differs in one byte: another.
    EXPECT_EQ(cache->recolouredById(kClassedId, colours), sprite);
    ColourSet other = colours;
    other.bytes[20] = 254;
    EXPECT_NE(cache->recolouredById(kClassedId, other), sprite);
    // Without colour classes: the plain sprite, and no key left behind.
    EXPECT_EQ(cache->recolouredById(kPlainWhiteId, colours), cache->get(kPlainWhiteId));
    EXPECT_EQ(cache->namedSprites.size(), 2u);
    EXPECT_EQ(cache->recolouredById(kBrokenId, colours), nullptr);
}

TEST_F(SpriteCacheTest, GreyTintedSprites) {
    Sprite* sprite = cache->tinted({kPlainWhiteId, 0, {}}, 0x00FFFFFFu);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(drawn(sprite)[0], 252);
    EXPECT_EQ(cache->tinted({kPlainWhiteId, 0, {}}, 0x00FFFFFFu), sprite);
    // (0, 160, 255), red in the low byte: grey 253 gives (0, 158, 252).
    Sprite* blue = cache->tinted({kPlainWhiteId, 0, {}}, 0xFFA000u);
    ASSERT_NE(blue, nullptr);
    EXPECT_NE(blue, sprite);
    const auto px = drawn(blue);
    EXPECT_EQ(px[0], 0);
    EXPECT_EQ(px[1], 158);
    EXPECT_EQ(px[2], 252);
    EXPECT_EQ(px[3], 255);
    EXPECT_TRUE(cache->tintedSprites.count({kPlainWhiteId, 0xA0FFu}));
    EXPECT_EQ(cache->tinted({kBrokenId, 0, {}}, 0), nullptr);
}

// The pending-edit look worked out here on its own.
std::vector<std::uint8_t> expectedGhost(const DrawnImage& image, int kind) {
    std::vector<std::uint8_t> out = image.rgba;
    if (kind == 0)
        return out;
    const double tint2[3] = {0.74, 0.76, 0.86}, tint1[3] = {0.80, 0.87, 1.00};
    for (int k = 0; k < image.width * image.height; ++k) {
        std::uint8_t* p = out.data() + k * 4;
        const double l = (0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]) / 255.0;
        for (int ch = 0; ch < 3; ++ch) {
            const double v = (kind == 2 ? tint2[ch] * l * 0.78 : tint1[ch] * l * 1.12);
            p[ch] = v < 0 ? 0 : v > 1 ? 255 : static_cast<std::uint8_t>(static_cast<int>(v * 255 + 0.5));
        }
        if (kind == 2 && ((k / image.width + k % image.width) & 4) == 0)
            p[3] = static_cast<std::uint8_t>(static_cast<int>(p[3] * 0.35 + 0.5));
    }
    return out;
}

TEST_F(SpriteCacheTest, PendingEditGhosts) {
    for (int kind : {0, 1, 2}) {
        SCOPED_TRACE(kind);
        Sprite* sprite = cache->ghost(kClassedId, static_cast<std::uint8_t>(kind));
        ASSERT_NE(sprite, nullptr);
        EXPECT_TRUE(cache->namedSprites.count("pending:7:" + std::to_string(kind)));
        EXPECT_EQ(drawn(sprite), expectedGhost(images[kClassedId], kind));
        EXPECT_EQ(cache->ghost(kClassedId, static_cast<std::uint8_t>(kind)), sprite);
    }
    // Kind 2 hatches: pixel (0, 0) at 35 %, pixel (4, 0) untouched.
    const auto hatched = expectedGhost(images[kClassedId], 2);
    EXPECT_EQ(hatched[3], 89);
    EXPECT_EQ(hatched[4 * 4 + 3], 255);
    EXPECT_EQ(cache->ghost(-3, 1), nullptr);
    EXPECT_TRUE(cache->namedSprites.count("pending:-3:1"));
}

TEST_F(SpriteCacheTest, CompositesAndHandles) {
    int calls = 0;
    const SpriteCache::PixelFunction red = [&calls] {
        ++calls;
        std::vector<std::uint8_t> px(4 * 3 * 4, 0);
        for (std::size_t i = 0; i < px.size(); i += 4) {
            px[i] = 255;
            px[i + 3] = 255;
        }
        return px;
    };
    SpriteCache::Handle handle;
    Sprite* sprite = cache->composite("floor:1", 4, 3, red, false, &handle);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(drawn(sprite)[0], 255);
    EXPECT_EQ(handle.generation, cache->generation);
    EXPECT_EQ(cache->composite("floor:1", 4, 3, red, false, &handle), sprite);
    // A new generation: the handle falls back to the key and is refreshed.
    cache->newGeneration();
    EXPECT_NE(handle.generation, cache->generation);
    EXPECT_EQ(cache->composite("floor:1", 4, 3, red, false, &handle), sprite);
    EXPECT_EQ(handle.generation, cache->generation);
    EXPECT_EQ(calls, 1);
    // A handle from another cache never matches this one.
    SpriteCache other(target.renderer, *imageBag);
    Sprite* there = other.composite("floor:1", 4, 3, red, false, &handle);
    ASSERT_NE(there, nullptr);
    EXPECT_NE(there, sprite);
    EXPECT_EQ(handle.generation, other.generation);
    EXPECT_EQ(calls, 2);
    // Without a decoder compositeAsync makes the pixels at once.
    bool pending = false;
    Sprite* async = cache->compositeAsync(
        "floor:2", 4, 3, [&red] { return red; }, false, &pending, nullptr);
    EXPECT_NE(async, nullptr);
    EXPECT_FALSE(pending);
    EXPECT_FALSE(cache->requestRaw(3));
    EXPECT_FALSE(cache->canUseMapPage());
}

TEST_F(SpriteCacheTest, CompositeThatFailsIsLoggedOnceAndDrawsNothing) {
    LogCapture log;
    struct Case {
        const char* key;
        SpriteCache::PixelFunction pixels;
        const char* line; // null: nothing logged
    };
    const std::vector<Case> cases = {
        {"throws", []() -> std::vector<std::uint8_t> { throw std::runtime_error("no edge 4"); }, "throws: no edge 4"},
        {"empty", SpriteCache::PixelFunction{}, "empty: "},
        {"short", [] { return std::vector<std::uint8_t>(4 * 4 * 4 - 1); }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const std::size_t before = log.lines.size();
        int runs = 0;
        const SpriteCache::PixelFunction counted = [&] {
            ++runs;
            return c.pixels();
        };
        EXPECT_EQ(cache->composite(c.key, 4, 4, c.pixels ? counted : c.pixels, false, nullptr), nullptr);
        EXPECT_EQ(cache->composite(c.key, 4, 4, c.pixels ? counted : c.pixels, false, nullptr), nullptr);
        EXPECT_LE(runs, 1);
        if (c.line) {
            ASSERT_EQ(log.lines.size(), before + 1);
            EXPECT_EQ(log.lines.back().rfind(c.line, 0), 0u) << log.lines.back();
        } else {
            EXPECT_EQ(log.lines.size(), before);
        }
        EXPECT_TRUE(cache->namedSprites.count(c.key));
    }
}

} // namespace
} // namespace qorsdl
