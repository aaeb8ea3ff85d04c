// The overlays over live objects: creature bars, labels, teammate bars and
// the recorders, which note an object only when the map view draws it.
#include "qorsdl/src/live/overlays.h"

#include "qorsdl/src/draw/font.h"
#include "qorsdl/src/ingame/quick_bar.h"
#include "qorsdl/src/live/live_sprites.h"
#include "qorsdl/src/live/tests/live_fixture.h"
#include "qorsdl/src/live/world_queries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace qorsdl {
namespace {

using test::LiveFixture;

using test::HidingSight;

// One frame: the sprites made and drawn by the map view.
void drawFrame(LiveFixture& f, const MapSight* sight, std::vector<HealthBar>& bars) {
    std::vector<SDL_FPoint> placeholders;
    const auto sprites = liveSprites(f.scene, placeholders, bars);
    f.view.draw(f.target.renderer, f.scene.camera, f.cache, sprites.data(), sprites.size(), nullptr, nullptr, sight);
}

TEST(CreatureBars, LengthFillAndPlace) {
    LiveFixture f;
    const TypeArt* imp = f.art.byType(test::kImp);
    ASSERT_NE(imp, nullptr);
    EXPECT_FALSE(creatureBar(f.world, *imp, 1)); // not monitored
    f.world.monitored[1] = {3, 7, 0};
    const auto bar = creatureBar(f.world, *imp, 1);
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->length, 30); // 20 tall: the shortest bar
    EXPECT_EQ(bar->fill, 12);   // 3 x 30 / 7
    EXPECT_EQ(bar->xOffset, 20);
    EXPECT_EQ(bar->yOffset, -15 - 10);
    f.world.monitored[2] = {3, 0, 0};
    EXPECT_FALSE(creatureBar(f.world, *imp, 2));
    // Heights from content packs: huge ones give a bounded bar; beyond the
    // integers (and NaN) they convert to the most negative one, the shortest bar.
    TypeArt tall = *imp;
    tall.zTop = 1e6f;
    tall.extentRadius = std::numeric_limits<float>::infinity();
    const auto capped = creatureBar(f.world, tall, 1);
    ASSERT_TRUE(capped);
    EXPECT_EQ(capped->length, kMaxBarLength);
    EXPECT_LE(capped->xOffset, kMaxBarLength);
    for (float top : {3e38f, std::numeric_limits<float>::quiet_NaN()}) {
        tall.zTop = top;
        EXPECT_EQ(creatureBar(f.world, tall, 1)->length, 30) << top;
    }
}

TEST(CreatureBars, PaintedBlackThenRedOrGreen) {
    LiveFixture f;
    f.scene.camera = {0, 0, 1, 320, 240};
    const CreatureBar bar{30, 12, 20, -25, false};
    SDL_SetRenderDrawColor(f.target.renderer, 50, 50, 50, 255);
    SDL_RenderClear(f.target.renderer);
    drawHealthBar(f.target.renderer, f.scene.camera, bar, 0, 0, 0);
    SDL_FlushRenderer(f.target.renderer);
    auto pixel = [&](int x, int y) {
        const auto* row = static_cast<const std::uint8_t*>(f.target.surface->pixels) + y * f.target.surface->pitch;
        return std::array<std::uint8_t, 3>{row[x * 4], row[x * 4 + 1], row[x * 4 + 2]};
    };
    // World (20, -25) lies at pixel (180, 95): black above the fill, red in its 12 bottom units.
    EXPECT_EQ(pixel(180, 96), (std::array<std::uint8_t, 3>{0, 0, 0}));
    EXPECT_EQ(pixel(181, 95 + 30 - 12), (std::array<std::uint8_t, 3>{255, 0, 0}));
    EXPECT_EQ(pixel(182, 100), (std::array<std::uint8_t, 3>{50, 50, 50}));
}

