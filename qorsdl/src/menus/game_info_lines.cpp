// The game information popup of the game list: its place next to the
// pointer and its label and value lines, taken from a listed game's record.

#include "qorsdl/src/menus/menus.h"

#include "qorsdl/src/browser/browser_screen.h"

#include "qor/things/thing_db.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace qorsdl {
namespace {

// Colours of the game's text palette: labels, team lines, "none" lines and
// disabled spells.
constexpr std::uint8_t kLabelColour = 14, kTeamColour = 6, kNoneColour = 4;
// Spells whose flags carry any of these bits are the ones a host can disable.
constexpr std::uint32_t kDisableableSpell = 0x07000000;
constexpr std::uint32_t kFirstSpell = 1, kLastSpell = 136;

const char* gameTypeName(std::uint32_t flags) {
    if (flags & 0x1000)
        return "Quest";
    if (flags & 0x20)
        return "CTF";
    if (flags & 0x400)
        return "Highlander";
    if (flags & 0x10)
        return "KotR";
    if (flags & 0x40)
        return "Flagball";
    if (flags & 0x80)
        return "Chat";
    return "Arena";
}

} // namespace

std::vector<std::uint32_t> disabledSpells(std::span<const std::uint8_t> allowed, const qor::things::ThingDb* things) {
    std::vector<std::uint32_t> ids;
    // A bitmap too short for the last spell comes from a short record: it
    // says nothing about any spell.
    if (!things || allowed.size() <= kLastSpell / 8)
        return ids;
    for (std::uint32_t id = kFirstSpell; id <= kLastSpell; ++id) {
        if ((allowed[id / 8] >> (id % 8)) & 1)
            continue;
        const qor::things::SpellRecord* spell = things->spell(id);
        if (spell && (spell->flags & kDisableableSpell))
            ids.push_back(id);
    }
    return ids;
}

std::pair<int, int> gameInfoPlace(int x, int y) {
    const int left = std::max(x < 536 ? x - 65 : 470, 216);
    const int top = std::max(y < 352 ? y - 20 : 331, 27);
    return {left, top};
}

void Menus::showGameInfo(const GameInfoRow& row, int width, int height, float pointerX, float pointerY) {
    gui::Window* popup = screen ? screen->find(10033) : nullptr;
    gui::Window* lines = popup ? popup->find(10034) : nullptr;
    if (!lines)
        return;
    const SDL_FPoint at = windows.painter(nullptr, width, height).toLayout(pointerX, pointerY);
    const auto [left, top] = gameInfoPlace(static_cast<int>(at.x), static_cast<int>(at.y));
    int popupX = 0, popupY = 0;
    popup->screenPosition(popupX, popupY);
    popup->x += left - popupX;
    popup->y += top - popupY;

    lines->rows.clear();
    lines->selectedRow = -1;
    const std::uint32_t valueColour = lines->textColor;
    const auto add = [&](std::string text, std::uint32_t colour) {
        lines->rows.push_back({text.empty() ? std::string(" ") : std::move(text), colour, false, 0});
    };
    const auto blank = [&] { add(" ", valueColour); };
    const auto label = [&](const char* name) { add(text(std::string("Rovudude.c:") + name), rowColour(kLabelColour)); };
    const auto none = [&] { add(text("Rovudude.c:None"), rowColour(kNoneColour)); };
    const qor::lobby::FoundGame& game = row.game;

    label("Name");
    add(game.name.empty() ? addressText(game) : game.name, valueColour);
    if (viaLobby) {
        blank();
        label("GameHost");
        add(game.hostLogin, valueColour);
    }
    blank();
    label("Ping");
    add(game.ping ? std::to_string(*game.ping) : std::string("--"), valueColour);
    blank();
    label("GameType");
    add(text(std::string("Rovudude.c:") + gameTypeName(game.gameFlags)), valueColour);
    if (game.gameFlags & 0x1000) {
        blank();
        label("Stage");
        add(std::to_string(game.questValue), valueColour);
    }
    blank();
    label("Map");
    add(game.map, valueColour);
    blank();
    if (game.gameFlags & 0xC000) {
        add(text(game.gameFlags & 0x4000 ? "Rovudude.c:Individual" : "Rovudude.c:Clan"), rowColour(kTeamColour));
        add(text("Rovudude.c:Ladder"), rowColour(kTeamColour));
    }
    blank();
    label("Occupancy");
    add(std::to_string(game.players) + "/" + std::to_string(game.maxPlayers), valueColour);
    if (game.gameFlags & 0x2000) {
        static constexpr const char* kResolutions[] = {"640x480", "800x600", "1024x768"};
        const unsigned resolution = row.resolution & ~0x80u;
        blank();
        label("Resolution");
        add(resolution < 3 ? kResolutions[resolution] : "", valueColour);
        blank();
        label("DisabledSpells");
        const std::vector<std::uint32_t> spells = disabledSpells(row.allowedSpells, thingDb);
        for (const std::uint32_t id : spells)
            add(text(thingDb->spell(id)->title), rowColour(kNoneColour));
        if (spells.empty())
            none();
        const auto rules = [&](const char* name, std::uint32_t allowedMask, const RuleKey& key) {
            blank();
            label(name);
            bool any = false;
            for (std::uint32_t bit = 0; bit < 32; ++bit) {
                if ((allowedMask >> bit) & 1)
                    continue;
                if (const std::optional<std::string> rule = key ? key(bit) : std::nullopt) {
                    add(text(*rule), valueColour);
                    any = true;
                }
            }
            if (!any)
                none();
        };
        rules("DisabledWeapons", row.allowedWeapons, weaponRuleKey);
        rules("DisabledArmor", row.allowedArmour, armourRuleKey);
    }
    scrollGameInfo(0);
    infoAddress = addressText(game);
    popup->show(true);
    windows.modal = popup;
}

Menus::GameInfoRow Menus::GameInfoRow::of(const qor::lobby::FoundGame& game) {
    // The record carries the host's resolution in its extra byte, the
    // allowed spells in its extra bytes and the allowed weapons and armour
    // in its two extra words.
    return {game, game.extraByte, {game.extraBytes.data(), game.extraBytes.size()}, game.extraWordA, game.extraWordB};
}

} // namespace qorsdl
