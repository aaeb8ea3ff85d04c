// Enchantment marks on drawn creatures: which pass each belongs to, where the
// shields go by facing, and sparkles that hold for a game frame.
#include "qorsdl/src/fx/tests/fx_fixture.h"

#include "qorsdl/src/draw/sprite_cache.h"

#include <gtest/gtest.h>

#include <limits>

namespace qorsdl {
namespace {

using fxtest::FxWorld;

constexpr std::uint32_t bit(int n) {
    return std::uint32_t{1} << n;
}

struct Marks {
    fxtest::Canvas canvas{64, 64};
    fxtest::Sprites sprites{canvas.renderer};
    FxWorld w;

    std::vector<MapView::SceneSprite> pass(const Anchor& a, std::uint32_t id, int layer) {
        std::vector<MapView::SceneSprite> out;
        w.fx.enchantSprites(a, id, layer, sprites.cache(), out);
        return out;
    }
};

Anchor enchanted(std::uint32_t enchantments, std::uint8_t facing = 7) {
    Anchor a;
    a.x = 500;
    a.y = 600;
    a.enchantments = enchantments;
    a.facing = facing;
    a.visibleWhenInvisible = 1;
    return a;
}

TEST(EnchantSprites, WhichPassEachMarkBelongsTo) {
    struct Case {
        const char* what;
        std::uint32_t enchantments;
        std::uint8_t facing;
        std::size_t behind, front;
    } cases[] = {
        {"anchored glow and one fire orb each side", bit(14) | bit(17), 7, 2, 1},
        {"all three rings", bit(17) | bit(18) | bit(20), 7, 3, 3},
        {"vampirism: ten sparkles in front", bit(13), 7, 0, 10},
        {"birdies in front", bit(3), 7, 0, 1},
        {"a charmed head's birdies", bit(28), 7, 0, 1},
        {"reflective shield facing north: behind", bit(27), 1, 1, 0},
        {"reflective shield facing east: in front", bit(27), 5, 0, 1},
        {"reflective shield facing nowhere", bit(27), 4, 0, 0},
        {"reflective shield facing west: no art", bit(27), 3, 0, 0},
        {"the spherical shield's stock loop", bit(26), 7, 0, 1},
        {"bits that draw nothing here", bit(0) | bit(1) | bit(31), 7, 0, 0},
    };
    for (const auto& c : cases) {
        Marks m;
        const Anchor a = enchanted(c.enchantments, c.facing);
        EXPECT_EQ(m.pass(a, 9, 0).size(), c.behind) << c.what;
        EXPECT_EQ(m.pass(a, 9, 1).size(), c.front) << c.what;
        for (const auto& s : m.pass(a, 9, 1)) {
            EXPECT_EQ(s.key, 600) << c.what;
            EXPECT_EQ(s.worldX, 500) << c.what;
        }
    }
}

TEST(EnchantSprites, UnseenCreaturesAndNoNumbersGetNoMarks) {
    Marks m;
    Anchor a = enchanted(bit(13) | bit(17));
    a.visibleWhenInvisible = 0;
    EXPECT_TRUE(m.pass(a, 9, 1).empty());
    a = enchanted(bit(13) | bit(17));
    a.z = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(m.pass(a, 9, 1).empty());
}

TEST(EnchantSprites, ReflectiveShieldIsAPlainSpriteOffsetByFacing) {
    Marks m;
    const auto north = m.pass(enchanted(bit(27), 1), 9, 0);
    ASSERT_EQ(north.size(), 1u);
    ASSERT_NE(north[0].image, nullptr);
    EXPECT_FALSE(north[0].draw);
    const auto east = m.pass(enchanted(bit(27), 5), 9, 1);
    ASSERT_EQ(east.size(), 1u);
    EXPECT_EQ(east[0].x - north[0].x, 18);
    EXPECT_EQ(east[0].y - north[0].y, 18);
}

TEST(EnchantSprites, TheSphericalShieldIsAShaderBubbleOnlyWithTheHdSpellLooks) {
    Marks m;
    m.w.fx.advance(nullptr, nullptr, 120);    // four seconds of game time
    const Camera camera{436, 510, 1, 64, 64}; // about the stock loop's corner
    const auto drawShield = [&] {
        m.canvas.clear();
        const auto marks = m.pass(enchanted(bit(26)), 9, 1);
        EXPECT_EQ(marks.size(), 1u);
        for (const auto& s : marks)
            s.draw(m.canvas.renderer, camera);
    };
    {
        fxtest::GpuRecorder smooth(m.canvas.renderer); // "Smooth FX" alone: still the stock loop
        drawShield();
        EXPECT_TRUE(fxtest::GpuRecorder::binds.empty());
        EXPECT_GT(m.canvas.litCount(), 0);
    }
    {
        fxtest::SpellGpuRecorder spell(m.canvas.renderer);
        drawShield();
        EXPECT_EQ(fxtest::GpuRecorder::binds, (std::vector<GpuRenderState*>{fxtest::GpuRecorder::state(6), nullptr}));
        EXPECT_EQ(fxtest::GpuRecorder::uniforms, (std::vector<float>{4, 0, 0, 0}));
    }
    // Gone again: the stock loop, drawn through no state.
    fxtest::GpuRecorder::binds.clear();
    drawShield();
    EXPECT_TRUE(fxtest::GpuRecorder::binds.empty());
    EXPECT_GT(m.canvas.litCount(), 0);
}

TEST(EnchantSprites, SparklesHoldForAGameFrameAndDifferBetweenObjects) {
    Marks m;
    auto drawn = [&](std::uint32_t id, double t) {
        m.w.fx.advance(nullptr, nullptr, t);
        m.canvas.clear();
        m.w.fx.beginFrame(nullptr, false, true);
        for (auto& s : m.pass(enchanted(bit(13)), id, 1))
            s.draw(m.canvas.renderer, Camera{500, 590, 1, 64, 64});
        return m.canvas.picture(0, 0, 64, 64);
    };
    const auto first = drawn(9, 10.2);
    EXPECT_EQ(drawn(9, 10.7), first);
    EXPECT_NE(drawn(9, 11.2), first);
    EXPECT_NE(drawn(10, 10.2), first);
}

TEST(EnchantSprites, SparklesOfACreatureWithoutArtStayOnItsColumn) {
    Marks m;
    int lit = 0;
    for (auto& s : m.pass(enchanted(bit(13)), 4, 1)) {
        m.canvas.clear();
        m.w.fx.beginFrame(nullptr, false, true);
        s.draw(m.canvas.renderer, Camera{500, 590, 1, 64, 64});
        // The point is (500, 600 - dy) with dy in [0, 10]: screen x 32, rows 32 to 42.
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                if (m.canvas.lit(x, y)) {
                    ++lit;
                    EXPECT_GE(x, 32);
                    EXPECT_LE(x, 33);
                    EXPECT_GE(y, 32);
                    EXPECT_LE(y, 43);
                }
    }
    EXPECT_GT(lit, 0);
}

} // namespace
} // namespace qorsdl
