// Thumbnail rendering: the fit of an image into the square, the choice of
// picture, the HD pack over the bag, recoloured looks and their fallbacks,
// and composing layers (with the canvas limit).

#include "qorsdl/src/editor/thumbnails/tests/thumbs_fixture.h"

#include "qor/tables/modifier_db.h"
#include "qorsdl/src/map_view/player_art.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qorsdl::editor {
namespace {

using testing::Box;
using testing::opaqueBox;
using testing::pixelAt;
using testing::ThumbsFixture;

std::vector<std::uint8_t> image(int w, int h, std::uint8_t alpha, std::array<std::uint8_t, 3> rgb = {10, 20, 30}) {
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w * h) * 4);
    for (std::size_t i = 0; i < px.size(); i += 4) {
        px[i] = rgb[0];
        px[i + 1] = rgb[1];
        px[i + 2] = rgb[2];
        px[i + 3] = alpha;
    }
    return px;
}

TEST(FitThumbnail, SizesAndPlacesTheVisibleBox) {
    const struct {
        int w, h;
        Box expected;
    } cases[] = {
        {1, 1, {31, 31, 2, 2}},      // enlarged by 2 at the most
        {40, 20, {12, 22, 40, 20}},  // f = 1.6 becomes 1
        {20, 10, {12, 22, 40, 20}},  // f = 3.2 becomes 2
        {300, 150, {0, 16, 64, 32}}, // reduced by 64 / 300
        {65, 65, {0, 0, 64, 64}},    // reduced just below 1
        {64, 64, {0, 0, 64, 64}},    // exactly 1
        {6, 24, {26, 8, 12, 48}},    // the torch: enlarged by 2
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        const auto px = image(c.w, c.h, 255);
        const Thumbnail t = fitThumbnail(c.w, c.h, px.data());
        ASSERT_EQ(t.size(), kThumbBytes);
        EXPECT_EQ(opaqueBox(t), c.expected);
        EXPECT_EQ(pixelAt(t, c.expected.left, c.expected.top), (std::vector<std::uint8_t>{10, 20, 30, 255}));
    }
}

TEST(FitThumbnail, FaintPixelsAloneGiveNoneButJoinTheBoxOfVisibleOnes) {
    auto faint = image(10, 10, 8);
    EXPECT_TRUE(fitThumbnail(10, 10, faint.data()).empty());
    EXPECT_TRUE(fitThumbnail(0, 5, faint.data()).empty());
    // One visible pixel at (2, 2): the box is that pixel; the faint ones
    // around it lie outside.
    faint[(2 * 10 + 2) * 4 + 3] = 9;
    EXPECT_EQ(opaqueBox(fitThumbnail(10, 10, faint.data())), (Box{31, 31, 2, 2}));
}

TEST(FitThumbnail, AReductionAveragesColourByAlphaAndAlphaOverEveryPixel) {
    // 128 x 128: columns alternate opaque red and transparent; each output
    // pixel takes 2 x 2 source pixels, two of them opaque.
    std::vector<std::uint8_t> px(128 * 128 * 4, 0);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; x += 2) {
            auto* p = px.data() + (y * 128 + x) * 4;
            p[0] = 200;
            p[3] = 255;
        }
    // The last column must be visible for the box to be 128 wide.
    for (int y = 0; y < 128; ++y)
        px[(y * 128 + 127) * 4 + 3] = 255;
    const Thumbnail t = fitThumbnail(128, 128, px.data());
    const auto p = pixelAt(t, 10, 10);
    EXPECT_EQ(p[0], 200);
    EXPECT_EQ(p[3], 127);
}

