// The Tide's difficulty question in the lobby: four rows, the one set now
// marked, and a Cancel button.
#include "qorsdl/src/mode_screens/tide_screen.h"

#include "modes/tide_data/tide_names.h"
#include "qorsdl/src/draw/font.h"

#include "modes/tide/client/tide_client.h"

#include <cmath>

namespace qorsdl {

using qor::server::tideDifficultyAbout;
using qor::server::tideDifficultyName;

using namespace tidecolour;

namespace {

constexpr std::array<std::uint32_t, 4> kRowColours{rgba(120, 200, 120, 255), rgba(230, 200, 90, 255),
                                                   rgba(240, 130, 60, 255), rgba(230, 70, 70, 255)};

} // namespace

QuestionLayout questionLayout(int width, int height, float s, TideTextSize small, TideTextSize title) {
    QuestionLayout l;
    l.small = small;
    l.title = title;
    const float panelW = roundHalfAway(420 * s);
    const float rowH = roundHalfAway(2 * small.line + 10 * s);
    l.header = 10 * s + title.line + small.line;
    const float buttonH = small.line + 8 * s;
    const float panelH = 24 * s + l.header + 4 * (rowH + 4 * s) + 8 * s + buttonH;
    const float left = std::floor((static_cast<float>(width) - panelW) * 0.5f);
    const float top = std::floor((static_cast<float>(height) - panelH) * 0.5f - 30 * s);
    l.panel = {left, top, panelW, panelH};
    for (std::size_t i = 0; i < 4; ++i)
        l.rows[i] = {left + 12 * s, top + 12 * s + l.header + static_cast<float>(i) * (rowH + 4 * s), panelW - 24 * s,
                     rowH};
    const float cancelW = roundHalfAway(90 * s);
    l.cancel = {left + (panelW - cancelW) * 0.5f, top + panelH - 12 * s - buttonH, cancelW, buttonH};
    return l;
}

void TideUi::drawQuestion(Font& font, SDL_Renderer* renderer, const HudFrame& frame) {
    if (!client_->askingDifficulty)
        return;
    const float s = frame.scale;
    const std::uint8_t c = client_->difficulty;
    const QuestionLayout l =
        questionLayout(frame.width, frame.height, s, tideSmallSize(font, s), tideTextSize(font, 10, 16, s));
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    fillBox(renderer, l.panel, rgba(8, 6, 16, 235));
    outlineBox(renderer, l.panel, rgba(120, 100, 160, 255));
    const float titleY = l.panel.y + 12 * s;
    drawCentred(font, "Begin the run at which difficulty?", l.title.size, kGold, l.panel.x, l.panel.w, titleY);
    drawCentred(font, "Click one, or press 1-4 (Enter: the one marked). Everyone here comes along.", l.small.size,
                kGrey, l.panel.x, l.panel.w, titleY + l.title.line);
    const auto widthAt = [&font, &l](std::string_view t) { return font.measure(t, l.small.size); };
    for (std::uint8_t i = 0; i < 4; ++i) {
        const SDL_FRect& row = l.rows[i];
        const bool over = inside(row, frame.mouseX, frame.mouseY);
        fillBox(renderer, row, over ? rgba(40, 34, 60, 240) : rgba(20, 18, 34, 240));
        outlineBox(renderer, row, over || i == c ? kGold : rgba(70, 64, 100, 255));
        std::string line = std::to_string(i + 1) + ".  " + std::string(tideDifficultyName(i));
        if (i == c)
            line += "   (set now)";
        font.draw(line, l.small.size, kRowColours[i], row.x + 8 * s, row.y + 4 * s);
        font.draw(fitWholeCharacters(std::string(tideDifficultyAbout(i)), widthAt, row.w - 24 * s), l.small.size, kGrey,
                  row.x + 20 * s, row.y + 4 * s + l.small.line);
    }
    drawTideButton(renderer, font, l.cancel, "Cancel", l.small, frame.mouseX, frame.mouseY);
}

TideUi::Answer TideUi::questionInput(Font& font, const SDL_Event& event, int width, int height, float s) {
    Answer a;
    if (!client_ || !client_->askingDifficulty)
        return a;
    if (event.type == SDL_EVENT_KEY_DOWN) {
        if (event.key.repeat)
            return a;
        const SDL_Keycode k = event.key.key;
        if (k >= SDLK_1 && k <= SDLK_4)
            a.chosen = static_cast<std::uint8_t>(k - SDLK_1);
        else if (k >= SDLK_KP_1 && k <= SDLK_KP_4)
            a.chosen = static_cast<std::uint8_t>(k - SDLK_KP_1);
        else if (k == SDLK_RETURN || k == SDLK_KP_ENTER)
            a.chosen = client_->difficulty;
        else if (k == SDLK_ESCAPE)
            a.cancelled = true;
        a.consumed = a.chosen || a.cancelled;
        return a;
    }
    if (event.type == SDL_EVENT_MOUSE_BUTTON_DOWN && event.button.button == SDL_BUTTON_LEFT) {
        const QuestionLayout l =
            questionLayout(width, height, s, tideSmallSize(font, s), tideTextSize(font, 10, 16, s));
        const float x = event.button.x, y = event.button.y;
        if (!inside(l.panel, x, y))
            return a;
        a.consumed = true;
        for (std::uint8_t i = 0; i < 4; ++i)
            if (inside(l.rows[i], x, y))
                a.chosen = i;
        if (inside(l.cancel, x, y))
            a.cancelled = true;
    }
    return a;
}

} // namespace qorsdl
