#pragma once

// The Zavede Zire's mode screen: over the Tide client's state it draws the
// run bar, the level-up cards with their countdown, the results of a run
// and the lobby's difficulty question, routes clicks and keys to them, and
// answers through the client's pick and difficulty sends. Three test
// switches fill the client with samples so that each screen can be looked
// at without a host. The layouts are pure functions of the output size, the
// HUD scale and the font's sizes, shared by drawing and hit tests.

#include "qorsdl/src/mode_screens/mode_ui.h"
#include "qorsdl/src/mode_screens/mode_ui_table.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qor::client {
class TideClient;
struct TideStats;
struct TideOffer;
struct TideResults;
} // namespace qor::client

namespace qorsdl {

class Font;
struct Sprite;

namespace tidecolour {
constexpr std::uint32_t rgba(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
    return r | g << 8 | b << 16 | a << 24;
}
inline constexpr std::uint32_t kWhite = rgba(235, 235, 235, 255);
inline constexpr std::uint32_t kGrey = rgba(160, 160, 170, 255);
inline constexpr std::uint32_t kGold = rgba(255, 205, 70, 255);
inline constexpr std::uint32_t kRed = rgba(240, 80, 70, 255);
inline constexpr std::uint32_t kBlue = rgba(110, 175, 255, 255);
} // namespace tidecolour

// A pixel size and its line height.
struct TideTextSize {
    int size = 10;
    float line = 12;
};
// The small size of every Tide screen (at least 8, 11 s high) and another
// (at least `minimum`, `height` s high).
TideTextSize tideSmallSize(Font& font, float scale);
TideTextSize tideTextSize(Font& font, int minimum, float height, float scale);

// "12:14" for 734 seconds: minutes without leading zeros, seconds in two.
std::string clockText(std::uint32_t seconds);
// Halves away from zero, as the screens round.
float roundHalfAway(float v);
// Whether (px, py) lies inside the rectangle (right and bottom edges out).
bool inside(const SDL_FRect& r, float px, float py);
// A text cut by whole UTF-8 characters until it fits the width; a single
// character is never cut.
std::string fitWholeCharacters(std::string text, const std::function<float(std::string_view)>& width, float most);

// Where the run bar puts its rows: the experience bar, the first line (the
// clock with the level, the stage and the slain), the guardian's line and
// the icon row; `bottom` is the first pixel row below the icons.
struct RunBarLayout {
    TideTextSize small, clock, badge;
    float barH = 0, y1 = 0, y1s = 0, y2 = 0, rowY = 0;
    float iconSize = 0, passiveSize = 0, gap = 0;
    float bottom = 0;
};
RunBarLayout runBarLayout(Font& font, float scale);
// The x of each text of the first line.
struct RunBarFirstLine {
    std::string clock, level, slain, stage; // stage empty before the second
    float clockX = 0, clockW = 0, levelX = 0, slainX = 0, stageX = 0;
};
RunBarFirstLine runBarFirstLine(Font& font, const qor::client::TideStats& s, int width, const RunBarLayout& layout,
                                float scale);
// The rectangles the two text lines cover: the first line from its leftmost
// text to the end of the slain, and the guardian's line.
std::array<SDL_FRect, 2> runBarTextLines(Font& font, const qor::client::TideStats& s, int width, float scale);

// The run bar: the experience fill's width, the wait sweep's part still to
// wait (none when nothing is drawn) and its fan's angle list, and a point
// on a box's edge at an angle clockwise from straight up.
float experienceFill(std::uint16_t xp, std::uint16_t xpNext, int width);
// The run bar's line of the night's guardian and dawn, and its colour.
std::string guardianLine(const qor::client::TideStats& s, std::uint32_t& colour);
std::optional<float> sweepAngle(std::uint16_t left, std::uint16_t wait, float elapsedFrames);
std::vector<float> sweepAngles(float angle);
std::array<float, 2> squareEdgePoint(float angle, const SDL_FRect& box);

struct OfferLayout {
    TideTextSize small, title;
    SDL_FRect panel{};
    std::vector<SDL_FRect> cards;
    float header = 0;
};
OfferLayout offerLayout(int width, int height, float scale, std::size_t picks, TideTextSize small, TideTextSize title);

struct ResultsLayout {
    TideTextSize small, title;
    SDL_FRect panel{}, ok{};
};
ResultsLayout resultsLayout(int width, int height, float scale, std::size_t rows, TideTextSize small,
                            TideTextSize title);

struct QuestionLayout {
    TideTextSize small, title;
    SDL_FRect panel{}, cancel{};
    std::array<SDL_FRect, 4> rows{};
    float header = 0;
};
QuestionLayout questionLayout(int width, int height, float scale, TideTextSize small, TideTextSize title);

// The seconds of an offer's wait still left at a tick: whole seconds passed
// since it was seen (signed, so a tick before that leaves the full wait),
// never below 0.
std::int64_t offerSecondsLeft(std::uint8_t seconds, std::uint64_t ticks, std::uint64_t since);

// The card a key stands for (from 0; 1-9 and the keypad's), if any.
std::optional<std::size_t> digitCard(const SDL_Event& event);

class TideUi : public ModeUi {
public:
    using Icon = std::function<Sprite*(std::uint8_t)>;
    // The outcome of the question's input.
    struct Answer {
        bool consumed = false;
        std::optional<std::uint8_t> chosen;
        bool cancelled = false;
    };
    // The outcome of the results' and cards' input.
    struct Choice {
        bool consumed = false;
        std::optional<std::size_t> card;
    };

