#include "qorsdl/src/ingame/quick_bar.h"

#include "client/world.h"
#include "qor/strings/string_table.h"
#include "qor/strings/text_conversion.h"
#include "qor/things/thing_db.h"

#include <algorithm>

namespace qorsdl {

std::string QuickBar::text(std::string_view key, std::string_view file) const {
    if (!strings)
        return {};
    std::string sectioned(file);
    sectioned += ':';
    sectioned += key;
    if (auto found = strings->text(sectioned))
        return qor::strings::toUtf8(*found);
    if (auto found = strings->text(key))
        return qor::strings::toUtf8(*found);
    return {};
}

std::string QuickBar::valueName(std::uint32_t value, bool warriorBar) const {
    if (value == 0)
        return {};
    if ((value & 0x10000) || warriorBar) {
        const std::uint32_t id = (value & 0x10000) ? (value & 0xFFFF) : value;
        if (id < 1 || id > things_.abilities.size())
            return {};
        return text(things_.abilities[id - 1].title, "");
    }
    const auto* spell = things_.spell(value);
    return spell ? text(spell->title, "") : std::string();
}

std::string QuickBar::tooltip(const qor::client::World& world, std::uint16_t myId, const BookView& view, int w,
                              float mx, float my, int h) const {
    const auto hit = hitTest(world, myId, view, w, h, mx, my);
    if (!hit)
        return {};
    const HudPlayer p = hudPlayer(world, myId, view);
    const qor::player::SpellSets* bar = view.spellBar;
    switch (hit->code) {
        case 0:
            if (!bar || hit->set < 0 || hit->set > 4 || hit->sub < 0 || hit->sub > 4)
                return {};
            return valueName(bar->sets[static_cast<std::size_t>(hit->set)][static_cast<std::size_t>(hit->sub)].id,
                             p.warriorBar);
        case 1: {
            const bool onMe =
                bar && bar->sets[static_cast<std::size_t>(hit->set)][static_cast<std::size_t>(hit->sub)].flag;
            return text(onMe ? "ToolTipCastOnMe" : "ToolTipCastAtOther", "guispell.c");
        }
        case 2:
            return text("ToolTipPrevSpellSet", "guispell.c");
        case 3:
            return text("ToolTipNextSpellSet", "guispell.c");
        case 4:
            return text("ToolTipAllSpellSets", "guispell.c");
        case 5: {
            if (!bar)
                return {};
            const int set = std::min<int>(bar->currentTrapSet, 2);
            return valueName(bar->trapSets[static_cast<std::size_t>(set)][static_cast<std::size_t>(hit->sub)].id,
                             false);
        }
        case 6:
            return text("ToolTipPrevTrap", "guispell.c");
        case 7:
            return text("ToolTipNextTrap", "guispell.c");
        case 8:
            return text("ToolTipTrapConstruct", "guispell.c");
        case 9:
            return text(p.playerClass == 2 ? "ToolTipSummonBomber" : "ToolTipLayTrap", "guispell.c");
        case 10: {
            const HudLayout l = hudLayout(w, h);
            const bool mana = !p.warriorBar && mx / l.scale >= l.width - 31;
            return text(mana ? "ToolTipMana" : "ToolTipHealth", "guimeter.c");
        }
        case 11: {
            static constexpr const char* kPotions[] = {"HealthSlotTT", "ManaSlotTT", "CurePoisonSlotTT"};
            return text(kPotions[std::clamp(hit->sub, 0, 2)], "guimeter.c");
        }
        case 12:
            return text(view.bookOpen ? "CloseSpellbookTT" : "OpenSpellbookTT", "guispell.c");
        case 13: {
            const int team = hit->sub + 1;
            const std::uint8_t s = team >= 1 && team <= 16 ? world.flagState[static_cast<std::size_t>(team - 1)] : 0;
            const bool own = p.hasRecord && p.team == team;
            if (s == 1)
                return text(own ? "YourFlagCarriedTT" : "TheirFlagCarriedTT", "gui_ctf.c");
            if (s == 2)
                return text("FlagAwayTT", "gui_ctf.c");
            return text("FlagHomeTT", "gui_ctf.c");
        }
        default:
            return {};
    }
}

} // namespace qorsdl