TEST(NameLabels, WhenAPlayerHasOne) {
    struct Case {
        const char* what;
        std::string name;
        std::uint32_t bubbleExpires;
        bool editor;
        std::uint32_t flags;
        bool showNames;
        bool invisible;
        bool labelled;
    };
    const Case cases[] = {
        {"plain", "Ann", 0, false, 0, false, false, true},
        {"no name", "", 0, false, 0, false, false, false},
        {"chatting", "Ann", 150, false, 0, false, false, false},
        {"chat over", "Ann", 100, false, 0, false, false, true},
        {"chatting editor", "Ann", 150, true, 0, false, false, true},
        {"solo", "Ann", 0, false, game_flag::Solo, false, false, false},
        {"solo, names shown", "Ann", 0, false, game_flag::Solo, true, false, true},
        {"unseen", "Ann", 0, false, 0, false, true, false},
    };
    for (const Case& c : cases) {
        LiveFixture f;
        auto& p = f.addPlayer(1, 500, 500, c.name);
        f.world.gameFlags = c.flags;
        f.scene.showNames = c.showNames;
        if (c.bubbleExpires)
            f.world.bubbles[1].expires = c.bubbleExpires;
        if (c.editor)
            f.scene.sessionEditors.insert(1);
        const auto label = playerLabel(f.scene, 1, p, c.invisible ? live_enchant::Invisible : 0, 500, 500);
        EXPECT_EQ(label.has_value(), c.labelled) << c.what;
    }
}

TEST(NameLabels, ColoursAndMarkers) {
    LiveFixture f;
    auto& p = f.addPlayer(1, 500, 500);
    EXPECT_EQ(playerLabel(f.scene, 1, p, 0, 0, 0)->colour, (std::array<std::uint8_t, 4>{155, 155, 155, 255}));
    f.world.teams[4].colour = 2;
    p.team = 4;
    EXPECT_EQ(playerLabel(f.scene, 1, p, 0, 0, 0)->colour, (std::array<std::uint8_t, 4>{0, 160, 255, 255}));
    f.world.teams[4].colour = 10; // beyond the table: the grey stays
    EXPECT_EQ(playerLabel(f.scene, 1, p, 0, 0, 0)->colour, (std::array<std::uint8_t, 4>{155, 155, 155, 255}));
    f.scene.editSessionJoined = true;
    f.scene.roster = {{7, 1, 1}};
    const auto marked = playerLabel(f.scene, 1, p, 0, 0, 0);
    EXPECT_EQ(marked->hasMarker, 1);
    EXPECT_EQ(marked->markerColour, (Rgb{90, 200, 255})); // 7 mod 6
    EXPECT_EQ(marked->markerDimmed, 1);
    EXPECT_EQ(markerShade({90, 200, 255}, false), (Rgb{90, 200, 255}));
    // Grey (30 x 90 + 59 x 200 + 11 x 255) / 100 = 173; ((c + 173) / 2) x 3 / 4.
    EXPECT_EQ(markerShade({90, 200, 255}, true), (Rgb{98, 139, 160}));
}

TEST(NameLabels, FontSizeFollowsTheZoom) {
    struct Case {
        float zoom;
        int size;
    };
    for (const Case c : {Case{0.5f, 9}, Case{1, 11}, Case{2, 22}, Case{10, 64},
                         Case{std::numeric_limits<float>::quiet_NaN(), 9}, Case{-3, 9}})
        EXPECT_EQ(labelPixelSize(c.zoom), c.size) << c.zoom;
}

