// What the application draws at the top centre against a mode screen's own
// lines there: the kill feed's rows (the local player's name in large
// green) and the Tide's run bar, as the code that draws each places them,
// at the window sizes players use.
#include "qorsdl/src/console/kill_feed.h"
#include "qorsdl/src/draw/font.h"
#include "qorsdl/src/ingame/hud_space.h"
#include "qorsdl/src/mode_screens/mode_screen_link.h"
#include "qorsdl/src/mode_screens/tide_screen.h"

#include "client/headless_client.h"
#include "modes/tide/client/tide_client.h"
#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace qorsdl {
namespace {

struct FakeLink : ModeScreenLink {
    Font* shownFont = nullptr;
    std::int64_t frameNumber() const override { return 1; }
    Font* font() override { return shownFont; }
};

bool overlap(const SDL_FRect& a, const SDL_FRect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

struct TopRig {
    SDL_Surface* surface = SDL_CreateSurface(64, 64, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    qor::testdata::TempFolder folder{"qor-top-centre"};
    std::unique_ptr<Font> font = Font::load(renderer, folder.path());
    FakeLink link;
    qor::client::HeadlessClient client{qor::client::PlayerProfile{}, nullptr, {}, {}};
    qor::client::TideClient tide{client};
    TideUi screen{link};

    TopRig() {
        link.shownFont = font.get();
        screen.bind(&tide);
    }
    ~TopRig() {
        font.reset();
        SDL_DestroyRenderer(renderer);
        SDL_DestroySurface(surface);
    }
    HudFrame frame(int w, int h, bool shown = true) {
        HudFrame f;
        f.width = w;
        f.height = h;
        f.scale = std::max(hudScale(w, h), 1.0f);
        f.shown = shown;
        return f;
    }
    // Every row the feed can show, each a kill of the local player by
    // himself with his name on both sides, placed below `top`.
    std::vector<SDL_FRect> feedBands(int w, int h, float top) {
        const float s = std::max(hudScale(w, h), 1.0f);
        const int size = killFeedTextSize(s);
        const float name = font->measure("Jackaroo", size);
        std::vector<SDL_FRect> bands;
        for (int row = 0; row < killFeedRows(h, s); ++row)
            bands.push_back(killRowPlace(name, 0, name, 0, 0, font->lineHeight(size), w, s, top, row).band);
        return bands;
    }
};

TEST(TopCentre, TheKillFeedKeepsOffTheTidesRunBarAtEveryWindowSize) {
    TopRig rig;
    ASSERT_TRUE(rig.font);
    struct Size {
        int w, h;
    };
    for (const Size size : {Size{640, 480}, Size{800, 600}, Size{1024, 768}, Size{1280, 1024}}) {
        SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h));
        const HudFrame frame = rig.frame(size.w, size.h);
        // No run yet: the screen takes nothing and the feed starts at the top.
        EXPECT_EQ(rig.screen.topTaken(rig.link, frame), 0);
        for (const std::uint8_t phase : {0, 1, 2}) {
            rig.tide.setTestState(TideUi::sampleStats(phase), {}, std::nullopt);
            const auto lines = runBarTextLines(*rig.font, *rig.tide.stats, size.w, frame.scale);
            const float top = rig.screen.topTaken(rig.link, frame);
            EXPECT_GE(top, runBarLayout(*rig.font, frame.scale).bottom);
            const auto bands = rig.feedBands(size.w, size.h, top);
            ASSERT_FALSE(bands.empty());
            for (const SDL_FRect& band : bands)
                for (const SDL_FRect& line : lines)
                    EXPECT_FALSE(overlap(band, line));
            // Placed from the very top, as before, the first row covers both
            // lines: the placement above is what keeps them apart.
            const SDL_FRect first = rig.feedBands(size.w, size.h, 0).front();
            EXPECT_TRUE(overlap(first, lines[0]));
            EXPECT_TRUE(overlap(first, lines[1]));
            // Every row still lies in the window's upper half.
            EXPECT_LE(bands.back().y + bands.back().h, static_cast<float>(size.h) / 2);
        }
        // With the HUD hidden the bar is not drawn and takes nothing.
        EXPECT_EQ(rig.screen.topTaken(rig.link, rig.frame(size.w, size.h, false)), 0);
        rig.tide.setTestState(std::nullopt, {}, std::nullopt);
    }
}

} // namespace
} // namespace qorsdl