    explicit TideUi(ModeScreenLink& link);
    ~TideUi() override;

    void bind(qor::modes::ClientMode* mode) override;
    void update(ModeScreenLink& link) override;
    bool handleEvent(ModeScreenLink& link, const SDL_Event& event, int width, int height, float hudScale) override;
    void drawScreen(ModeScreenLink& link, SDL_Renderer* renderer, const HudFrame& frame) override;
    std::optional<GameOverText> gameOverText() override;
    float topTaken(ModeScreenLink& link, const HudFrame& frame) override;
    bool fake(ModeScreenLink& link, std::string_view switchWord) override;

    // The serials seen and whether the results are open (after the change
    // tracking of a draw).
    void noteChanges(std::uint64_t ticks);
    qor::client::TideClient* client() const { return client_; }
    bool resultsShown() const { return resultsShown_; }

    // The sample state of the test scenes.
    static qor::client::TideStats sampleStats(std::uint8_t phase);
    static qor::client::TideOffer sampleOffer();
    static qor::client::TideResults sampleResults();

    // Input of each screen (the font must be set).
    Answer questionInput(Font& font, const SDL_Event& event, int width, int height, float scale);
    Choice resultsAndOfferInput(Font& font, const SDL_Event& event, int width, int height, float scale);

private:
    Font* font() const;
    void drawRunBar(Font& font, SDL_Renderer* renderer, const HudFrame& frame);
    void drawOffer(Font& font, SDL_Renderer* renderer, const HudFrame& frame);
    void drawResults(Font& font, SDL_Renderer* renderer, const HudFrame& frame);
    void drawQuestion(Font& font, SDL_Renderer* renderer, const HudFrame& frame);
    Choice offerInput(Font& font, const SDL_Event& event, int width, int height, float scale);
    Sprite* pickIcon(std::uint8_t kind, std::uint8_t id) const;
    std::string pickName(std::uint8_t kind, std::uint8_t id) const;

    ModeScreenLink& link_;
    Icon weaponIcon_;
    Icon passiveIcon_;
    std::uint32_t statsSeen_ = 0;
    std::uint64_t statsSince_ = 0;
    std::uint32_t offerSeen_ = 0;
    std::uint64_t offerSince_ = 0;
    std::uint32_t resultsSeen_ = 0;
    bool resultsShown_ = false;
    // The bars were emptied for this bound run.
    bool barsEmptied_ = false;
    qor::client::TideClient* client_ = nullptr;
};

// Shared by the four screens: an icon in a box (a lettered box when there
// is no picture), a level badge in a box's corner, and the Tide button.
void drawIconBox(SDL_Renderer* renderer, Font& font, Sprite* sprite, std::string_view name, int size,
                 const SDL_FRect& box);
void drawLevelBadge(SDL_Renderer* renderer, Font& font, const SDL_FRect& box, unsigned number, TideTextSize badge,
                    float scale);
void drawTideButton(SDL_Renderer* renderer, Font& font, const SDL_FRect& button, std::string_view label,
                    TideTextSize small, float mouseX, float mouseY);
void fillBox(SDL_Renderer* renderer, const SDL_FRect& r, std::uint32_t colour);
void outlineBox(SDL_Renderer* renderer, const SDL_FRect& r, std::uint32_t colour);
// Text centred across [left, left + width) at y.
void drawCentred(Font& font, std::string_view text, int size, std::uint32_t colour, float left, float width, float y);

// Appends the "tide" entry with its three test switches.
void registerModeUi_tide(std::vector<ModeUiEntry>& table);

} // namespace qorsdl
