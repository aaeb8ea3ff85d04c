// The effects demonstration's step: the objects it places and the messages
// it queues, frame by frame and group by group.
#include "qorsdl/src/app/app.h"

#include "testdata/effect_types.h"
#include "testdata/image_bag_builder.h"
#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <variant>

namespace qorsdl {
namespace {

struct Demo {
    qor::testdata::TempFolder folder{"qor-fx-demo"};
    SDL_Surface* surface = SDL_CreateSurface(64, 64, SDL_PIXELFORMAT_ABGR8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    App app;
    std::vector<MapView::SceneSprite> sprites;

    explicit Demo(std::string group, bool withBear = true) {
        app.process.things = qor::testdata::effectThingDb();
        if (!withBear)
            app.process.things.types.back().name = "NotABear";
        app.process.things.buildIndex();
        std::vector<qor::testdata::DrawnImage> images;
        for (int i = 0; i < 4; ++i)
            images.push_back(qor::testdata::drawSolidImage(8, 8, 0x7FFF, -4, -4));
        const auto files = qor::testdata::imageBagOf(images);
        app.process.imageBag = std::make_unique<qor::video::ImageBag>(folder.write("video.bag", files.bag),
                                                                      folder.write("video.idx", files.index));
        app.process.sprites = std::make_unique<SpriteCache>(renderer, *app.process.imageBag);
        app.process.thingArt = std::make_unique<ThingArt>(app.process.things);
        app.process.effects = std::make_unique<Effects>(app.process.things, *app.process.thingArt);
        app.process.camera = {1000.4f, 2000.6f};
        app.process.options.fxDemo = true;
        app.process.options.fxDemoOnly = std::move(group);
    }
    ~Demo() {
        app.process.effects.reset();
        app.process.sprites.reset();
        SDL_DestroyRenderer(renderer);
        SDL_DestroySurface(surface);
    }
    // Messages queued by one step, by code.
    std::map<int, int> step(std::uint32_t frame) {
        const std::size_t before = app.process.effects->queue().size();
        sprites.clear();
        app.process.fxDemo(frame, sprites);
        std::map<int, int> codes;
        const auto& q = app.process.effects->queue();
        for (std::size_t i = before; i < q.size(); ++i) {
            ++codes[std::visit([](const auto& k) { return static_cast<int>(k.kCode); }, q[i].fx)];
            EXPECT_EQ(q[i].frame, frame);
        }
        return codes;
    }
};

TEST(FxDemo, EveryGroupOnceAtStartThenBeamsEachFrameAndBurstsEverySixtyFrames) {
    Demo d("");
    const auto first = d.step(100);
    EXPECT_EQ(first.at(0x9E), 4) << "the duration spells, on the first tick only";
    EXPECT_EQ(first.at(0x8C), 1);
    EXPECT_EQ(first.at(0x95), 1);
    EXPECT_EQ(first.at(0x81), 1);
    EXPECT_EQ(first.at(0x93), 1);
    EXPECT_EQ(first.at(0xA1), 2);
    EXPECT_EQ(first.at(0x7E), 1) << "the bear is summoned";
    EXPECT_EQ(first.at(0x7C), 6);
    EXPECT_EQ(first.count(0xA3), 0u) << "no mana bomb cancel on the first tick";
    ASSERT_EQ(d.app.process.anchors.size(), 6u);
    EXPECT_EQ(d.app.process.anchors.at(0x7FF0).x, 1000 - 250);
    EXPECT_EQ(d.app.process.anchors.at(0x7FF5).y, 2001 + 280);
    EXPECT_EQ(d.app.process.anchors.at(0x7FF2).facing, 7);
    EXPECT_EQ(d.sprites.size(), 6u);

    EXPECT_EQ(d.step(100), (std::map<int, int>{})) << "the same frame again sends nothing";
    EXPECT_EQ(d.step(101), (std::map<int, int>{{0x8C, 1}, {0x95, 1}}));
    const auto tick = d.step(160);
    EXPECT_EQ(tick.count(0x9E), 0u);
    EXPECT_EQ(tick.at(0xA3), 1);
    EXPECT_EQ(tick.at(0x98), 1);
}

// A burst adds the image's own offset to its anchor's corner, so the demo's
// anchors stand where their sprites stand (the images here are offset by -4),
// as a live object's do; else every burst lands shifted by the offset twice.
TEST(FxDemo, AnchorsStandWhereTheirSpritesStand) {
    Demo d("particles");
    d.step(100);
    ASSERT_EQ(d.app.process.anchors.size(), 6u);
    for (const auto& [id, a] : d.app.process.anchors) {
        const auto s = std::find_if(d.sprites.begin(), d.sprites.end(),
                                    [&](const MapView::SceneSprite& s) { return s.worldX == a.x && s.worldY == a.y; });
        ASSERT_NE(s, d.sprites.end()) << id;
        EXPECT_EQ(a.left, s->x) << id;
        EXPECT_EQ(a.top, s->y) << id;
    }
}

TEST(FxDemo, OneGroupAlone) {
    Demo chain("chain");
    EXPECT_EQ(chain.step(10), (std::map<int, int>{{0x8E, 16}}));
    EXPECT_EQ(chain.step(11), (std::map<int, int>{{0x8E, 16}}));
    EXPECT_TRUE(chain.app.process.anchors.empty());

    Demo bursts("bursts");
    const auto b = bursts.step(10);
    EXPECT_EQ(b.count(0x8C), 0u);
    EXPECT_EQ(b.at(0x94), 1);
    EXPECT_EQ(b.at(0xA2), 1);
    EXPECT_TRUE(bursts.sprites.empty());

    Demo rain("rain");
    rain.step(10);
    EXPECT_TRUE(rain.sprites.empty()) << "the demo draws none of the rain group itself";

    Demo nothing("no such group");
    EXPECT_EQ(nothing.step(10), (std::map<int, int>{}));
}

TEST(FxDemo, WithoutABearNoRowNoShieldsNoSummon) {
    Demo d("", false);
    const auto first = d.step(10);
    EXPECT_EQ(first.count(0x7E), 0u);
    EXPECT_TRUE(d.app.process.anchors.empty());
    Demo shields("shields", false);
    shields.step(10);
    EXPECT_TRUE(shields.app.process.anchors.empty());
    Demo withBears("shields");
    withBears.step(10);
    EXPECT_EQ(withBears.app.process.anchors.size(), 8u);
    EXPECT_EQ(withBears.app.process.anchors.at(0x7FE7).enchantments, (1u << 27) | (1u << 26));
}

} // namespace
} // namespace qorsdl