TEST(TeammateBars, FillAndWhenTheyAreRecorded) {
    for (const auto& [percent, fill] : {std::pair{100, 48}, {50, 24}, {0, 0}, {255, 48}, {99, 47}})
        EXPECT_EQ(healthBarFill(static_cast<std::uint8_t>(percent)), fill) << percent;

    LiveFixture f;
    QuickBar hud(f.things, f.art);
    hud.showMeters = 1;
    f.scene.hud = &hud;
    f.world.gameFlags = game_flag::Solo;
    f.addPlayer(9, 500, 500);
    f.world.localId = 9;
    f.addPlayer(1, 520, 500).memberHealth = 50;
    f.world.players[1].status = 0x400;
    f.addPlayer(2, 540, 500).memberHealth = 70;
    HidingSight sight;
    sight.hidden = {2};
    std::vector<HealthBar> bars;
    drawFrame(f, &sight, bars);
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars[0].x, 520);
    EXPECT_EQ(bars[0].width, 20);
    EXPECT_EQ(bars[0].percent, 50);
    EXPECT_EQ(bars[0].poisoned, 1);
    // Without the meters switch nothing is recorded.
    hud.showMeters = 0;
    bars.clear();
    drawFrame(f, &sight, bars);
    EXPECT_TRUE(bars.empty());
}

TEST(Recorders, NoteOnlyWhatTheMapViewDraws) {
    LiveFixture f;
    f.add(1, test::kImp, 500, 500);
    f.add(2, test::kImp, 520, 500);
    auto& hiddenOne = f.add(3, test::kImp, 540, 500);
    hiddenOne.enchantments = live_enchant::Invisible; // an enemy that just moved
    hiddenOne.lastMoveFrame = f.world.currentFrame;
    f.scene.markedObjects = {{1, 7}, {2, 8}, {3, 9}};
    f.world.monitored[2] = {5, 10, 0};
    HidingSight sight;
    sight.hidden = {1, 3};
    std::vector<HealthBar> bars;
    drawFrame(f, &sight, bars);
    ASSERT_EQ(f.scene.markedRecords.size(), 1u);
    EXPECT_EQ(f.scene.markedRecords[0].mark, 8);
    EXPECT_EQ(f.scene.markedRecords[0].topY, 500 - 20);
    // Seen by everyone: all three.
    drawFrame(f, nullptr, bars);
    EXPECT_EQ(f.scene.markedRecords.size(), 3u);
}

TEST(Recorders, TeamMarkersOfFriendlyCreatures) {
    LiveFixture f;
    f.addPlayer(9, 400, 400).team = 5;
    f.world.localId = 9;
    f.world.teams[5].colour = 3;
    f.add(1, test::kImp, 500, 500);
    f.add(2, test::kImp, 520, 500);
    f.world.friends = {1};
    std::vector<HealthBar> bars;
    drawFrame(f, nullptr, bars);
    ASSERT_EQ(f.scene.teamMarkers.size(), 1u);
    EXPECT_EQ(f.scene.teamMarkers[0].x, 500);
    EXPECT_EQ(f.scene.teamMarkers[0].y, 500 - 40);
    EXPECT_EQ(f.scene.teamMarkers[0].colour, (Rgb{128, 255, 128}));
    // In solo games only with the co-op switch and for the player's own creatures.
    f.world.gameFlags = game_flag::Solo;
    drawFrame(f, nullptr, bars);
    EXPECT_TRUE(f.scene.teamMarkers.empty());
    f.scene.coop = true;
    f.scene.coopFriends = {1};
    drawFrame(f, nullptr, bars);
    EXPECT_EQ(f.scene.teamMarkers.size(), 1u);
}

TEST(Recorders, DamageNumbersMarkTheThingsThatChanged) {
    LiveFixture f;
    f.addPlayer(9, 500, 500);
    f.world.localId = 9;
    f.add(1, test::kImp, 520, 500);
    f.add(2, test::kImp, 540, 500);
    std::vector<HealthBar> bars;
    drawFrame(f, nullptr, bars);
    EXPECT_TRUE(f.scene.damageIds.empty());
    f.world.healthDeltas = {{9, -5, 100}, {1, -3, 100}, {1, -2, 100}};
    drawFrame(f, nullptr, bars);
    std::sort(f.scene.damageIds.begin(), f.scene.damageIds.end());
    EXPECT_EQ(f.scene.damageIds, (std::vector<std::uint16_t>{1, 9}));
}

