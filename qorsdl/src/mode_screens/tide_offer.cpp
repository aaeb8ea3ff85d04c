// The Tide's level-up choices: a row of cards in a panel above the middle
// of the screen, chosen with the mouse or the number keys.
#include "qorsdl/src/mode_screens/tide_screen.h"

#include "modes/tide_data/tide_names.h"
#include "qorsdl/src/draw/font.h"

#include "modes/tide/client/tide_client.h"

#include <algorithm>
#include <cmath>

namespace qorsdl {

using qor::server::tidePassiveText;
using qor::server::tideWeaponText;

using namespace tidecolour;

std::int64_t offerSecondsLeft(std::uint8_t seconds, std::uint64_t ticks, std::uint64_t since) {
    const std::int64_t passed = (static_cast<std::int64_t>(ticks) - static_cast<std::int64_t>(since)) / 1000;
    return std::clamp<std::int64_t>(seconds - passed, 0, seconds);
}

OfferLayout offerLayout(int width, int height, float s, std::size_t picks, TideTextSize small, TideTextSize title) {
    OfferLayout l;
    l.small = small;
    l.title = title;
    const float n = static_cast<float>(picks);
    const float cardW = roundHalfAway(180 * s), cardH = roundHalfAway(136 * s), gap = roundHalfAway(14 * s);
    l.header = title.line + small.line + 8 * s;
    const float total = (n - 1) * gap + n * cardW;
    const float left = std::floor((static_cast<float>(width) - total) * 0.5f);
    const float top = std::floor(static_cast<float>(height) * 0.42f - (l.header + cardH) * 0.5f);
    l.panel = {left - 12 * s, top - 12 * s, total + 24 * s, l.header + cardH + 24 * s};
    for (std::size_t i = 0; i < picks; ++i)
        l.cards.push_back({left + static_cast<float>(i) * (cardW + gap), top + l.header, cardW, cardH});
    return l;
}

void TideUi::drawOffer(Font& font, SDL_Renderer* renderer, const HudFrame& frame) {
    const qor::client::TideOffer& offer = client_->offer;
    const float s = frame.scale;
    const OfferLayout l = offerLayout(frame.width, frame.height, s, offer.items.size(), tideSmallSize(font, s),
                                      tideTextSize(font, 10, 15, s));
    fillBox(renderer, l.panel, rgba(6, 8, 20, 215));
    outlineBox(renderer, l.panel, rgba(70, 90, 150, 255));
    const float titleY = l.panel.y + 12 * s;
    drawCentred(font, "Level " + std::to_string(offer.offerLevel()) + "!  Choose one", l.title.size, kGold, l.panel.x,
                l.panel.w, titleY);
    const std::int64_t left = offerSecondsLeft(offer.offerSeconds(), frame.ticks, offerSince_);
    drawCentred(font,
                "Click one, or press 1-" + std::to_string(offer.items.size()) + "   (" + std::to_string(left) +
                    " s, then the first)",
                l.small.size, kGrey, l.panel.x, l.panel.w, titleY + l.title.line);
    for (std::size_t i = 0; i < l.cards.size(); ++i) {
        const SDL_FRect& card = l.cards[i];
        const auto& pick = offer.items[i];
        const bool over = inside(card, frame.mouseX, frame.mouseY);
        fillBox(renderer, card, over ? rgba(34, 36, 70, 240) : rgba(18, 20, 42, 240));
        outlineBox(renderer, card, over ? kGold : rgba(80, 90, 140, 255));
        const SDL_FRect number{card.x + 5 * s, card.y + 5 * s, l.small.line + 2 * s, l.small.line + 2 * s};
        fillBox(renderer, number, rgba(0, 0, 0, 200));
        outlineBox(renderer, number, rgba(120, 120, 150, 255));
        drawCentred(font, std::to_string(i + 1), l.small.size, kWhite, number.x, number.w, number.y + s);
        const float side = roundHalfAway(44 * s);
        const SDL_FRect icon{card.x + (card.w - side) * 0.5f, card.y + 10 * s, side, side};
        const std::string name = pickName(pick.kind, pick.which);
        drawIconBox(renderer, font, pickIcon(pick.kind, pick.which), name, l.title.size, icon);
        const float nameY = icon.y + side + 6 * s;
        drawCentred(font, name, l.title.size, over ? kGold : kWhite, card.x, card.w, nameY);
        const float subY = nameY + l.title.line;
        if (pick.kind == 2)
            drawCentred(font, "Nothing left to learn", l.small.size, kGrey, card.x, card.w, subY);
        else if (pick.level > 1)
            drawCentred(font, "Level " + std::to_string(pick.level - 1) + " > " + std::to_string(pick.level),
                        l.small.size, kBlue, card.x, card.w, subY);
        else
            drawCentred(font, pick.kind == 0 ? "New weapon!" : "New!", l.small.size, kGold, card.x, card.w, subY);
        std::string_view about;
        if (pick.kind == 0)
            about = tideWeaponText(pick.which);
        else if (pick.kind == 1)
            about = tidePassiveText(pick.which);
        else if (pick.kind == 2)
            about = "All your health back.";
        float y = subY + l.small.line + 3 * s;
        for (const std::string& line : font.wrap(about, l.small.size, card.w - 14 * s)) {
            if (y + l.small.line > card.y + card.h - 3 * s)
                break;
            drawCentred(font, line, l.small.size, kGrey, card.x, card.w, y);
            y += l.small.line;
        }
    }
}

TideUi::Choice TideUi::offerInput(Font& font, const SDL_Event& event, int width, int height, float s) {
    Choice c;
    const std::size_t n = client_->offer.items.size();
    if (n == 0)
        return c;
    if (event.type == SDL_EVENT_MOUSE_BUTTON_DOWN && event.button.button == SDL_BUTTON_LEFT) {
        const OfferLayout l = offerLayout(width, height, s, n, tideSmallSize(font, s), tideTextSize(font, 10, 15, s));
        if (!inside(l.panel, event.button.x, event.button.y))
            return c;
        c.consumed = true;
        for (std::size_t i = 0; i < l.cards.size(); ++i)
            if (inside(l.cards[i], event.button.x, event.button.y))
                c.card = i;
        return c;
    }
    if (const auto card = digitCard(event); card && *card < n) {
        c.consumed = true;
        c.card = card;
    }
    return c;
}

} // namespace qorsdl
