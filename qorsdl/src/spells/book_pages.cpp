// What the open book shows between its frame and its arrows: the list pages,
// the page of a spell, an ability or a creature, the texts and the tooltips.

#include "qorsdl/src/spells/spell_book.h"

#include "qorsdl/src/draw/font.h"
#include "qorsdl/src/draw/sprite_cache.h"
#include "qorsdl/src/ingame/hud_space.h"
#include "qorsdl/src/ingame/quick_bar.h"
#include "qorsdl/src/spells/spell_bars.h"

#include "client/world.h"
#include "qor/player/spell_sets.h"
#include "qor/strings/string_table.h"
#include "qor/strings/text_conversion.h"
#include "qor/things/spells.h"
#include "qor/things/thing_db.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace qorsdl {

namespace {

constexpr std::uint32_t kInk = 0xFF0F0F0Fu;       // the pages' text
constexpr std::uint32_t kForbidden = 0xFF646473u; // a spell the game does not allow
constexpr std::uint32_t kSummonCreature = 134;
constexpr std::uint32_t kManaZeroShown = 0x800000u;
constexpr float kLine = 10;

std::string tableText(const qor::strings::StringTable* strings, std::string_view key) {
    if (!strings || key.empty())
        return {};
    if (const auto found = strings->text(key))
        return qor::strings::toUtf8(*found);
    return {};
}

std::string_view creatureName(std::uint32_t n) {
    return n >= 1 && n <= qor::things::guideEntryCount ? qor::things::guideNames[n - 1] : std::string_view{};
}

// A title or description key of an entry: creature, ability (class 0) or spell.
std::string entryKey(const qor::things::ThingDb& things, std::uint32_t number, bool isCreature, int classForSpell,
                     bool description) {
    if (isCreature) {
        const std::string_view name = creatureName(number);
        if (name.empty())
            return {};
        return fmt::format("{}{}", description ? "creature_desc:" : "creature:", name);
    }
    if (classForSpell == 0) {
        if (number == 0 || number > things.abilities.size())
            return {};
        const auto& a = things.abilities[number - 1];
        return description ? a.description : a.title;
    }
    const auto* spell = things.spell(number);
    if (!spell)
        return {};
    return description ? spell->description : spell->title;
}

} // namespace

std::string SpellBook::text(std::string_view key) const {
    if (strings_) {
        if (auto found = tableText(strings_, fmt::format("guibook.c:{}", key)); !found.empty())
            return found;
        if (auto found = tableText(strings_, key); !found.empty())
            return found;
    }
    return std::string(key);
}

std::string SpellBook::entryTitle(std::uint32_t number, bool isCreature, int classForSpell) const {
    const std::string key = entryKey(things_, number, isCreature, classForSpell, false);
    std::string found = tableText(strings_, key);
    return found.empty() ? key : found;
}

std::string SpellBook::entryDescription(std::uint32_t number, bool isCreature, int classForSpell) const {
    return tableText(strings_, entryKey(things_, number, isCreature, classForSpell, true));
}

bool SpellBook::canSummon(const PlayerView& view) const {
    if (view.playerClass != 2 && !view.mixedBar)
        return false;
    if (view.trapsOff)
        return true;
    if (view.world)
        if (const auto it = view.world->spellLevels.find(kSummonCreature); it != view.world->spellLevels.end())
            return view.everythingKnown || it->second > 0;
    return view.everythingKnown;
}

std::string SpellBook::tooltip(const PlayerView& view, int w, int h, float x, float y) const {
    if (!hitTest(w, h, x, y))
        return {};
    const float s = hudScale(w, h);
    const auto [x0, y0] = corner(static_cast<int>(static_cast<float>(h) / s));
    const float lx = x / s - x0, ly = y / s - y0;
    if (lx >= 253 && lx < 280 && ly >= 61 && ly < 101)
        return text(view.playerClass != 0 || view.mixedBar ? "ToolTipSpellTab" : "ToolTipAbilityTab");
    if (lx >= 257 && lx < 284 && ly >= 15 && ly < 55)
        return text("ToolTipGuideTab");
    return {};
}

