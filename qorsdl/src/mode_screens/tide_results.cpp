// The Tide's results: the run's outcome, time, stage and elites, the
// guardian's fate and a row per player, until OK, Enter or Escape.
#include "qorsdl/src/mode_screens/tide_screen.h"

#include "modes/tide_data/tide_names.h"
#include "qorsdl/src/draw/font.h"

#include "modes/tide/client/tide_client.h"

#include <cmath>

namespace qorsdl {

using qor::server::tideWeaponName;

using namespace tidecolour;

ResultsLayout resultsLayout(int width, int height, float s, std::size_t rows, TideTextSize small, TideTextSize title) {
    ResultsLayout l;
    l.small = small;
    l.title = title;
    const float panelW = roundHalfAway(470 * s);
    const float n = static_cast<float>(rows + 1);
    const float panelH = title.line + 3 * small.line + 54 * s + n * 24 * s;
    const float left = std::floor((static_cast<float>(width) - panelW) * 0.5f);
    const float top = std::floor((static_cast<float>(height) - panelH) * 0.5f - 30 * s);
    l.panel = {left, top, panelW, panelH};
    const float okW = roundHalfAway(80 * s), okH = small.line + 8 * s;
    l.ok = {left + (panelW - okW) * 0.5f, top + panelH - 12 * s - okH, okW, okH};
    return l;
}

void TideUi::drawResults(Font& font, SDL_Renderer* renderer, const HudFrame& frame) {
    const qor::client::TideResults& r = *client_->results;
    const float s = frame.scale;
    const ResultsLayout l = resultsLayout(frame.width, frame.height, s, r.lines.size(), tideSmallSize(font, s),
                                          tideTextSize(font, 10, 18, s));
    const SDL_FRect& panel = l.panel;
    fillBox(renderer, panel, rgba(8, 6, 16, 235));
    outlineBox(renderer, panel, r.survived ? rgba(170, 140, 60, 255) : rgba(150, 50, 45, 255));
    const float titleY = panel.y + 12 * s;
    if (r.survived)
        drawCentred(font, r.guardianFate == 2 ? "The guardian falls!" : "Dawn breaks!", l.title.size, kGold, panel.x,
                    panel.w, titleY);
    else
        drawCentred(font, "The tide takes everyone", l.title.size, kRed, panel.x, panel.w, titleY);
    std::string summary;
    if (r.stage > 1)
        summary = "Stage " + std::to_string(r.stage) + "   ";
    summary += (r.survived ? "Survived " : "Fell at ") + clockText(r.seconds) + "   " + std::to_string(r.elitesSlain) +
               (r.elitesSlain == 1 ? " elite slain" : " elites slain");
    const float summaryY = titleY + l.title.line;
    drawCentred(font, summary, l.small.size, kWhite, panel.x, panel.w, summaryY);
    std::string fate = r.guardianFate == 2   ? "The night's guardian slain"
                       : r.guardianFate == 0 ? "The night's guardian never came"
                                             : "The night's guardian still stands";
    if (r.guardianFate != 0 && !r.guardian.empty())
        fate += " (" + r.guardian + ")";
    const float fateY = summaryY + l.small.line;
    drawCentred(font, fate, l.small.size, kGrey, panel.x, panel.w, fateY);

    const float tableTop = fateY + l.small.line + 10 * s;
    const float rowH = 24 * s;
    const float x0 = panel.x + 12 * s;
    const float headY = tableTop + (rowH - l.small.line) * 0.5f;
    font.draw("Player", l.small.size, kGrey, x0, headY);
    font.draw("Level", l.small.size, kGrey, x0 + 150 * s, headY);
    font.draw("Slain", l.small.size, kGrey, x0 + 200 * s, headY);
    font.draw("Weapons", l.small.size, kGrey, x0 + 250 * s, headY);
    const auto widthAt = [&font, &l](std::string_view t) { return font.measure(t, l.small.size); };
    for (std::size_t i = 0; i < r.lines.size(); ++i) {
        const auto& row = r.lines[i];
        const float top = tableTop + rowH * static_cast<float>(i + 1);
        const float textY = top + (rowH - l.small.line) * 0.5f;
        fillBox(renderer, {x0 - 4 * s, top, panel.w - 16 * s, rowH - 2 * s}, rgba(22, 20, 36, 200));
        font.draw(fitWholeCharacters(row.name, widthAt, 142 * s), l.small.size, kWhite, x0, textY);
        font.draw(std::to_string(row.level), l.small.size, kBlue, x0 + 150 * s, textY);
        font.draw(std::to_string(row.kills), l.small.size, kWhite, x0 + 200 * s, textY);
        const float side = 18 * s;
        float x = x0 + 250 * s;
        for (const auto& w : row.weapons) {
            if (x + side > panel.x + panel.w - 12 * s)
                break;
            const SDL_FRect box{x, top + 2 * s, side, side};
            drawIconBox(renderer, font, weaponIcon_ ? weaponIcon_(w.kind) : nullptr, tideWeaponName(w.kind),
                        l.small.size, box);
            const std::string level = std::to_string(w.level);
            font.draw(level, l.small.size, kGold, box.x + box.w - 0.6f * widthAt(level),
                      box.y + box.h - 0.7f * l.small.line);
            x += side + 6 * s;
        }
    }
    drawTideButton(renderer, font, l.ok, "OK", l.small, frame.mouseX, frame.mouseY);
}

TideUi::Choice TideUi::resultsAndOfferInput(Font& font, const SDL_Event& event, int width, int height, float s) {
    if (!resultsShown_ || !client_->results)
        return offerInput(font, event, width, height, s);
    Choice c;
    if (event.type == SDL_EVENT_KEY_DOWN) {
        if (event.key.repeat)
            return c;
        const SDL_Keycode k = event.key.key;
        if (k == SDLK_RETURN || k == SDLK_KP_ENTER || k == SDLK_ESCAPE) {
            resultsShown_ = false;
            c.consumed = true;
            return c;
        }
        return offerInput(font, event, width, height, s);
    }
    if (event.type == SDL_EVENT_MOUSE_BUTTON_DOWN && event.button.button == SDL_BUTTON_LEFT) {
        const ResultsLayout l = resultsLayout(width, height, s, client_->results->lines.size(), tideSmallSize(font, s),
                                              tideTextSize(font, 10, 18, s));
        if (inside(l.ok, event.button.x, event.button.y)) {
            resultsShown_ = false;
            c.consumed = true;
        } else if (inside(l.panel, event.button.x, event.button.y)) {
            c.consumed = true;
        } else {
            return offerInput(font, event, width, height, s);
        }
    }
    return c;
}

} // namespace qorsdl
