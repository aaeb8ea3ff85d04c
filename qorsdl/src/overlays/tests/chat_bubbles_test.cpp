// Chat bubbles: their place over the speaker, on the screen and clear of
// the HUD, the layout of bubbles that meet, and what the client's lines give.
#include "qorsdl/src/overlays/chat_bubbles.h"

#include "qorsdl/src/draw/font.h"
#include "qorsdl/src/live/tests/live_fixture.h"
#include "qorsdl/src/overlays/tests/pixels.h"

#include <gtest/gtest.h>

namespace qorsdl {
namespace {

BubbleFrame frame800() {
    BubbleFrame f;
    f.width = 800;
    f.height = 600;
    f.scale = 1;
    f.line = 12;
    f.zoom = 1;
    return f;
}

ChatBubble bubbleAt(float x, float y, float w, int lines, const BubbleFrame& f, std::uint32_t arrival = 0) {
    ChatBubble b;
    b.arrival = arrival;
    b.lines.assign(static_cast<std::size_t>(lines), "x");
    placeBubble(b, w, x, y, f);
    return b;
}

TEST(ChatBubbles, PlacedAboveTheSpeakerAndKeptOnTheScreen) {
    BubbleFrame f = frame800();
    ChatBubble b = bubbleAt(400, 300, 60.2f, 2, f);
    EXPECT_TRUE(b.visible);
    EXPECT_TRUE(b.anchored);
    EXPECT_EQ(b.box.w, 61);
    EXPECT_EQ(b.box.h, 24);
    EXPECT_EQ(b.box.x, std::round(400 - 30.5f));
    EXPECT_EQ(b.box.y, 300 - 64 - 24); // its bottom 64 units above
    // Off the right edge in a network game: pushed back, no tail.
    b = bubbleAt(900, 300, 60, 1, f);
    EXPECT_TRUE(b.visible);
    EXPECT_FALSE(b.anchored);
    EXPECT_EQ(b.box.x, 800 - 60 - 12);
    // In a solo game a speaker off the screen gets none.
    f.solo = true;
    b = bubbleAt(900, 300, 60, 1, f);
    EXPECT_FALSE(b.visible);
    b = bubbleAt(400, 300, 60, 1, f);
    EXPECT_TRUE(b.visible);
}

TEST(ChatBubbles, ClearOfTheHud) {
    BubbleFrame f = frame800();
    f.scale = 2;
    f.width = 1600;
    f.height = 1200;
    // Under the top-left area: below its 55 units, or 279 with the inventory open.
    SDL_FRect box{100, 50, 60, 24};
    EXPECT_FALSE(avoidHud(box, f));
    EXPECT_EQ(box.y, 110);
    f.hud.inventoryMode = 2;
    box = {100, 50, 60, 24};
    avoidHud(box, f);
    EXPECT_EQ(box.y, 279 * 2);
    f.hud.inventoryMode = 0;
    // The quick bar pushes up; with the HUD hidden it does not.
    box = {780, 1100, 60, 24};
    EXPECT_FALSE(avoidHud(box, f));
    EXPECT_EQ(box.y, (600 - 74) * 2 - 24);
    f.hud.hudShown = false;
    box = {780, 1100, 60, 24};
    EXPECT_TRUE(avoidHud(box, f));
    // The creature panel's corner only while one of its slots is used.
    f.hud.hudShown = true;
    box = {1500, 100, 40, 24};
    EXPECT_TRUE(avoidHud(box, f));
    f.hud.panelInUse = true;
    EXPECT_FALSE(avoidHud(box, f));
    EXPECT_EQ(box.y, 290);
    // A bubble placed under the open inventory loses its tail.
    f.hud.inventoryMode = 1;
    const ChatBubble b = bubbleAt(400, 400, 60, 1, f);
    EXPECT_EQ(b.box.y, 279 * 2);
    EXPECT_FALSE(b.anchored);
}

TEST(ChatBubbles, ThreeAtOneSpotSpreadAndKeepTheirTails) {
    const BubbleFrame f = frame800();
    std::vector<ChatBubble> bubbles{bubbleAt(400, 330, 60, 1, f, 3), bubbleAt(400, 330, 60, 1, f, 1),
                                    bubbleAt(400, 330, 60, 1, f, 2)};
    layOutBubbles(bubbles, f);
    ASSERT_EQ(bubbles[0].arrival, 1u); // sorted by arrival
    const SDL_FRect first = bubbles[0].box;
    // The second goes above the first (region 4 tries "same x above" first).
    EXPECT_EQ(bubbles[1].box.x, first.x);
    EXPECT_EQ(bubbles[1].box.y, first.y - 12 - 24);
    EXPECT_TRUE(bubbles[1].anchored);
    // The third meets neither any more where it ends.
    const SDL_FRect third = bubbles[2].box;
    for (int i = 0; i < 2; ++i) {
        const SDL_FRect& o = bubbles[static_cast<std::size_t>(i)].box;
        EXPECT_FALSE(third.x - 12 < o.x + o.w + 12 && o.x - 12 < third.x + third.w + 12 &&
                     third.y - 12 < o.y + o.h + 12 && o.y - 12 < third.y + third.h + 12)
            << i;
    }
}

struct BubbleWorld : test::LiveFixture {
    std::unique_ptr<Font> font = Font::load(target.renderer, folder.path());
    std::set<std::uint16_t> muted;
    BubbleSources sources() {
        BubbleSources s;
        s.world = &world;
        s.camera = Camera{500, 500, 1, 320, 240};
        s.muted = &muted;
        s.now = 100;
        return s;
    }
    BubbleFrame frame() {
        BubbleFrame f;
        f.width = 320;
        f.height = 240;
        f.line = font->lineHeight(bubbleFontSize(1));
        f.hud.hudShown = false;
        return f;
    }
    void say(std::uint16_t id, const char* text, std::uint32_t until, std::int32_t x = 500, std::int32_t y = 560) {
        auto& b = world.bubbles[id];
        b.text = text;
        b.a = static_cast<std::uint32_t>(x);
        b.b = static_cast<std::uint32_t>(y);
        b.expires = until;
        b.order = world.bubbleCount++;
    }
};

TEST(ChatBubbles, TheClientsLines) {
    BubbleWorld w;
    ASSERT_TRUE(w.font);
    const int size = bubbleFontSize(1);
    w.addPlayer(5, 480, 560, "Ann");
    w.world.players[5].team = 2;
    w.world.teams[2] = {2, "Blues", 2, 0, {}};
    w.say(5, "hello there", 101);
    w.say(6, "from afar", 200, 520, 580); // no drawable: where it spoke, no name
    auto out = gatherBubbles(*w.font, size, w.sources(), w.frame());
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].speaker, 5);
    EXPECT_EQ(out[0].name, "Ann");
    EXPECT_EQ(out[0].nameColour, (Rgb{0, 160, 255}));
    EXPECT_TRUE(out[1].name.empty());
    // A team colour code of 10 or more draws white.
    w.world.teams[2].colour = 10;
    out = gatherBubbles(*w.font, size, w.sources(), w.frame());
    EXPECT_EQ(out[0].nameColour, (Rgb{255, 255, 255}));
    // Gone at its until frame; a muted speaker shows none.
    auto s = w.sources();
    s.now = 101;
    EXPECT_EQ(gatherBubbles(*w.font, size, s, w.frame()).size(), 1u);
    w.muted.insert(6);
    EXPECT_TRUE(gatherBubbles(*w.font, size, s, w.frame()).empty());
    // Drawn: white text over the world.
    test::clear(w.target.renderer, {0, 0, 0});
    drawChatBubbles(w.target.renderer, *w.font, w.sources(), w.frame());
    EXPECT_GT(test::countColour(w.target.renderer, w.target.surface, {255, 255, 255}, 0, 0, 320, 240, 60), 10);
    EXPECT_GT(test::countColour(w.target.renderer, w.target.surface, {115, 115, 115}, 0, 0, 320, 240), 20);
}

TEST(ChatBubbles, AtMostTheNewestVisibleAreLaidOut) {
    BubbleWorld w;
    ASSERT_TRUE(w.font);
    for (std::uint32_t i = 1; i <= 65535; ++i)
        w.say(static_cast<std::uint16_t>(i), "hi", 1000, static_cast<std::int32_t>(400 + i % 200),
              static_cast<std::int32_t>(500 + i % 100));
    const auto out = gatherBubbles(*w.font, bubbleFontSize(1), w.sources(), w.frame());
    EXPECT_EQ(out.size(), kMaxBubbles);
    for (const auto& b : out)
        EXPECT_GT(b.speaker, 65535 - kMaxBubbles); // the newest lines
}

} // namespace
} // namespace qorsdl
