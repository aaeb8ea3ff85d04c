// The markers after the world: team names over team items, damage numbers.
#include "qorsdl/src/overlays/markers.h"

#include "qorsdl/src/draw/font.h"
#include "qorsdl/src/live/live_sprites.h"
#include "qorsdl/src/live/tests/live_fixture.h"
#include "qorsdl/src/live/world_queries.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qorsdl {
namespace {

// One frame: the sprites made and drawn by the map view.
void drawFrame(test::LiveFixture& f, const MapSight* sight, std::vector<HealthBar>& bars) {
    std::vector<SDL_FPoint> placeholders;
    const auto sprites = liveSprites(f.scene, placeholders, bars);
    f.view.draw(f.target.renderer, f.scene.camera, f.cache, sprites.data(), sprites.size(), nullptr, nullptr, sight);
}

TEST(DamageNumbers, Colours) {
    EXPECT_EQ(damageColour(5, true), 0xFF00FF00u); // a gain: green
    EXPECT_EQ(damageColour(5, false), 0xFF00FF00u);
    EXPECT_EQ(damageColour(-12, true), 0xFF0000FFu);  // the local player's loss: red
    EXPECT_EQ(damageColour(-12, false), 0xFF00FFFFu); // anyone else's: yellow
}

// A flag of the blue team's material, drawn once by the map view: its
// team's name goes over it in green, and only in games that show flag names.
TEST(TeamItemNames, TheRecordedFlagsShowTheirTeamsName) {
    test::LiveFixture f;
    qor::testdata::ThingDbBuilder b;
    qor::things::DrawData flag;
    flag.animations = {qor::testdata::animationOf("Loop", 1, 1, 0)};
    b.addType("Flag", {"CLASS = FLAG", "EXTENT = CIRCLE 6", "ZSIZE = 0 10"}).draw =
        qor::testdata::encodeDrawRecord("FlagDraw", flag);
    f.things.types.push_back(b.parsed().types.at(0));
    const auto flagType = static_cast<std::uint16_t>(f.things.types.size());
    f.modifiers = qor::things::ModifierDb(
        "MATERIAL\nMaterialTeamRed\nWORTH = 1;\nEND\n"
        "MaterialTeamBlue\nWORTH = 1;\nEND\nEND\n");
    auto font = Font::load(f.target.renderer, f.folder.path());
    ASSERT_TRUE(font);
    f.scene.font = font.get();
    f.scene.fontsOn = true;
    f.world.teams[3] = {3, "Blues", 2, 0, {}};
    auto& d = f.add(1, flagType, 500, 520);
    d.modifierKnown = true;
    d.modifier = 1u << 8; // the material: MaterialTeamBlue
    auto greens = [&] {
        SDL_FlushRenderer(f.target.renderer);
        int n = 0;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) {
                const auto* p =
                    static_cast<const std::uint8_t*>(f.target.surface->pixels) + y * f.target.surface->pitch + x * 4;
                n += p[0] < 60 && p[1] > 200 && p[2] < 60 ? 1 : 0;
            }
        return n;
    };
    auto frame = [&] {
        std::vector<HealthBar> bars;
        drawFrame(f, nullptr, bars);
        SDL_SetRenderDrawColor(f.target.renderer, 0, 0, 0, 255);
        SDL_RenderClear(f.target.renderer);
        drawTeamItemNames(f.scene.camera, f.scene, true);
        return greens();
    };
    EXPECT_EQ(frame(), 0); // flag names are not shown in this game
    f.world.gameFlags = game_flag::FlagNames;
    EXPECT_GT(frame(), 10);
    EXPECT_EQ(f.scene.flagIds, (std::vector<std::uint16_t>{1}));
    // A flag of no team's material, or of a colour no team has, shows nothing.
    d.modifier = 0; // MaterialTeamRed: no red team
    EXPECT_EQ(frame(), 0);
    f.scene.fontsOn = false; // without fonts nothing is recorded
    d.modifier = 1u << 8;
    EXPECT_EQ(frame(), 0);
    EXPECT_TRUE(f.scene.flagIds.empty());
}

// Health changes rise over their things for 31 frames: the local player's
// loss in red, a monster's in yellow, a gain in green, nothing once it is
// old or when the thing was not drawn.
TEST(DamageNumbers, RiseOverTheLocalPlayerInTheirColour) {
    test::LiveFixture f;
    auto font = Font::load(f.target.renderer, f.folder.path());
    ASSERT_TRUE(font);
    f.scene.font = font.get();
    f.scene.fontsOn = true;
    f.addPlayer(9, 500, 500);
    f.world.localId = 9;
    // Pixels near a pure colour (the small text is smoothed at its edges).
    auto count = [&](Rgb c) {
        SDL_FlushRenderer(f.target.renderer);
        int n = 0;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) {
                const auto* p =
                    static_cast<const std::uint8_t*>(f.target.surface->pixels) + y * f.target.surface->pitch + x * 4;
                bool near = true;
                for (int k = 0; k < 3; ++k)
                    near = near && std::abs(p[k] - c[static_cast<std::size_t>(k)]) < 110;
                n += near ? 1 : 0;
            }
        return n;
    };
    auto frame = [&](const MapSight* sight) {
        std::vector<HealthBar> bars;
        drawFrame(f, sight, bars);
        SDL_SetRenderDrawColor(f.target.renderer, 50, 50, 50, 255);
        SDL_RenderClear(f.target.renderer);
        drawDamageNumbers(f.scene.camera, f.scene);
    };
    f.world.healthDeltas = {{9, -12, 95}};
    frame(nullptr);
    EXPECT_GT(count({255, 0, 0}), 5);
    EXPECT_EQ(count({0, 255, 0}), 0);
    f.world.healthDeltas = {{9, 5, 95}};
    frame(nullptr);
    EXPECT_GT(count({0, 255, 0}), 5);
    f.world.healthDeltas = {{9, 5, 69}}; // 31 frames old
    frame(nullptr);
    EXPECT_EQ(count({0, 255, 0}), 0);
    // A monster's loss shows in yellow, not red.
    f.add(3, test::kImp, 480, 520);
    f.world.healthDeltas = {{3, -12, 95}};
    frame(nullptr);
    EXPECT_GT(count({255, 255, 0}), 5);
    EXPECT_EQ(count({255, 0, 0}), 0);
    f.world.drawables[9].x = 2000; // out of view, so not drawn: no number
    f.world.healthDeltas = {{9, -12, 95}};
    frame(nullptr);
    EXPECT_EQ(count({255, 0, 0}), 0);
}

} // namespace
} // namespace qorsdl