TEST(RenderThumbnail, ChoosesThePictureByArtAndIcon) {
    ThumbsFixture f;
    ThumbnailSources sources(f.game, {});
    sources.giveArt(f.things);
    const struct {
        std::uint64_t type;
        Box expected;
    } cases[] = {
        {testing::kPlain, {12, 22, 40, 20}},
        {testing::kIconOnly, {20, 20, 24, 24}},
        {testing::kDrawWins, {20, 20, 24, 24}}, // the art's image over the icon
        {testing::kNamed, {20, 20, 24, 24}},    // looked up by name
        {testing::kNothing, {}},
        {testing::kFixtureTypes, {}}, // beyond the database
        {1000000, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        const Thumbnail t = renderThumbnail(f.things, c.type, sources, nullptr, nullptr);
        if (c.expected == Box{})
            EXPECT_TRUE(t.empty());
        else
            EXPECT_EQ(opaqueBox(t), c.expected);
    }
}

TEST(RenderThumbnail, TheHdPackReplacesTheStockImageAndItsScalePlaysNoPart) {
    ThumbsFixture f;
    ThumbnailSources stock(f.game, {});
    stock.giveArt(f.things);
    ThumbnailSources hd(f.game, f.hdPack);
    hd.giveArt(f.things);
    ASSERT_TRUE(hd.hasPack());
    const Thumbnail fromBag = renderThumbnail(f.things, testing::kPlain, stock, nullptr, nullptr);
    const Thumbnail fromPack = renderThumbnail(f.things, testing::kPlain, hd, nullptr, nullptr);
    EXPECT_EQ(opaqueBox(fromBag), (Box{12, 22, 40, 20}));
    EXPECT_EQ(opaqueBox(fromPack), (Box{0, 16, 64, 32}));
    // The pack's colours are the stock ones turned (R, G, B) to (B, R, G).
    const auto s = pixelAt(fromBag, 30, 30), p = pixelAt(fromPack, 30, 30);
    EXPECT_EQ(p, (std::vector<std::uint8_t>{s[2], s[0], s[1], 255}));
    // Images the pack doesn't hold still come from the bag.
    EXPECT_EQ(opaqueBox(renderThumbnail(f.things, testing::kIconOnly, hd, nullptr, nullptr)), (Box{20, 20, 24, 24}));
}

TEST(RenderThumbnail, AnHdPackThatWontOpenLeavesTheStockImages) {
    ThumbsFixture f;
    const auto broken = f.folder.write("broken.qxp", std::string_view("not a pack"));
    ThumbnailSources sources(f.game, broken);
    EXPECT_FALSE(sources.hasPack());
    sources.giveArt(f.things);
    EXPECT_EQ(opaqueBox(renderThumbnail(f.things, testing::kPlain, sources, nullptr, nullptr)), (Box{12, 22, 40, 20}));
}

TEST(RenderThumbnail, NoImageBagIsAnError) {
    qor::testdata::TempFolder empty;
    EXPECT_ANY_THROW(ThumbnailSources(empty.path(), {}));
}

TEST(RenderThumbnail, ALookRecoloursClassedLayersAndFallsBackToTheBaseImage) {
    ThumbsFixture f;
    ThumbnailSources sources(f.game, {});
    sources.giveArt(f.things);
    const qor::things::ModifierDb modifiers;
    RecordLook look;
    look.kind = 2;
    look.colours[0] = {255, 0, 0};

    // The classed image's right half is class 2: the look's first colour.
    const Thumbnail dyed = renderThumbnail(f.things, testing::kDyed, sources, &look, &modifiers);
    ASSERT_EQ(opaqueBox(dyed), (Box{12, 22, 40, 20}));
    EXPECT_EQ(pixelAt(dyed, 50, 25), (std::vector<std::uint8_t>{200 * 255 >> 8, 0, 0, 255}));
    const Thumbnail undyed = renderThumbnail(f.things, testing::kDyed, sources, nullptr, &modifiers);
    EXPECT_EQ(pixelAt(undyed, 50, 25), (std::vector<std::uint8_t>{200, 200, 200, 255}));
    // The left half (class 0) keeps its colour either way.
    EXPECT_EQ(pixelAt(dyed, 14, 25), pixelAt(undyed, 14, 25));

    // Without classes the look changes nothing.
    EXPECT_EQ(renderThumbnail(f.things, testing::kDyedPlain, sources, &look, &modifiers),
              renderThumbnail(f.things, testing::kDyedPlain, sources, nullptr, &modifiers));

    // The look's only layer fails: the base image (its icon) is drawn.
    EXPECT_EQ(opaqueBox(renderThumbnail(f.things, testing::kFallback, sources, &look, &modifiers)),
              (Box{12, 22, 40, 20}));
    // Without a modifier table no look is drawn.
    EXPECT_EQ(renderThumbnail(f.things, testing::kDyed, sources, &look, nullptr), undyed);
}

TEST(ComposeLayers, LaysLayersOverEachOtherInTheirBox) {
    ThumbLayer below{4, 2, image(4, 2, 255, {100, 0, 0}), 0, 0, 1};
    ThumbLayer above{2, 2, image(2, 2, 128, {0, 0, 200}), 2, 1, 1};
    ThumbCanvas canvas;
    ASSERT_TRUE(composeLayers({below, above}, canvas));
    EXPECT_EQ(canvas.width, 4);
    EXPECT_EQ(canvas.height, 3);
    auto at = [&](int x, int y) {
        const auto* p = canvas.pixels.data() + (y * canvas.width + x) * 4;
        return std::vector<std::uint8_t>{p[0], p[1], p[2], p[3]};
    };
    EXPECT_EQ(at(0, 0), (std::vector<std::uint8_t>{100, 0, 0, 255}));
    // Half over opaque: out alpha stays 1, colours mix by the upper alpha.
    const double u = 128 / 255.0;
    EXPECT_EQ(at(2, 1), (std::vector<std::uint8_t>{static_cast<std::uint8_t>(100 * (1 - u)), 0,
                                                   static_cast<std::uint8_t>(200 * u), 255}));
    // Over nothing: the upper layer as it is.
    EXPECT_EQ(at(3, 2), (std::vector<std::uint8_t>{0, 0, 200, 128}));
    EXPECT_EQ(at(0, 2), (std::vector<std::uint8_t>{0, 0, 0, 0}));

    // An HD layer at scale 2 sets the canvas's scale: the same box, twice
    // the pixels.
    ThumbLayer hd{4, 4, image(4, 4, 255), 2, 1, 2};
    ASSERT_TRUE(composeLayers({below, hd}, canvas));
    EXPECT_EQ(canvas.width, 8);
    EXPECT_EQ(canvas.height, 6);
}

TEST(ComposeLayers, AFarOrUnboundedBoxIsNotComposedAndTheFirstLayerIsFitted) {
    const ThumbLayer first{10, 10, image(10, 10, 255, {1, 2, 3}), 0, 0, 1};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* what;
        ThumbLayer second;
    } cases[] = {
        {"far apart", {10, 10, image(10, 10, 255), 100000, 0, 1}},
        {"tiny scale", {10, 10, image(10, 10, 255), 0, 0, 0.001f}},
        {"not finite", {10, 10, image(10, 10, 255), nan, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ThumbCanvas canvas;
        EXPECT_FALSE(composeLayers({first, c.second}, canvas));
        EXPECT_TRUE(canvas.pixels.empty());
        EXPECT_EQ(fitLayers({first, c.second}), fitThumbnail(10, 10, first.pixels.data()));
    }
    // 4,096 a side is still composed.
    ThumbCanvas canvas;
    EXPECT_TRUE(composeLayers({first, {10, 10, image(10, 10, 255), 4086, 0, 1}}, canvas));
    EXPECT_EQ(canvas.width, 4096);
    EXPECT_TRUE(fitLayers({}).empty());
}

} // namespace
} // namespace qorsdl::editor