SpellBook::PageLayout SpellBook::layoutPages(
    const PlayerView& view, float x0, float y0, const std::function<float(std::string_view)>& measure,
    const std::function<std::vector<std::string>(std::string_view, float)>& wrap) const {
    PageLayout out;
    const auto width = [&](std::string_view t) { return measure ? measure(t) : 0.0f; };
    const auto centred = [&](std::string t, float y, std::uint32_t colour = kInk) {
        const float x = x0 + 24 + (108 - width(t)) / 2;
        out.lines.push_back({std::move(t), x, y, colour});
    };
    const auto wrapped = [&](std::string_view t, float w) {
        return wrap ? wrap(t, w) : std::vector<std::string>{std::string(t)};
    };
    // A title over the left page: one line centred, longer ones from the left.
    const auto drawTitle = [&](const std::string& title, float y) {
        const std::vector<std::string> lines = title.empty() ? std::vector<std::string>{} : wrapped(title, 108);
        if (lines.size() == 1) {
            centred(lines[0], y);
        } else {
            for (std::size_t i = 0; i < lines.size(); ++i)
                out.lines.push_back({lines[i], x0 + 24, y + kLine * static_cast<float>(i), kInk});
        }
        return lines.empty() ? kLine : kLine * static_cast<float>(lines.size());
    };
    const int n = static_cast<int>(entries.size());
    const bool summoner = view.playerClass == 2 || view.mixedBar;

    if (listMode) {
        const long long first = static_cast<long long>(page) * kPerPage;
        for (int r = 0; r < kPerPage; ++r) {
            const long long at = first + r;
            if (at < 0 || at >= n)
                continue;
            const std::uint32_t e = entries[static_cast<std::size_t>(at)];
            std::string title;
            std::uint32_t colour = kInk;
            if (guideTab) {
                title = entryTitle(e, true, 0);
                if (summoner && view.world && !spellAllowed(*view.world, e + 74))
                    colour = kForbidden;
            } else {
                title = entryTitle(e & 0xFFFFu, false, titleClass(e, view));
                if (!isAbilityEntry(e, view) && view.world && !spellAllowed(*view.world, e))
                    colour = kForbidden;
            }
            const float centre = x0 + (r < 10 ? 78.0f : 199.0f);
            const float y = y0 + 19 + 12.0f * static_cast<float>(r % 10);
            out.lines.push_back({title, centre - width(title) / 2, y, colour});
        }
        return out;
    }

    if (index < 0 || index >= n)
        return out;
    const std::uint32_t e = entries[static_cast<std::size_t>(index)];
    const std::uint32_t number = e & 0xFFFFu;
    std::string description;
    std::optional<qor::things::ImageRef> icon;
    if (guideTab) {
        const int size = things_.guideSize(number);
        const std::string sizeText = text(size == 1 ? "Small" : size == 2 ? "Medium" : "Large");
        const int pictureWidth = size == 1 || size == 2 ? 38 : 76;
        const int drop = size == 1 ? 19 : 0;
        const bool summons = canSummon(view);
        if (summons)
            centred(fmt::format("{} {}", text("Size"), sizeText), y0 + 51);
        const float t = drawTitle(entryTitle(number, true, 0), y0 + 63);
        const std::string pictureName = fmt::format("Spellbook{}", creatureName(number));
        if (const auto* record = images_.find(pictureName))
            if (const auto* image = NamedImages::firstImage(*record))
                out.pictures.push_back({*image, x0 + 24 + static_cast<float>((108 - pictureWidth) / 2),
                                        y0 + 65 + t + static_cast<float>(drop)});
        description = entryDescription(number, true, 0);
        if (summons)
            icon = iconImage(things_, number + 74, false, false);
    } else if (isAbilityEntry(e, view)) {
        drawTitle(entryTitle(number, false, 0), y0 + 53);
        description = entryDescription(number, false, 0);
        icon = iconImage(things_, number, true, false);
    } else {
        const int cls = titleClass(e, view);
        const float t = drawTitle(entryTitle(number, false, cls), y0 + 53);
        const auto* spell = things_.spell(number);
        const std::uint32_t flags = spell ? spell->flags : 0;
        const int mana = spell ? spell->manaCost : 0;
        const std::string cost = mana != 0 ? std::to_string(mana) : (flags & kManaZeroShown) ? "0" : "*";
        centred(fmt::format("{} {}", text("ManaCost"), cost), y0 + 57 + t);
        int k = 0;
        for (const auto& [flag, key] : {std::pair<std::uint32_t, const char*>{0x100, "SpellInstant"},
                                        {0x4, "SpellTargeted"},
                                        {0x8, "SpellAtLocation"},
                                        {0x20, "SpellHostile"}})
            if (flags & flag)
                centred(text(key), y0 + 69 + t + kLine * static_cast<float>(k++));
        int level = 0;
        if (view.world)
            if (const auto it = view.world->spellLevels.find(static_cast<std::uint8_t>(number));
                it != view.world->spellLevels.end())
                level = it->second;
        std::string power = text("PowerLevel");
        if (const auto at = power.find("%d"); at != std::string::npos)
            power.replace(at, 2, std::to_string(level));
        else
            power += fmt::format(" {}", level);
        centred(std::move(power), y0 + 79 + t + kLine * static_cast<float>(k));
        description = entryDescription(number, false, cls);
        icon = iconImage(things_, number, false, false);
    }
    if (!description.empty()) {
        const std::vector<std::string> lines = wrapped(description, 92);
        const float d = kLine * static_cast<float>(lines.size());
        const float top = y0 + std::max(17 + std::floor((141 - d) / 2), 52.0f);
        for (std::size_t i = 0; i < lines.size(); ++i)
            out.lines.push_back({lines[i], x0 + 153, top + kLine * static_cast<float>(i), kInk});
    }
    if (icon)
        out.pictures.push_back({*icon, x0 + 63, y0 + 19});
    return out;
}

