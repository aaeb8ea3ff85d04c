// What the world's pictures look like on the "gpu" renderer with the
// program's shaders (Xvfb, lavapipe): a recoloured thing in the 3D view
// through its depth pass, and a wall of a pending edit in the 2D view
// through the tint shader.
#include "qorsdl/src/gpu/gpu_shaders.h"
#include "qorsdl/src/gpu/tests/xvfb/gpu_window.h"
#include "qorsdl/src/view3d/tests/view3d_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>

namespace qorsdl {
namespace {

constexpr int kW = 320, kH = 200;
// Added to the 3D view's fixture bag: 16 x 20, four bands of four columns
// in red, green, blue and yellow, its bottom row in colour class 1.
constexpr int kBandsImage = test::kKeyWallB + 1;

// The 3D view's fixture world and its pictures on the GPU renderer, with the
// shaders the program gives its sprite cache.
struct GpuWorld {
    testing::GpuWindow window{kW, kH};
    qor::things::ThingDb things = test::viewThings();
    qor::things::ModifierDb modifiers;
    ThingArt art{things};
    qor::testdata::TempFolder folder;
    std::unique_ptr<qor::video::ImageBag> bag;
    std::unique_ptr<GpuShaders> shaders;
    std::unique_ptr<SpriteCache> cache;
    std::unique_ptr<MapView> map;
    Camera camera{1000, 1000, 1, kW, kH};

    GpuWorld() {
        auto images = test::viewImages();
        images.push_back(qor::testdata::drawPaintedSprite(
            16, 20,
            [](int x, int y) {
                using P = qor::testdata::SpritePixel;
                if (y == 19)
                    return P{P::material, 0, 200, 1};
                static constexpr std::uint16_t bands[4] = {0x7C00, 0x03E0, 0x001F, 0x7FE0};
                return P{P::colour, bands[x / 4], 0, 1};
            },
            -8, -20));
        auto files = qor::testdata::imageBagOf(images);
        bag = std::make_unique<qor::video::ImageBag>(folder.write("video.bag", files.bag),
                                                     folder.write("video.idx", files.index));
        shaders = GpuShaders::create(window.renderer);
        cache = std::make_unique<SpriteCache>(window.renderer, *bag);
        if (shaders) {
            cache->materialState = shaders->material;
            cache->materialShader = shaders->materialSplit;
            cache->tintState = shaders->pending;
        }
        qor::testdata::MapBuilder b;
        b.writeEmptySections = true;
        map = std::make_unique<MapView>(b.build(), things, art, modifiers, 0);
    }
    ~GpuWorld() {
        map.reset();
        cache.reset();
        shaders.reset();
    }
    std::vector<std::uint8_t> picture() { return window.read({0, 0, kW, kH}); }
};

std::array<int, 3> at(const std::vector<std::uint8_t>& px, float x, float y) {
    const auto i = (static_cast<std::size_t>(y) * kW + static_cast<std::size_t>(x)) * 4;
    return {px[i], px[i + 1], px[i + 2]};
}

// A recoloured thing keeps its colour classes beside its picture on the
// texture: the 3D view shows the picture across the whole billboard, and
// none of the classes beside it.
TEST(RecolouredDrawGpu, ARecolouredThingFillsItsBillboardInTheDepthPass) {
    GpuWorld g;
    ASSERT_NE(g.shaders, nullptr);
    ColourSet colours;
    colours.set(0, 255, 255, 255);
    Sprite* sprite = g.cache->recolouredById(kBandsImage, colours);
    ASSERT_NE(sprite, nullptr);
    ASSERT_TRUE(sprite->colours);
    ASSERT_EQ(sprite->planeTexture, nullptr);
    ASSERT_EQ(sprite->source.w, 2 * sprite->width); // its classes beside it

    // The thing 60 north of the eye, as the scene hands it to the view.
    MapView::SceneSprite s;
    s.image = sprite;
    s.x = 1000;
    s.y = 940;
    s.worldX = 1000;
    s.worldY = 940;
    s.key = 940;
    View3D view;
    View3D::Frame frame;
    frame.renderer = g.window.renderer;
    frame.mapView = g.map.get();
    frame.sprites = g.cache.get();
    frame.camera = &g.camera;
    frame.thingArt = &g.art;
    frame.sceneSprites = &s;
    frame.sceneCount = 1;
    SDL_SetRenderDrawColor(g.window.renderer, 0, 0, 0, 255);
    SDL_RenderClear(g.window.renderer);
    view.draw(frame);
    ASSERT_NE(view.depthPass, nullptr);
    ASSERT_EQ(view.screenSprites.size(), 1u);
    const auto& drawn = view.screenSprites[0];
    ASSERT_GT(drawn.w, 40);
    const auto px = g.picture();
    // The middle of each band, halfway up the picture's coloured rows.
    const float y = drawn.y + drawn.h * 0.45f;
    const std::array<std::array<int, 3>, 4> want = {{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}}};
    for (int band = 0; band < 4; ++band) {
        SCOPED_TRACE(band);
        const auto got = at(px, drawn.x + drawn.w * (0.125f + 0.25f * static_cast<float>(band)), y);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(got[static_cast<std::size_t>(c)],
                        want[static_cast<std::size_t>(band)][static_cast<std::size_t>(c)], 12)
                << "channel " << c;
    }
    view.releaseTextures();
}

// A wall a pending edit changes is drawn through the tint shader, greyed,
// where no ghost image stands in for it; untinted it keeps its red.
TEST(RecolouredDrawGpu, APendingWallIsGreyedByTheTintShader) {
    GpuWorld g;
    ASSERT_NE(g.shaders, nullptr);
    ASSERT_NE(g.cache->tintState, nullptr);
    Sprite* wall = g.cache->get(test::kRedWall);
    ASSERT_NE(wall, nullptr);
    const auto drawn = [&g, wall](std::uint8_t tint) {
        SDL_SetRenderDrawColor(g.window.renderer, 0, 0, 0, 255);
        SDL_RenderClear(g.window.renderer);
        const float nan = std::numeric_limits<float>::quiet_NaN();
        g.map->drawLitSprite(g.window.renderer, *g.cache, g.camera, wall, 0xFFFFFF, 1000, 1000, -1e9f, 1e9f, 1e9f, 1,
                             nan, nan, 255, 0, tint, -1);
        return g.picture();
    };
    // The middle of the wall's picture on the screen.
    const float x = 1000 + wall->offsetX + wall->width / 2 - g.camera.left();
    const float y = 1000 + wall->offsetY + wall->height / 2 - g.camera.top();
    ASSERT_TRUE(x > 0 && x < kW && y > 0 && y < kH);
    const auto plain = at(drawn(0), x, y);
    EXPECT_GT(plain[0], 200);
    EXPECT_LT(plain[2], 40);
    const auto tinted = at(drawn(1), x, y);
    EXPECT_GT(tinted[0] + tinted[1] + tinted[2], 30) << "the tinted wall was not drawn";
    EXPECT_GT(tinted[2], tinted[0]) << tinted[0] << " " << tinted[1] << " " << tinted[2];
    EXPECT_GT(tinted[1], tinted[0]);
}

} // namespace
} // namespace qorsdl