TEST(OverlayPainters, BarsMarkersAndPlaceholders) {
    LiveFixture f;
    const Camera camera{0, 0, 1, 320, 240}; // world (0, 0) at pixel (160, 120)
    auto pixel = [&](int x, int y) {
        SDL_FlushRenderer(f.target.renderer);
        const auto* row = static_cast<const std::uint8_t*>(f.target.surface->pixels) + y * f.target.surface->pitch;
        return Rgb{row[x * 4], row[x * 4 + 1], row[x * 4 + 2]};
    };
    auto clear = [&] {
        SDL_SetRenderDrawColor(f.target.renderer, 50, 50, 50, 255);
        SDL_RenderClear(f.target.renderer);
    };
    clear();
    // Half full at the right edge of a 20-wide creature, from its head 10 up.
    drawHealthBars(f.target.renderer, camera, {{0, 0, 10, 20, 50, 0}});
    EXPECT_EQ(pixel(180, 110 + 10), (Rgb{0, 0, 0}));   // the empty upper half
    EXPECT_EQ(pixel(180, 110 + 30), (Rgb{255, 0, 0})); // the filled lower half
    EXPECT_EQ(pixel(179, 120), (Rgb{100, 0, 0}));      // the outline
    clear();
    drawTeamDots(f.target.renderer, camera, {{0, 0, {1, 2, 3}}});
    EXPECT_EQ(pixel(160, 120), (Rgb{1, 2, 3}));
    EXPECT_EQ(pixel(157, 120), (Rgb{1, 2, 3}));    // the widest rows are 7 across
    EXPECT_EQ(pixel(157, 116), (Rgb{50, 50, 50})); // the top row only 3
    clear();
    drawPlaceholders(f.target.renderer, camera, {{0, 0}});
    EXPECT_EQ(pixel(160, 100), (Rgb{255, 220, 64}));
    EXPECT_EQ(pixel(160, 121), (Rgb{50, 50, 50})); // it stands on the point
}

TEST(OverlayPainters, LabelsInTheirColourWithAMarker) {
    LiveFixture f;
    auto font = Font::load(f.target.renderer, f.folder.path());
    ASSERT_TRUE(font);
    const Camera camera{0, 0, 1, 320, 240};
    NameLabel label;
    label.x = 0;
    label.y = 80; // its text ends on pixel row 120 + 80 - 55
    label.text = "WWWW";
    label.colour = {255, 0, 0, 255};
    label.hasMarker = 1;
    label.markerColour = {0, 0, 255};
    SDL_SetRenderDrawColor(f.target.renderer, 50, 50, 50, 255);
    SDL_RenderClear(f.target.renderer);
    drawNamePlate(f.target.renderer, camera, font.get(), true, label);
    SDL_FlushRenderer(f.target.renderer);
    auto count = [&](Rgb c, int x0, int x1, int y0, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const auto* p =
                    static_cast<const std::uint8_t*>(f.target.surface->pixels) + y * f.target.surface->pitch + x * 4;
                n += p[0] == c[0] && p[1] == c[1] && p[2] == c[2];
            }
        return n;
    };
    const int size = labelPixelSize(1);
    const int width = static_cast<int>(font->measure(label.text, size));
    const int top = 145 - static_cast<int>(font->ascent(size));
    // Centred on the label's x, above its baseline, and nowhere else.
    EXPECT_GT(count({255, 0, 0}, 160 - width / 2 - 1, 160 + width / 2 + 1, top - 1, 146), 10);
    EXPECT_EQ(count({255, 0, 0}, 0, 320, 150, 240), 0);
    EXPECT_GT(count({8, 8, 8}, 160 - width / 2, 160 + width / 2 + 3, top, 148), 0); // the shadow
    // The marker left of the text.
    const int side = static_cast<int>(std::round(1.25 * size));
    EXPECT_GT(count({0, 0, 255}, 160 - width / 2 - side - 4, 160 - width / 2 - 2, 130, 146), side);
    // Without fonts only the marker is drawn.
    SDL_RenderClear(f.target.renderer);
    drawNamePlate(f.target.renderer, camera, font.get(), false, label);
    SDL_FlushRenderer(f.target.renderer);
    EXPECT_EQ(count({255, 0, 0}, 0, 320, 0, 240), 0);
    EXPECT_GT(count({0, 0, 255}, 0, 320, 0, 240), 0);
}

