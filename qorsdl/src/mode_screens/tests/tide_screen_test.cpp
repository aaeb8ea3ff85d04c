// The Tide screens over a real Tide client: the layouts, the run bar's
// figures, the test scenes, the routing of keys and clicks to the question,
// the results and the cards, and the draws on a software renderer.
#include "qorsdl/src/mode_screens/tide_screen.h"

#include "modes/tide_data/tide_names.h"
#include "qorsdl/src/draw/font.h"
#include "qorsdl/src/mode_screens/mode_screen_link.h"

#include "client/headless_client.h"
#include "modes/tide/client/tide_client.h"
#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace qorsdl {

using qor::server::tideDifficultyAbout;
using qor::server::tideDifficultyName;
using qor::server::tidePassiveName;
using qor::server::tidePassiveText;
using qor::server::tideWeaponName;
namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr float kTurn = 2 * std::numbers::pi_v<float>;

struct FakeLink : ModeScreenLink {
    Font* shownFont = nullptr;
    std::int64_t frameNumber() const override { return 1; }
    Font* font() override { return shownFont; }
};

// A screen over a Tide client on a real protocol client, drawn on a
// software renderer with the built-in font.
struct Rig {
    SDL_Surface* surface = SDL_CreateSurface(1280, 800, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    qor::testdata::TempFolder folder{"qor-tide-ui"};
    std::unique_ptr<Font> font = Font::load(renderer, folder.path());
    FakeLink link;
    qor::client::HeadlessClient client{qor::client::PlayerProfile{}, nullptr, {}, {}};
    qor::client::TideClient tide{client};
    TideUi screen{link};
    std::vector<Bytes> sent;
    std::uint64_t now = 5000;

    Rig() {
        link.shownFont = font.get();
        screen.bind(&tide);
        client.messageTap = [this](bool outgoing, std::span<const std::uint8_t> m) {
            if (outgoing)
                sent.emplace_back(m.begin(), m.end());
        };
    }
    ~Rig() {
        font.reset();
        SDL_DestroyRenderer(renderer);
        SDL_DestroySurface(surface);
    }
    HudFrame frame(int w = 1280, int h = 800, bool shown = true) {
        HudFrame f;
        f.width = w;
        f.height = h;
        f.scale = 1;
        f.ticks = now += 16;
        f.shown = shown;
        return f;
    }
    void draw(bool shown = true) { screen.drawScreen(link, renderer, frame(1280, 800, shown)); }
    bool key(SDL_Keycode k, bool repeat = false) {
        SDL_Event e{};
        e.type = SDL_EVENT_KEY_DOWN;
        e.key.key = k;
        e.key.repeat = repeat;
        return screen.handleEvent(link, e, 1280, 800, 1);
    }
    bool click(float x, float y) {
        SDL_Event e{};
        e.type = SDL_EVENT_MOUSE_BUTTON_DOWN;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
        return screen.handleEvent(link, e, 1280, 800, 1);
    }
    TideTextSize small() { return tideSmallSize(*font, 1); }
};

TEST(TideScreenParts, ClockFillsAndSweeps) {
    EXPECT_EQ(clockText(734), "12:14");
    EXPECT_EQ(clockText(59), "0:59");
    EXPECT_EQ(clockText(6000), "100:00");
    EXPECT_EQ(experienceFill(52, 85, 1280), 783.0f);
    EXPECT_EQ(experienceFill(1, 0, 1280), 1280.0f) << "xpNext 0 counts as 1";
    EXPECT_EQ(experienceFill(0, 0, 1280), 0.0f);
    EXPECT_EQ(experienceFill(90, 85, 1280), 1280.0f);

    const auto a = sweepAngle(20, 36, 0);
    ASSERT_TRUE(a);
    EXPECT_FLOAT_EQ(*a, 20.0f / 36.0f * kTurn);
    const std::vector<float> angles = sweepAngles(*a);
    ASSERT_EQ(angles.size(), 4u) << "0, the corners at 45 and 135 degrees, the angle";
    EXPECT_FLOAT_EQ(angles[1], kTurn * 0.125f);
    EXPECT_FLOAT_EQ(angles[2], kTurn * 0.375f);
    EXPECT_FALSE(sweepAngle(20, 0, 0)) << "no wait, no sweep";
    EXPECT_FALSE(sweepAngle(20, 36, 20)) << "run down 20 frames after the record";
    EXPECT_FLOAT_EQ(*sweepAngle(72, 36, 0), kTurn);
    const auto top = squareEdgePoint(0, {10, 10, 20, 20});
    EXPECT_FLOAT_EQ(top[0], 20);
    EXPECT_FLOAT_EQ(top[1], 10);
    const auto corner = squareEdgePoint(kTurn * 0.125f, {10, 10, 20, 20});
    EXPECT_NEAR(corner[0], 30, 1e-4);
    EXPECT_NEAR(corner[1], 10, 1e-4);
}

// The guardian's line names only times still ahead of the clock: a night
// cut to four minutes with the guardian at three read "Dawn at 4:00" at 5:02.
TEST(TideScreenParts, TheGuardiansLineNamesNoTimeGoneBy) {
    struct Case {
        std::uint16_t seconds, guardianAt, dawnAt;
        std::uint8_t state;
        const char* text;
    };
    const Case cases[] = {
        {60, 180, 240, 0, "Guardian at 3:00   Dawn at 4:00"},
        {185, 180, 240, 0, "The night's guardian comes!   Dawn at 4:00"},
        {200, 180, 240, 1, "The night's guardian walks!   Dawn at 4:00"},
        {302, 180, 240, 1, "The night's guardian walks! Slay it to go on."},
        {60, 900, 900, 0, "The night's guardian comes at dawn, 15:00"},
        {905, 900, 900, 0, "The night's guardian comes!"},
        {905, 900, 900, 1, "The night's guardian walks! Slay it to go on."},
        {310, 180, 240, 2, "The guardian is slain: on to a new land"},
    };
    for (const Case& c : cases) {
        qor::client::TideStats s;
        s.seconds = c.seconds;
        s.guardianAt = c.guardianAt;
        s.dawnAt = c.dawnAt;
        s.guardianState = c.state;
        std::uint32_t colour = 0;
        EXPECT_EQ(guardianLine(s, colour), c.text) << c.seconds << " " << int(c.state);
    }
}

TEST(TideScreenParts, TheOffersSecondsLeft) {
    EXPECT_EQ(offerSecondsLeft(10, 5000, 5000), 10);
    EXPECT_EQ(offerSecondsLeft(10, 7999, 5000), 8);
    EXPECT_EQ(offerSecondsLeft(10, 30000, 5000), 0) << "run out: 0 till the host picks";
    EXPECT_EQ(offerSecondsLeft(10, 1000, 5000), 10) << "a tick before the offer was seen: the full wait";
}

TEST(TideScreenParts, Layouts) {
    const TideTextSize small{9, 14}, title{13, 20};
    const OfferLayout one = offerLayout(800, 600, 1, 1, small, title);
    ASSERT_EQ(one.cards.size(), 1u);
    EXPECT_EQ(one.cards[0].w, 180);
    EXPECT_EQ(one.cards[0].h, 136);
    EXPECT_EQ(one.cards[0].x, 310);
    EXPECT_EQ(one.panel.w, 204);
    EXPECT_EQ(one.panel.x, 298);
    const OfferLayout four = offerLayout(800, 600, 1, 4, small, title);
    EXPECT_EQ(four.cards[3].x + four.cards[3].w - four.cards[0].x, 762);
    EXPECT_EQ(four.panel.w, 786);

    const ResultsLayout none = resultsLayout(1280, 800, 1, 0, small, title);
    EXPECT_EQ(none.panel.h, 20 + 3 * 14 + 54 + 24) << "room for the header row";
    const ResultsLayout three = resultsLayout(1280, 800, 1, 3, small, title);
    EXPECT_EQ(three.panel.h, 20 + 3 * 14 + 54 + 4 * 24);
    EXPECT_EQ(three.panel.w, 470);
    EXPECT_EQ(three.ok.y + three.ok.h, three.panel.y + three.panel.h - 12);

    const QuestionLayout q = questionLayout(1280, 800, 1, small, title);
    EXPECT_EQ(q.rows[0].h, 38);
    EXPECT_EQ(q.panel.h, 24 + q.header + 4 * 42 + 8 + 22);
    EXPECT_EQ(q.rows[1].y - q.rows[0].y, 42);
}

TEST(TideScreenParts, WholeCharactersComeOff) {
    const auto bytes = [](std::string_view t) { return static_cast<float>(t.size()); };
    EXPECT_EQ(fitWholeCharacters("Bramble", bytes, 4), "Bram");
    EXPECT_EQ(fitWholeCharacters("Zoë", bytes, 3), "Zo") << "the two bytes of ë go together";
    EXPECT_EQ(fitWholeCharacters("ë", bytes, 0), "ë") << "one character is never cut";
    EXPECT_EQ(fitWholeCharacters("fits", bytes, 10), "fits");
}

TEST(TideScreenParts, NamesPastTheTables) {
    EXPECT_EQ(tideWeaponName(200), "Will-o'-wisps");
    EXPECT_EQ(tideWeaponName(0), "Sword");
    EXPECT_EQ(tidePassiveName(6), "?");
    EXPECT_EQ(tidePassiveText(6), "");
    EXPECT_EQ(tideDifficultyName(9), "Adventurer");
    EXPECT_EQ(tideDifficultyAbout(9), tideDifficultyAbout(3));
}

TEST(TideScreen, NothingWithoutAClient) {
    Rig rig;
    rig.screen.bind(nullptr);
    EXPECT_FALSE(rig.screen.fake(rig.link, "--fake-tide"));
    EXPECT_FALSE(rig.key(SDLK_1));
    EXPECT_FALSE(rig.screen.gameOverText());
    rig.draw();
    EXPECT_EQ(rig.screen.client(), nullptr);
}

// The game-over screen's words: none outside a run, the Tide's notice for
// a fall in the run, and a closed screen once the run's results are in.
TEST(TideScreen, TheGameOverScreenInARun) {
    Rig rig;
    const Bytes fall = {0xF0, 0x02, 0, 0, 0, 0, 7, 0, 1, 0, 0, 0, 0, 0};
    const auto receive = [&rig](const Bytes& m) { rig.client.modeHandlers.at(0xF5)(m); };
    EXPECT_FALSE(rig.screen.gameOverText());
    receive(qor::modes::tide::makeRunState(1));
    rig.client.world.apply(fall.data(), fall.size(), 10);
    const auto out = rig.screen.gameOverText();
    ASSERT_TRUE(out);
    EXPECT_EQ(out->title, "The Tide Takes You");
    // Its words name the box's own buttons.
    EXPECT_NE(out->text.find("{continue}:"), std::string::npos) << out->text;
    EXPECT_EQ(out->text.find("OK"), std::string::npos) << out->text;
    EXPECT_FALSE(out->hidden);
    EXPECT_FALSE(out->keepDetail);
    receive(qor::modes::tide::makeResults({}));
    const auto end = rig.screen.gameOverText();
    ASSERT_TRUE(end);
    EXPECT_TRUE(end->hidden);
}

TEST(TideScreen, TheWholeSwitchWordsAndTheScenes) {
    Rig rig;
    for (const char* word : {"--fake-tid", "--fake-tide-resultsx", "--fake-tide-", "--FAKE-TIDE"})
        EXPECT_FALSE(rig.screen.fake(rig.link, word)) << word;
    EXPECT_TRUE(rig.screen.fake(rig.link, "--fake-tide"));
    ASSERT_TRUE(rig.tide.stats);
    EXPECT_EQ(rig.tide.offer.items.size(), 3u);
    EXPECT_FALSE(rig.tide.results);
    rig.draw();
    EXPECT_FALSE(rig.screen.resultsShown());
    EXPECT_TRUE(rig.screen.fake(rig.link, "--fake-tide-results"));
    rig.draw(false);
    EXPECT_TRUE(rig.screen.resultsShown()) << "noticed while the HUD is off";
    EXPECT_TRUE(rig.screen.fake(rig.link, "--fake-tide-ask"));
    EXPECT_TRUE(rig.tide.askingDifficulty);
    EXPECT_EQ(rig.tide.difficulty, 1);
    rig.draw();
}

TEST(TideScreen, RoutingBetweenTheQuestionTheResultsAndTheCards) {
    Rig rig;
    rig.screen.fake(rig.link, "--fake-tide");
    rig.tide.results = TideUi::sampleResults();
    ++rig.tide.resultsVersion;
    rig.tide.difficulty = 1;
    rig.tide.askingDifficulty = true;
    rig.draw();
    ASSERT_TRUE(rig.screen.resultsShown());

    EXPECT_TRUE(rig.key(SDLK_5) == false) << "5: past the question and the three cards";
    EXPECT_TRUE(rig.key(SDLK_ESCAPE));
    EXPECT_FALSE(rig.tide.askingDifficulty) << "Escape closes the question first";
    EXPECT_TRUE(rig.sent.empty());
    EXPECT_TRUE(rig.screen.resultsShown());

    // Digit 2 with the results and the offer open: the second card.
    EXPECT_TRUE(rig.key(SDLK_2));
    ASSERT_EQ(rig.sent.size(), 1u);
    EXPECT_EQ(rig.sent[0], (Bytes{0xF5, 5, 3, 0, 1, 10, 0}));
    EXPECT_TRUE(rig.screen.resultsShown());
    EXPECT_TRUE(rig.tide.offer.items.empty());

    // Enter with an offer open closes the results; the offer stays.
    rig.tide.offer = TideUi::sampleOffer();
    EXPECT_TRUE(rig.key(SDLK_RETURN, true) == false) << "a repeat goes nowhere";
    EXPECT_TRUE(rig.key(SDLK_RETURN));
    EXPECT_FALSE(rig.screen.resultsShown());
    EXPECT_EQ(rig.tide.offer.items.size(), 3u);
    EXPECT_EQ(rig.sent.size(), 1u);

    // A click between two cards inside the panel: taken, nothing chosen.
    const OfferLayout l = offerLayout(1280, 800, 1, 3, rig.small(), tideTextSize(*rig.font, 10, 15, 1));
    EXPECT_TRUE(rig.click(l.cards[0].x + l.cards[0].w + 2, l.cards[0].y + 10));
    EXPECT_EQ(rig.sent.size(), 1u);
    EXPECT_FALSE(rig.click(l.panel.x - 5, l.panel.y)) << "outside the panel";
    EXPECT_TRUE(rig.click(l.cards[2].x + 5, l.cards[2].y + 5));
    ASSERT_EQ(rig.sent.size(), 2u);
    EXPECT_EQ(rig.sent[1][4], 2);
    EXPECT_FALSE(rig.key(SDLK_1)) << "no offer now";
}

TEST(TideScreen, EscapeClosesTheQuestionThenTheResults) {
    Rig rig;
    rig.screen.fake(rig.link, "--fake-tide-results");
    rig.screen.fake(rig.link, "--fake-tide-ask");
    rig.draw();
    EXPECT_TRUE(rig.key(SDLK_ESCAPE));
    EXPECT_FALSE(rig.tide.askingDifficulty);
    EXPECT_TRUE(rig.screen.resultsShown());
    EXPECT_TRUE(rig.key(SDLK_ESCAPE));
    EXPECT_FALSE(rig.screen.resultsShown());
    EXPECT_FALSE(rig.key(SDLK_ESCAPE)) << "nothing open: the game's";
    rig.tide.stats = TideUi::sampleStats(0);
    ++rig.tide.statsVersion;
    rig.draw();
    EXPECT_FALSE(rig.screen.resultsShown()) << "only new results open them again";
    EXPECT_TRUE(rig.sent.empty());
}

TEST(TideScreen, TheQuestionsAnswers) {
    Rig rig;
    rig.tide.difficulty = 1;
    rig.tide.askingDifficulty = true;
    EXPECT_TRUE(rig.key(SDLK_RETURN));
    ASSERT_EQ(rig.sent.size(), 1u);
    EXPECT_EQ(rig.sent[0], (Bytes{0xF5, 7, 1, 0, 1})) << "Enter answers the one set now";
    EXPECT_FALSE(rig.tide.askingDifficulty);
    rig.tide.askingDifficulty = true;
    const QuestionLayout q = questionLayout(1280, 800, 1, rig.small(), tideTextSize(*rig.font, 10, 16, 1));
    EXPECT_TRUE(rig.click(q.rows[0].x + 5, q.rows[0].y + q.rows[0].h + 1)) << "the gap between rows";
    EXPECT_TRUE(rig.tide.askingDifficulty);
    EXPECT_TRUE(rig.click(q.rows[3].x + 5, q.rows[3].y + 5));
    EXPECT_EQ(rig.sent.back(), (Bytes{0xF5, 7, 1, 0, 3}));
    rig.tide.askingDifficulty = true;
    EXPECT_TRUE(rig.click(q.cancel.x + 2, q.cancel.y + 2));
    EXPECT_FALSE(rig.tide.askingDifficulty);
    EXPECT_EQ(rig.sent.size(), 2u) << "a cancel sends nothing";
}

TEST(TideScreen, HostileStateDrawsWithinItsTables) {
    Rig rig;
    qor::client::TideStats s = TideUi::sampleStats(2);
    s.weapons.assign(255, {36, 255, 100, 50});
    s.passives = {9, 9, 9, 9, 9, 9, 9, 9};
    qor::client::TideOffer o;
    o.levelAndSeconds = 255 | 255 << 8;
    o.items = {{0, 36, 255}, {1, 5, 1}, {2, 200, 1}};
    qor::client::TideResults r = TideUi::sampleResults();
    r.lines.assign(12, {std::string(32, 'W'), 999, 999, std::vector<qor::modes::tide::ResultWeapon>(30, {36, 9})});
    rig.tide.setTestState(s, o, r);
    rig.tide.difficulty = 3;
    rig.tide.askingDifficulty = true;
    for (const auto& [w, h] : std::vector<std::pair<int, int>>{{1280, 800}, {320, 200}, {1, 1}, {3840, 2160}})
        rig.screen.drawScreen(rig.link, rig.renderer, rig.frame(w, h));
    SUCCEED();
}

} // namespace
} // namespace qorsdl
