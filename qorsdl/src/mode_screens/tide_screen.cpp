// The Tide screen: its registration, binding, change tracking, the routing
// of drawing and input to its four screens, the game-over notice, the test
// scenes, and the helpers the screens share.
#include "qorsdl/src/mode_screens/tide_screen.h"

#include "modes/tide_data/tide_names.h"
#include "qorsdl/src/draw/font.h"
#include "qorsdl/src/draw/sprite.h"
#include "qorsdl/src/draw/sprite_cache.h"
#include "qorsdl/src/mode_screens/mode_screen_link.h"

#include "modes/tide/client/tide_client.h"
#include "qor/things/thing_db.h"

#include <algorithm>
#include <cmath>

namespace qorsdl {

using qor::server::tidePassiveName;
using qor::server::tideWeaponIcon;
using qor::server::tideWeaponName;

using namespace tidecolour;

namespace {

void setColour(SDL_Renderer* renderer, std::uint32_t c) {
    SDL_SetRenderDrawColor(renderer, static_cast<Uint8>(c & 0xFF), static_cast<Uint8>(c >> 8 & 0xFF),
                           static_cast<Uint8>(c >> 16 & 0xFF), static_cast<Uint8>(c >> 24 & 0xFF));
}

// The stock spells whose icons stand for the six passives.
constexpr std::array<std::uint32_t, 6> kPassiveSpells{36, 35, 65, 41, 53, 37};

} // namespace

TideTextSize tideTextSize(Font& font, int minimum, float height, float scale) {
    TideTextSize t;
    t.size = font.sizeForHeight(minimum, height, scale);
    t.line = font.lineHeight(t.size);
    return t;
}

TideTextSize tideSmallSize(Font& font, float scale) {
    return tideTextSize(font, 8, 11, scale);
}

std::string clockText(std::uint32_t seconds) {
    const std::uint32_t rest = seconds % 60;
    return std::to_string(seconds / 60) + ":" + (rest < 10 ? "0" : "") + std::to_string(rest);
}

float roundHalfAway(float v) {
    return std::round(v);
}

bool inside(const SDL_FRect& r, float px, float py) {
    return r.x <= px && px < r.x + r.w && r.y <= py && py < r.y + r.h;
}

std::string fitWholeCharacters(std::string text, const std::function<float(std::string_view)>& width, float most) {
    const auto characters = [](std::string_view t) {
        std::size_t n = 0;
        for (const char c : t)
            n += (static_cast<std::uint8_t>(c) & 0xC0) != 0x80 ? 1 : 0;
        return n;
    };
    while (characters(text) > 1 && width(text) > most) {
        std::size_t end = text.size() - 1;
        while (end > 0 && (static_cast<std::uint8_t>(text[end]) & 0xC0) == 0x80)
            --end;
        text.resize(end);
    }
    return text;
}

void fillBox(SDL_Renderer* renderer, const SDL_FRect& r, std::uint32_t colour) {
    setColour(renderer, colour);
    SDL_RenderFillRect(renderer, &r);
}

void outlineBox(SDL_Renderer* renderer, const SDL_FRect& r, std::uint32_t colour) {
    setColour(renderer, colour);
    SDL_RenderRect(renderer, &r);
}

void drawCentred(Font& font, std::string_view text, int size, std::uint32_t colour, float left, float width, float y) {
    font.draw(text, size, colour, left + (width - font.measure(text, size)) * 0.5f, y);
}

void drawIconBox(SDL_Renderer* renderer, Font& font, Sprite* sprite, std::string_view name, int size,
                 const SDL_FRect& box) {
    if (sprite && sprite->texture && sprite->width > 0 && sprite->height > 0) {
        const float k = std::min(box.h / sprite->height, box.w / sprite->width);
        const SDL_FRect to{box.x + (box.w - sprite->width * k) * 0.5f, box.y + (box.h - sprite->height * k) * 0.5f,
                           sprite->width * k, sprite->height * k};
        drawSprite(renderer, sprite, nullptr, &to);
        return;
    }
    fillBox(renderer, box, rgba(40, 40, 70, 230));
    outlineBox(renderer, box, rgba(90, 90, 140, 255));
    if (!name.empty()) {
        const std::string_view first = name.substr(0, 1);
        font.draw(first, size, kWhite, box.x + (box.w - font.measure(first, size)) * 0.5f,
                  box.y + (box.h - font.lineHeight(size)) * 0.5f);
    }
}

void drawLevelBadge(SDL_Renderer* renderer, Font& font, const SDL_FRect& box, unsigned number, TideTextSize badge,
                    float scale) {
    const std::string t = std::to_string(number);
    const float w = font.measure(t, badge.size);
    const SDL_FRect panel{box.x + box.w - w - 3 * scale, box.y + box.h - badge.line, w + 3 * scale, badge.line};
    fillBox(renderer, panel, rgba(0, 0, 0, 190));
    font.draw(t, badge.size, kGold, panel.x + 1.5f * scale, panel.y);
}

void drawTideButton(SDL_Renderer* renderer, Font& font, const SDL_FRect& button, std::string_view label,
                    TideTextSize small, float mouseX, float mouseY) {
    const bool over = inside(button, mouseX, mouseY);
    fillBox(renderer, button, over ? rgba(60, 55, 30, 255) : rgba(30, 28, 20, 255));
    outlineBox(renderer, button, over ? kGold : rgba(120, 110, 80, 255));
    drawCentred(font, label, small.size, over ? kGold : kWhite, button.x, button.w,
                button.y + (button.h - small.line) * 0.5f);
}

std::optional<std::size_t> digitCard(const SDL_Event& event) {
    if (event.type != SDL_EVENT_KEY_DOWN || event.key.repeat)
        return std::nullopt;
    const SDL_Keycode k = event.key.key;
    if (k >= SDLK_1 && k <= SDLK_9)
        return static_cast<std::size_t>(k - SDLK_1);
    if (k >= SDLK_KP_1 && k <= SDLK_KP_9)
        return static_cast<std::size_t>(k - SDLK_KP_1);
    return std::nullopt;
}

TideUi::TideUi(ModeScreenLink& link) : link_(link) {
    weaponIcon_ = [&link](std::uint8_t weapon) -> Sprite* {
        const qor::things::ThingDb* things = link.things();
        SpriteCache* sprites = link.sprites();
        if (!things || !sprites)
            return nullptr;
        const qor::server::TideData::Icon icon = tideWeaponIcon(weapon);
        if (!icon.item.empty()) {
            const qor::things::ThingType* type = things->find(icon.item);
            return type && type->prettyImage ? sprites->get(*type->prettyImage) : nullptr;
        }
        if (icon.ability >= 1 && static_cast<std::size_t>(icon.ability) <= things->abilities.size())
            return sprites->get(things->abilities[static_cast<std::size_t>(icon.ability) - 1].icons[0]);
        const auto* spell = icon.spell > 0 ? things->spell(static_cast<std::uint32_t>(icon.spell)) : nullptr;
        return spell ? sprites->get(spell->icon) : nullptr;
    };
    passiveIcon_ = [&link](std::uint8_t passive) -> Sprite* {
        const qor::things::ThingDb* things = link.things();
        SpriteCache* sprites = link.sprites();
        if (!things || !sprites || passive >= kPassiveSpells.size())
            return nullptr;
        const auto* spell = things->spell(kPassiveSpells[passive]);
        return spell ? sprites->get(spell->icon) : nullptr;
    };
}

TideUi::~TideUi() = default;

Font* TideUi::font() const {
    return link_.font();
}

void TideUi::bind(qor::modes::ClientMode* mode) {
    client_ = dynamic_cast<qor::client::TideClient*>(mode);
    barsEmptied_ = false;
}

void TideUi::update(ModeScreenLink& link) {
    // A runner's book is emptied as his run begins and his weapons fire on
    // their own: the bars keep nothing he could not use (a character without
    // a file of its own came in with his class's default sets).
    if (!client_ || !client_->stats || barsEmptied_)
        return;
    barsEmptied_ = true;
    link.resetSpellBars();
    SDL_Log("tide: the run begins: the spell bars emptied, as the runner's book is");
}

void TideUi::noteChanges(std::uint64_t ticks) {
    if (!client_)
        return;
    if (client_->statsVersion != statsSeen_) {
        statsSeen_ = client_->statsVersion;
        statsSince_ = ticks;
    }
    if (client_->offerVersion != offerSeen_) {
        offerSeen_ = client_->offerVersion;
        offerSince_ = ticks;
    }
    if (client_->resultsVersion != resultsSeen_) {
        resultsSeen_ = client_->resultsVersion;
        resultsShown_ = client_->results.has_value();
    }
}

void TideUi::drawScreen(ModeScreenLink&, SDL_Renderer* renderer, const HudFrame& frame) {
    if (!client_)
        return;
    noteChanges(frame.ticks);
    if (!frame.shown || !renderer)
        return;
    Font* f = font();
    if (f) {
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
        if (client_->stats)
            drawRunBar(*f, renderer, frame);
        if (!client_->offer.items.empty())
            drawOffer(*f, renderer, frame);
        if (resultsShown_ && client_->results)
            drawResults(*f, renderer, frame);
        drawQuestion(*f, renderer, frame);
    }
}

bool TideUi::handleEvent(ModeScreenLink&, const SDL_Event& event, int width, int height, float hudScale) {
    if (!client_)
        return false;
    Font* f = font();
    if (!f)
        return false;
    const Answer answer = questionInput(*f, event, width, height, hudScale);
    if (answer.consumed) {
        if (answer.chosen)
            client_->askDifficulty(*answer.chosen);
        else if (answer.cancelled)
            client_->askingDifficulty = false;
        return true;
    }
    const Choice choice = resultsAndOfferInput(*f, event, width, height, hudScale);
    if (choice.consumed && choice.card)
        client_->pick(*choice.card);
    return choice.consumed;
}

std::optional<GameOverText> TideUi::gameOverText() {
    if (!client_)
        return std::nullopt;
    using View = qor::client::TideClient::GameOverView;
    const View view = client_->gameOverView();
    if (view == View::Quest)
        return std::nullopt;
    GameOverText t;
    if (view == View::Hidden) {
        t.hidden = true;
        return t;
    }
    t.title = "The Tide Takes You";
    t.text = "You're out of this run. {continue}: watch the others till it ends. {quit}: leave the game.";
    t.keepDetail = false;
    return t;
}

qor::client::TideStats TideUi::sampleStats(std::uint8_t phase) {
    qor::client::TideStats s;
    s.level = 9;
    s.xp = 52;
    s.xpNeeded = 85;
    s.seconds = 734;
    s.dawnAt = 1200;
    s.guardianAt = 1080;
    s.guardianState = phase;
    s.kills = 312;
    s.stage = 2;
    s.weapons = {{1, 3, 36, 20}, {3, 2, 0, 0}, {4, 1, 54, 40}, {9, 2, 600, 480}};
    s.passives = {1, 0, 2, 0, 0, 1};
    return s;
}

qor::client::TideOffer TideUi::sampleOffer() {
    qor::client::TideOffer o;
    o.levelAndSeconds = 10 | 10 << 8;
    o.items = {{0, 5, 1}, {0, 1, 4}, {1, 0, 2}};
    return o;
}

qor::client::TideResults TideUi::sampleResults() {
    qor::client::TideResults r;
    r.survived = false;
    r.guardianFate = 1;
    r.seconds = 2989;
    r.stage = 3;
    r.elitesSlain = 19;
    r.guardian = "Lich Lord";
    r.lines = {{"Jack", 23, 1204, {{1, 5}, {3, 4}, {4, 3}, {9, 2}}}, {"Bramble", 18, 811, {{0, 5}, {2, 3}, {8, 2}}}};
    return r;
}

bool TideUi::fake(ModeScreenLink&, std::string_view switchWord) {
    if (!client_)
        return false;
    if (switchWord == "--fake-tide-ask") {
        client_->difficulty = 1;
        client_->askingDifficulty = true;
        return true;
    }
    if (switchWord == "--fake-tide") {
        client_->setTestState(sampleStats(0), sampleOffer(), std::nullopt);
        return true;
    }
    if (switchWord == "--fake-tide-results") {
        client_->setTestState(sampleStats(1), qor::client::TideOffer{}, sampleResults());
        return true;
    }
    return false;
}

Sprite* TideUi::pickIcon(std::uint8_t kind, std::uint8_t id) const {
    const Icon& icon = kind == 0 ? weaponIcon_ : passiveIcon_;
    if (!icon)
        return nullptr;
    return icon(kind == 0 || kind == 1 ? id : std::uint8_t{3});
}

std::string TideUi::pickName(std::uint8_t kind, std::uint8_t id) const {
    switch (kind) {
        case 0:
            return std::string(tideWeaponName(id));
        case 1:
            return std::string(tidePassiveName(id));
        case 2:
            return "Heal";
        default:
            return {};
    }
}

void registerModeUi_tide(std::vector<ModeUiEntry>& table) {
    ModeUiEntry entry;
    entry.name = "tide";
    entry.makeUi = [](ModeScreenLink& link) -> std::unique_ptr<ModeUi> { return std::make_unique<TideUi>(link); };
    entry.switches = {"--fake-tide", "--fake-tide-results", "--fake-tide-ask"};
    table.push_back(std::move(entry));
}

} // namespace qorsdl