void SpellBook::drawNamed(SDL_Renderer* renderer, std::string_view name, std::size_t frame, float x, float y,
                          float scale) const {
    if (!sprites_)
        return;
    const auto* record = images_.find(name);
    if (!record)
        return;
    const qor::things::ImageRef* image = nullptr;
    if (record->image)
        image = &*record->image;
    else if (record->animation && !record->animation->frames.empty())
        image = &record->animation->frames[std::min(frame, record->animation->frames.size() - 1)];
    if (image)
        drawSpriteAt(renderer, sprites_->get(*image), x, y, scale);
}

std::optional<std::size_t> SpellBook::turnFrame(std::uint32_t clock) {
    if (turn == 0)
        return std::nullopt;
    const auto* record = images_.find(turn == 1 ? "BookPageForward" : "BookPageBackward");
    if (!record || !record->animation || record->animation->frames.empty()) {
        turn = 0;
        return std::nullopt;
    }
    const auto& a = *record->animation;
    const std::size_t frame = (clock - turnStart) / (static_cast<std::uint32_t>(a.frameDelay) + 1);
    if (frame >= a.frames.size() - 1) {
        turn = 0;
        return std::nullopt;
    }
    return frame;
}

void SpellBook::draw(SDL_Renderer* renderer, const PlayerView& view, int w, int h) {
    if (!renderer)
        return;
    const float s = hudScale(w, h);
    screenHeight = static_cast<int>(static_cast<float>(h) / s);
    sparkles.draw(renderer, view.frameClock, true, s, 0, 0, static_cast<float>(w) / s, static_cast<float>(h) / s);
    if (!isOpen)
        return;
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    const int size = font_ ? font_->sizeForHeight(6, 10, s) : 0;
    const auto [x0, y0] = corner(screenHeight);
    drawNamed(renderer, "BookOfKnowledge", 0, x0 - 24, y0 - 76, s);
    drawNamed(renderer, guideTab ? "GuideTabLit" : "SpellTabLit", 0, x0 - 24, y0 - 76, s);
    if (const auto frame = turnFrame(view.frameClock)) {
        drawNamed(renderer, turn == 1 ? "BookPageForward" : "BookPageBackward", *frame, x0 - 24, y0 - 76, s);
    } else {
        const auto measure = [&](std::string_view t) { return font_ ? font_->measure(t, size) / s : 0.0f; };
        const auto wrap = [&](std::string_view t, float width) {
            return font_ ? font_->wrap(t, size, width * s) : std::vector<std::string>{std::string(t)};
        };
        const PageLayout layout = layoutPages(view, x0, y0, measure, wrap);
        if (sprites_)
            for (const Picture& p : layout.pictures)
                drawSpriteAt(renderer, sprites_->get(p.image), p.x, p.y, s);
        if (font_)
            for (const Line& l : layout.lines)
                font_->draw(l.text, size, l.colour, l.x * s, l.y * s);
    }
    const int n = static_cast<int>(entries.size());
    if (!(listMode && page == 0))
        drawNamed(renderer, "ArrowW", 0, x0 + 24, y0 + 138, s);
    if (!(!listMode && index >= n - 1))
        drawNamed(renderer, "ArrowE", 0, x0 + 233, y0 + 138, s);
}

} // namespace qorsdl
