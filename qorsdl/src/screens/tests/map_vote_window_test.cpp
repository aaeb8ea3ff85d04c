#include "qorsdl/src/screens/map_vote_window.h"

#include "qorsdl/src/draw/font.h"
#include "qorsdl/src/map_picture/map_thumbnails.h"

#include "testdata/temp_folder.h"

#include "qor/things/thing_db.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using namespace qorsdl;
using qor::client::MapVoteState;

constexpr int kWidth = 1600, kHeight = 1200; // the HUD scale u = 2
constexpr float kU = 2;

struct Rig {
    SDL_Surface* surface = SDL_CreateSurface(kWidth, kHeight, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    qor::testdata::TempFolder folder{"qor-map-vote"};
    qor::things::ThingDb things;
    std::unique_ptr<Font> font = Font::load(renderer, folder.path());
    MapThumbnails thumbnails{folder.path(), {}, things, 512};
    MapVoteWindow window{thumbnails, *font};

    ~Rig() {
        thumbnails.clear();
        font.reset();
        SDL_DestroyRenderer(renderer);
        SDL_DestroySurface(surface);
    }
    SDL_Color pixel(float x, float y) {
        SDL_RenderPresent(renderer);
        SDL_Color c{};
        SDL_ReadSurfacePixel(surface, static_cast<int>(x), static_cast<int>(y), &c.r, &c.g, &c.b, &c.a);
        return c;
    }
    MapVoteWindow::EventResult click(const MapVoteState& vote, float x, float y, Uint8 button = SDL_BUTTON_LEFT) {
        SDL_Event e{};
        e.type = SDL_EVENT_MOUSE_BUTTON_DOWN;
        e.button.button = button;
        e.button.x = x;
        e.button.y = y;
        return window.handleEvent(e, vote, kWidth, kHeight, kU);
    }
};

MapVoteState openVote(int candidates, bool majority, std::uint32_t endTime = 30000) {
    MapVoteState v;
    v.open = true;
    v.rule = majority ? 1 : 0;
    for (int i = 0; i < candidates; ++i)
        v.maps.push_back("Map" + std::to_string(i + 1));
    v.counts.assign(static_cast<std::size_t>(candidates), 0);
    v.endTime = endTime;
    v.changes = 1;
    return v;
}

bool same(SDL_Color a, SDL_Color b) {
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

TEST(MapVoteWindow, LayoutsForOneThreeAndSevenCandidates) {
    Rig rig;
    EXPECT_EQ(rig.window.layout(openVote(0, false), kWidth, kHeight, kU).window.w, 0) << "no candidates, no window";

    const auto one = rig.window.layout(openVote(1, false), kWidth, kHeight, kU);
    ASSERT_EQ(one.pictures.size(), 1u);
    EXPECT_EQ(one.pictures[0].w, 300);
    EXPECT_EQ(one.window.w, 300 + 48);
    EXPECT_EQ(one.window.x, std::floor((kWidth - 348) / 2.0f));

    const auto three = rig.window.layout(openVote(3, false), kWidth, kHeight, kU);
    ASSERT_EQ(three.pictures.size(), 3u);
    EXPECT_EQ(three.window.w, 20 + 2 * 300 + 48) << "two columns";
    EXPECT_EQ(three.pictures[2].x, three.pictures[0].x);
    EXPECT_GT(three.pictures[2].y, three.pictures[0].y + 300) << "a second row";
    EXPECT_EQ(three.pictures[1].y, three.pictures[0].y);
    EXPECT_EQ(three.pictures[1].x, three.pictures[0].x + 320);
    const float L = three.lineHeight;
    const float H = 2 * (2 * L + 8 + 300) + (2 * L + 12) + 20 + 48;
    EXPECT_FLOAT_EQ(three.window.h, H);
    EXPECT_EQ(three.window.y, std::floor((kHeight - H) / 2)) << "centred";
    EXPECT_EQ(three.fold.w, L);
    EXPECT_FLOAT_EQ(three.fold.x, three.window.x + three.window.w - 24 - L);

    const auto seven = rig.window.layout(openVote(7, true), kWidth, kHeight, kU);
    ASSERT_EQ(seven.pictures.size(), 7u);
    for (const auto& r : seven.pictures) {
        EXPECT_EQ(r.w, 160);
        EXPECT_EQ(r.y, seven.pictures[0].y) << "one row";
    }
    EXPECT_EQ(seven.window.y, 80) << "near the top";
    EXPECT_EQ(seven.window.w, 6 * 20 + 7 * 160 + 48);
    EXPECT_LT(seven.fontSize, three.fontSize) << "smaller text for a majority vote";
    EXPECT_GE(seven.fontSize, 6);
}

TEST(MapVoteWindow, SecondsLeft) {
    EXPECT_EQ(MapVoteWindow::secondsLeft(30000, 29999), 1);
    EXPECT_EQ(MapVoteWindow::secondsLeft(30000, 30000), 0);
    EXPECT_EQ(MapVoteWindow::secondsLeft(30000, 31000), 0);
    EXPECT_EQ(MapVoteWindow::secondsLeft(30000, 28999), 2);
    EXPECT_EQ(MapVoteWindow::secondsLeft(30000, 0), 30);
    EXPECT_EQ(MapVoteWindow::secondsLeft(5, 0xFFFFFFFFull - 994), 1) << "the clock wraps";
}

TEST(MapVoteWindow, ClicksChooseFoldOrPassThrough) {
    Rig rig;
    MapVoteState vote = openVote(3, false);
    EXPECT_FALSE(rig.click(vote, 10, 10).taken) << "hidden: nothing taken";
    rig.window.update(vote, 1000);
    ASSERT_TRUE(rig.window.visible());
    const auto l = rig.window.layout(vote, kWidth, kHeight, kU);
    const auto r = rig.click(vote, l.pictures[2].x + 5, l.pictures[2].y + 5);
    EXPECT_TRUE(r.taken);
    EXPECT_EQ(r.choice, 2);
    const auto between = rig.click(vote, l.pictures[0].x + l.pictures[0].w + 5, l.pictures[0].y + 5);
    EXPECT_TRUE(between.taken);
    EXPECT_FALSE(between.choice);
    const auto outside = rig.click(vote, l.window.x - 5, l.window.y + 5);
    EXPECT_FALSE(outside.taken);
    EXPECT_FALSE(rig.click(vote, l.pictures[0].x + 5, l.pictures[0].y + 5, SDL_BUTTON_RIGHT).taken);

    // Folded until the next vote opens it unfolded.
    EXPECT_TRUE(rig.click(vote, l.fold.x + 1, l.fold.y + 1).taken);
    EXPECT_TRUE(rig.window.collapsed());
    EXPECT_TRUE(rig.window.layout(vote, kWidth, kHeight, kU).pictures.empty());
    rig.window.update(vote, 1100);
    EXPECT_TRUE(rig.window.collapsed());
    vote.open = false;
    vote.changes = 2;
    rig.window.update(vote, 1200);
    EXPECT_TRUE(rig.window.collapsed());
    EXPECT_FALSE(rig.click(vote, l.pictures[0].x + 5, l.pictures[0].y + 5).choice) << "closed: nothing chosen";
    vote = openVote(3, false);
    vote.changes = 3;
    rig.window.update(vote, 1300);
    EXPECT_FALSE(rig.window.collapsed());
}

TEST(MapVoteWindow, OutcomeShowsFiveSecondsThenHidesAndForgetsThePictures) {
    Rig rig;
    MapVoteState vote = openVote(2, false);
    rig.window.update(vote, 1000);
    // The worker finds no such map: its record ends done, without a picture.
    const MapThumbnails::Picture* before = rig.thumbnails.picture(rig.renderer, "Map1");
    for (int i = 0; i < 5000 && !before->done; ++i) {
        SDL_Delay(1);
        before = rig.thumbnails.picture(rig.renderer, "Map1");
    }
    ASSERT_TRUE(before->done);
    vote.open = false;
    vote.winner = 1;
    vote.winnerKnown = true;
    vote.changes = 2;
    rig.window.update(vote, 2000);
    EXPECT_TRUE(rig.window.visible());
    rig.window.update(vote, 6999);
    EXPECT_TRUE(rig.window.visible());
    EXPECT_TRUE(rig.thumbnails.picture(rig.renderer, "Map1")->done) << "kept while shown";
    rig.window.update(vote, 7000);
    EXPECT_FALSE(rig.window.visible());
    EXPECT_FALSE(rig.thumbnails.picture(rig.renderer, "Map1")->done) << "forgotten: asked afresh";

    // A result that arrives while hidden does not show.
    vote.changes = 3;
    rig.window.update(vote, 8000);
    EXPECT_FALSE(rig.window.visible());
}

TEST(MapVoteWindow, GoldForTheOwnVoteAndTheWinner) {
    Rig rig;
    MapVoteState vote = openVote(3, false);
    vote.myVote = 1;
    vote.myVoteKnown = true;
    vote.counts = {1, 2};
    rig.window.update(vote, 1000);
    const auto l = rig.window.layout(vote, kWidth, kHeight, kU);
    const SDL_Color gold{255, 200, 60, 255};
    // The mouse over the third picture: the own vote keeps its gold.
    rig.window.draw(rig.renderer, vote, kWidth, kHeight, kU, l.pictures[2].x + 50, l.pictures[2].y + 50);
    EXPECT_TRUE(same(rig.pixel(l.pictures[1].x, l.pictures[1].y + 100), gold));
    EXPECT_TRUE(same(rig.pixel(l.pictures[2].x, l.pictures[2].y + 100), {235, 235, 235, 255})) << "hovered";
    EXPECT_TRUE(same(rig.pixel(l.pictures[0].x, l.pictures[0].y + 100), {70, 70, 70, 255}));
    EXPECT_TRUE(same(rig.pixel(l.pictures[0].x + 100, l.pictures[0].y + 100), {16, 16, 16, 255})) << "no picture yet";

    vote.open = false;
    vote.winner = 2;
    vote.winnerKnown = true;
    vote.changes = 2;
    rig.window.update(vote, 2000);
    SDL_SetRenderDrawColor(rig.renderer, 0, 0, 0, 255);
    SDL_RenderClear(rig.renderer);
    rig.window.draw(rig.renderer, vote, kWidth, kHeight, kU, 0, 0);
    EXPECT_TRUE(same(rig.pixel(l.pictures[2].x, l.pictures[2].y + 100), gold)) << "the winner";
    EXPECT_TRUE(same(rig.pixel(l.pictures[1].x, l.pictures[1].y + 100), gold)) << "still the own vote";
    EXPECT_TRUE(same(rig.pixel(l.pictures[0].x, l.pictures[0].y + 100), {70, 70, 70, 255}));
}

TEST(MapVoteWindow, NamesShortenByWholeCharacters) {
    const auto widthOf = [](std::size_t limit) { return [limit](const std::string& t) { return t.size() <= limit; }; };
    EXPECT_EQ(shortenToFit("Estate", widthOf(10)), "Estate");
    EXPECT_EQ(shortenToFit("Estate", widthOf(3)), "Est");
    // "é" is two bytes: never cut in half.
    EXPECT_EQ(shortenToFit("Caf\xC3\xA9s", widthOf(4)), "Caf");
    EXPECT_EQ(shortenToFit("Caf\xC3\xA9s", widthOf(5)), "Caf\xC3\xA9");
    // At least one character stays, whole.
    EXPECT_EQ(shortenToFit("\xC3\xA9t\xC3\xA9", widthOf(0)), "\xC3\xA9");
    EXPECT_EQ(shortenToFit("", widthOf(0)), "");
}

TEST(MapVoteWindow, DrawsNothingWithoutCandidatesOrWhenHidden) {
    Rig rig;
    MapVoteState vote = openVote(0, true);
    rig.window.update(vote, 1000);
    rig.window.draw(rig.renderer, vote, kWidth, kHeight, kU, 0, 0);
    EXPECT_TRUE(same(rig.pixel(kWidth / 2.0f, 100), {0, 0, 0, 255}));
    EXPECT_TRUE(same(rig.pixel(kWidth / 2.0f, 85), {0, 0, 0, 255}));
}

TEST(Outline, ThickOutlinesGrowOutwards) {
    SDL_Surface* surface = SDL_CreateSurface(40, 40, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    drawOutline(renderer, {255, 0, 0, 255}, {10, 10, 10, 10}, 2.6f);
    SDL_RenderPresent(renderer);
    const auto red = [&](int x, int y) {
        Uint8 r = 0, g = 0, b = 0, a = 0;
        SDL_ReadSurfacePixel(surface, x, y, &r, &g, &b, &a);
        return r == 255;
    };
    EXPECT_TRUE(red(10, 10));
    EXPECT_TRUE(red(9, 9));
    EXPECT_TRUE(red(8, 8)) << "three outlines";
    EXPECT_FALSE(red(7, 7));
    EXPECT_FALSE(red(11, 11)) << "none inwards";
    SDL_DestroyRenderer(renderer);
    SDL_DestroySurface(surface);
}

} // namespace
