#include "qorsdl/src/editor/paint/tests/paint_fixture.h"

#include "qorsdl/src/editor/paint/thumbnails.h"
#include "qorsdl/src/imgui_host/texture_mirror.h"

#include <gtest/gtest.h>

#include <map>

namespace qorsdl::editor {
namespace {

qor::video::DecodedImage solid(int w, int h, std::uint8_t r) {
    qor::video::DecodedImage image;
    image.width = w;
    image.height = h;
    image.pixels.assign(static_cast<std::size_t>(w * h * 4), 0);
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
        image.pixels[i] = r;
        image.pixels[i + 3] = 255;
    }
    return image;
}

class ThumbnailTest : public testing::PaintTest {
protected:
    void SetUp() override {
        PaintTest::SetUp();
        paint().images = [this](const qor::things::ImageRef& ref) -> const qor::video::DecodedImage* {
            ++decodes;
            const auto it = bag.find(ref.index);
            return it == bag.end() ? nullptr : &it->second;
        };
        // Stone's facing 0 pictures are images 0 to 3; image 2 does not decode.
        for (int v = 0; v < 4; ++v)
            things.walls[0].directions[0][static_cast<std::size_t>(v)][0].image.index = v;
        bag[0] = solid(4, 2, 10);
        bag[1] = solid(3, 3, 20);
        bag[3] = solid(2, 2, 30);
        bag[3].pixels.pop_back(); // its bytes do not fit its size
    }
    std::map<int, qor::video::DecodedImage> bag;
    int decodes = 0;
};

TEST_F(ThumbnailTest, KeysOutOfRangeCacheNothingAndAFailureIsCachedOnce) {
    EXPECT_EQ(paint().wallThumb(0, 15, 0), nullptr);
    EXPECT_EQ(paint().wallThumb(0, -1, 0), nullptr);
    EXPECT_EQ(paint().wallThumb(2, 0, 0), nullptr);
    EXPECT_EQ(paint().wallThumb(-1, 0, 0), nullptr);
    EXPECT_EQ(paint().thumbnails().size(), 0u);
    EXPECT_EQ(decodes, 0);

    // A variant past the list: cached as null under its key, decoded never.
    EXPECT_EQ(paint().wallThumb(0, 0, 9), nullptr);
    EXPECT_TRUE(paint().thumbnails().contains("w.0.0.9"));
    // A picture that does not decode, or whose bytes do not fit: asked once.
    for (const int variant : {2, 3}) {
        EXPECT_EQ(paint().wallThumb(0, 0, variant), nullptr);
        EXPECT_EQ(paint().wallThumb(0, 0, variant), nullptr);
    }
    EXPECT_EQ(decodes, 2);
    EXPECT_EQ(paint().thumbnails().size(), 3u);
}

TEST_F(ThumbnailTest, ADecodedPictureBecomesAKeptTextureUntilReleased) {
    SDL_Surface* surface = SDL_CreateSurface(64, 64, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(surface, nullptr);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    ASSERT_NE(renderer, nullptr);
    {
        ThumbnailCache cache(renderer);
        int calls = 0;
        const ThumbDecode decode = [&] {
            ++calls;
            return decodeWallThumb(things, paint().images, 0, 0, 0);
        };
        SDL_Texture* t = cache.texture("w.0.0.0", decode);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(cache.texture("w.0.0.0", decode), t);
        EXPECT_EQ(calls, 1);
        float w = 0, h = 0;
        SDL_GetTextureSize(t, &w, &h);
        EXPECT_EQ(w, 4);
        EXPECT_EQ(h, 2);
        EXPECT_NE(keptTextures().entry(t), nullptr);
        EXPECT_THROW(cache.texture("w.9", {}), std::invalid_argument);
        cache.release();
        EXPECT_EQ(keptTextures().entry(t), nullptr);
        EXPECT_EQ(cache.size(), 0u);
    }
    SDL_DestroyRenderer(renderer);
    SDL_DestroySurface(surface);
}

TEST(EdgeThumb, TheMaskTakesTheEdgeOrTheBlendedFloorOverTheUnderlyingOne) {
    qor::video::DecodedImage edge = solid(46, 46, 200);
    edge.edgeMask.assign(2116, 0);
    edge.edgeMask[0] = 1;
    edge.edgeMask[1] = 2;
    const qor::video::DecodedImage blended = solid(46, 46, 50);
    const qor::video::DecodedImage under = solid(46, 46, 90);

    const auto over = composeEdgeThumb(edge, &blended, &under);
    ASSERT_TRUE(over);
    EXPECT_EQ(over->width, 46);
    EXPECT_EQ(over->rgba[0], 200);
    EXPECT_EQ(over->rgba[4], 50);
    EXPECT_EQ(over->rgba[8], 90);

    // Over floor -1: transparent where the mask is neither 1 nor 2; a
    // blended floor of the wrong size lets nothing through.
    const qor::video::DecodedImage small = solid(23, 23, 50);
    const auto bare = composeEdgeThumb(edge, &small, nullptr);
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->rgba[0], 200);
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(bare->rgba[static_cast<std::size_t>(4 + c)], 0);
        EXPECT_EQ(bare->rgba[static_cast<std::size_t>(8 + c)], 0);
    }
    edge.edgeMask.pop_back();
    EXPECT_FALSE(composeEdgeThumb(edge, &blended, &under));
}

TEST(PickerFilter, MatchesWithoutLetterCaseAndAnEmptyFilterMatchesAll) {
    struct Case {
        const char* text;
        const char* filter;
        bool want;
    };
    for (const Case c : {Case{"StoneWall", "STONE", true}, Case{"StoneWall", "neWa", true}, Case{"StoneWall", "", true},
                         Case{"", "", true}, Case{"Brick", "bricks", false}, Case{"Brick", "WALL", false}}) {
        SCOPED_TRACE(std::string(c.text) + "/" + c.filter);
        EXPECT_EQ(containsNoCase(c.text, c.filter), c.want);
    }
}

TEST(ThumbKeys, JoinTheirNumbersWithPoints) {
    EXPECT_EQ(floorThumbKey(3, 0), "f.3.0");
    EXPECT_EQ(wallThumbKey(1, 12, 2), "w.1.12.2");
    EXPECT_EQ(edgeThumbKey(2, 5, 7, -1), "e.2.5.7.-1");
}

} // namespace
} // namespace qorsdl::editor