// A plate rises above every plate it would cover, and only as far as it
// must; plates side by side stay where they are.
TEST(OverlayPainters, NamePlatesStepAboveThePlatesTheyWouldCover) {
    const SDL_FRect first{0, 100, 60, 14};
    const struct {
        SDL_FRect plate;
        std::vector<SDL_FRect> placed;
        float lift;
    } cases[] = {
        {{0, 100, 60, 14}, {}, 0},
        {{0, 100, 60, 14}, {first}, 14},
        {{20, 105, 60, 14}, {first}, 19},
        {{60, 100, 60, 14}, {first}, 0},                   // touching edges do not overlap
        {{0, 114, 60, 14}, {first}, 0},                    // just below
        {{10, 100, 40, 14}, {first, {0, 86, 60, 14}}, 28}, // a stack of two
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(namePlateLift(c.plate, c.placed), c.lift) << c.plate.x << "," << c.plate.y;
    // A crowd stops climbing after a bounded number of steps.
    std::vector<SDL_FRect> crowd;
    for (int i = 0; i < 100; ++i)
        crowd.push_back({0, 100 - 14.0f * static_cast<float>(i), 60, 14});
    EXPECT_LE(namePlateLift(first, crowd), 16 * 14.0f);
}

// Two players standing together: both names are drawn, one above the other,
// on rows of their own.
TEST(OverlayPainters, NamesOfPlayersTogetherDoNotOverlap) {
    LiveFixture f;
    auto font = Font::load(f.target.renderer, f.folder.path());
    ASSERT_TRUE(font);
    f.scene.font = font.get();
    f.scene.fontsOn = true;
    f.scene.showNames = true;
    f.scene.camera = {0, 0, 1, 320, 240};
    std::vector<SceneSprite> sprites;
    NameLabel a;
    a.x = 0;
    a.y = 80;
    a.text = "Bot One";
    a.colour = {255, 0, 0, 255};
    NameLabel b = a;
    b.x = 6;
    b.y = 82;
    b.text = "Bot Two";
    b.colour = {0, 0, 255, 255};
    pushNameLabel(f.scene, a, sprites);
    pushNameLabel(f.scene, b, sprites);
    ASSERT_EQ(f.scene.namePlates.size(), 2u);
    const SDL_FRect& p = f.scene.namePlates[0];
    const SDL_FRect& q = f.scene.namePlates[1];
    EXPECT_TRUE(q.y + q.h <= p.y || p.y + p.h <= q.y) << p.y << " " << q.y;

    SDL_SetRenderDrawColor(f.target.renderer, 50, 50, 50, 255);
    SDL_RenderClear(f.target.renderer);
    for (const SceneSprite& s : sprites)
        s.draw(f.target.renderer, f.scene.camera);
    SDL_FlushRenderer(f.target.renderer);
    auto rowsOf = [&](Rgb c) {
        int low = 1000, high = -1;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) {
                const auto* px =
                    static_cast<const std::uint8_t*>(f.target.surface->pixels) + y * f.target.surface->pitch + x * 4;
                if (px[0] == c[0] && px[1] == c[1] && px[2] == c[2]) {
                    low = std::min(low, y);
                    high = std::max(high, y);
                }
            }
        return std::pair{low, high};
    };
    const auto red = rowsOf({255, 0, 0}), blue = rowsOf({0, 0, 255});
    ASSERT_LE(red.first, red.second);
    ASSERT_LE(blue.first, blue.second);
    EXPECT_TRUE(blue.second < red.first || red.second < blue.first)
        << "red " << red.first << "-" << red.second << ", blue " << blue.first << "-" << blue.second;
    // A new frame lays the plates out afresh.
    std::vector<SDL_FPoint> placeholders;
    std::vector<HealthBar> bars;
    liveSprites(f.scene, placeholders, bars);
    EXPECT_TRUE(f.scene.namePlates.empty());
}

} // namespace
} // namespace qorsdl

namespace qorsdl {
namespace {

// The name-plate switch (the console's "qorsdl nameplates") takes the names
// over players away in any game; an editor's marker stays, at the player's x.
TEST(OverlayPainters, TheNamePlateSwitchTakesTheNamesAway) {
    LiveFixture f;
    auto font = Font::load(f.target.renderer, f.folder.path());
    ASSERT_TRUE(font);
    f.scene.font = font.get();
    f.scene.fontsOn = true;
    f.scene.camera = {0, 0, 1, 320, 240};
    NameLabel named;
    named.x = 0;
    named.y = 80;
    named.text = "WWWW";
    named.colour = {255, 0, 0, 255};
    NameLabel marked = named;
    marked.hasMarker = 1;
    marked.markerColour = {0, 0, 255};
    auto draw = [&](const std::vector<SceneSprite>& sprites) {
        SDL_SetRenderDrawColor(f.target.renderer, 50, 50, 50, 255);
        SDL_RenderClear(f.target.renderer);
        for (const SceneSprite& s : sprites)
            s.draw(f.target.renderer, f.scene.camera);
        SDL_FlushRenderer(f.target.renderer);
        std::array<int, 2> n{}; // name pixels, marker pixels
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) {
                const auto* p =
                    static_cast<const std::uint8_t*>(f.target.surface->pixels) + y * f.target.surface->pitch + x * 4;
                n[0] += p[0] == 255 && p[1] == 0 && p[2] == 0;
                n[1] += p[0] == 0 && p[1] == 0 && p[2] == 255;
            }
        return n;
    };
    for (const bool on : {true, false}) {
        f.scene.showNames = on;
        f.scene.namePlates.clear();
        std::vector<SceneSprite> plain, withMarker;
        pushNameLabel(f.scene, named, plain);
        EXPECT_EQ(plain.size(), on ? 1u : 0u) << on;
        f.scene.namePlates.clear();
        pushNameLabel(f.scene, marked, withMarker);
        ASSERT_EQ(withMarker.size(), 1u) << on;
        EXPECT_EQ(f.scene.namePlates.size(), on ? 1u : 0u) << "a name left out takes no room";
        const auto n = draw(withMarker);
        if (on)
            EXPECT_GT(n[0], 10);
        else
            EXPECT_EQ(n[0], 0);
        EXPECT_GT(n[1], 0) << on;
    }
}

TEST(FlagNames, TeamMaterialsAndTheirColours) {
    const std::pair<const char*, std::optional<std::uint8_t>> cases[] = {
        {"MaterialTeamRed", 1},    {"MaterialTeamBlue", 2},
        {"MaterialTeamGreen", 3},  {"MaterialTeamCyan", 4},
        {"MaterialTeamYellow", 5}, {"MaterialTeamViolet", 6},
        {"MaterialTeamBlack", 7},  {"MaterialTeamWhite", 8},
        {"MaterialTeamOrange", 9}, {"materialteamred", std::nullopt},
        {"Steel", std::nullopt},   {"", std::nullopt}};
    for (const auto& [name, colour] : cases)
        EXPECT_EQ(teamMaterialColour(name), colour) << name;
}

} // namespace
} // namespace qorsdl
