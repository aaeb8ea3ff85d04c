// The class screen and the colour screen of a new character: the class
// pointed at, the swatches and their drop-down, the preview, and the
// records made from the choices.

#include "qorsdl/src/draw/colour_set.h"
#include "qorsdl/src/gui/controls.h"
#include "qorsdl/src/gui/painter.h"
#include "qorsdl/src/menus/menu_text.h"
#include "qorsdl/src/menus/menus.h"

#include "qor/strings/text_conversion.h"
#include "qor/tables/modifier_db.h"

#include <fmt/format.h>

namespace qorsdl {
namespace {

using Rgb = std::array<std::uint8_t, 3>;

constexpr std::array<std::uint32_t, 32> kHair = {
    0xF3B79F, 0xC7843A, 0xFFAA56, 0x92796A, 0xFFFBBA, 0xF74444, 0x3FBBEF, 0xC4C2B1, 0xFDF666, 0x734D22, 0xE57919,
    0x52443C, 0xEBE589, 0x930000, 0x002544, 0xD6D6D6, 0x956C2B, 0x341900, 0x963700, 0x09000C, 0x969251, 0x8368B3,
    0x79A542, 0x757575, 0x64827D, 0x383028, 0x6C513A, 0x342827, 0x8F8E7C, 0x381D68, 0x0F5800, 0x573535};
constexpr std::array<std::uint32_t, 32> kSkin = {
    0xE9DECD, 0xDEB6A8, 0xDA9A6E, 0xECCAB2, 0x9A8369, 0x755F4A, 0xEFE9C1, 0xE4E4C1, 0xCBB99C, 0xC8A46E, 0xA9834F,
    0xF39E77, 0x734D22, 0x5B3714, 0xF9CD8A, 0xF0EBAB, 0x868F9A, 0x876643, 0x73502E, 0xA55D46, 0x634125, 0x53341D,
    0xA87F54, 0xABA060, 0x8D8876, 0x7F7452, 0x605433, 0xA28164, 0x4E402E, 0x41322D, 0xAB9E74, 0xAF7483};

Rgb rgb(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}

// Swatch, table and first entry.
struct SwatchStart {
    std::uint32_t id;
    std::uint32_t table;
    std::uint32_t entry;
};
constexpr SwatchStart kSwatches[] = {{720, 2, 2},  {721, 1, 9}, {722, 1, 9},  {723, 1, 9},  {724, 1, 9},
                                     {725, 0, 12}, {726, 0, 7}, {727, 0, 19}, {728, 0, 23}, {729, 0, 6}};

bool optionOn(gui::Window* screen, std::uint32_t id) {
    gui::Window* w = screen ? screen->find(id) : nullptr;
    return w && w->enabled();
}

} // namespace

bool Menus::onSelClass(int message, gui::Window& control) {
    if (message == gui::kMouseOn) {
        static constexpr const char* kKeys[] = {"Warrior", "Wizard", "Conjurer"};
        if (control.id >= 601 && control.id <= 603) {
            selectedClass = static_cast<std::int32_t>(control.id);
            characterClass = static_cast<std::uint8_t>(control.id - 601);
            setEnabled(screen, 610, true);
            if (gui::Window* d = screen ? screen->find(605) : nullptr)
                d->text = text(kKeys[characterClass], "SelClass.c");
        }
        return true;
    }
    if (message == gui::kClick) {
        if (control.id == 610 && selectedClass != -1)
            leaveTo(State::SelectColor);
        return true;
    }
    return false;
}

void Menus::setupSelColor() {
    for (std::uint32_t i = 0; i < 32; ++i) {
        const qor::things::Modifier* m = modifiers.find(fmt::format("UserColor{}", i + 1));
        colourTables[0][i] = m ? m->colour : Rgb{};
        colourTables[1][i] = rgb(kHair[i]);
        colourTables[2][i] = rgb(kSkin[i]);
    }
    if (!screen)
        return;
    auto swatchDraw = [this](gui::Window& w, gui::Painter& p) {
        const std::uint32_t v = w.userData;
        Rgb c{};
        if (v <= 0x1FFFFF && (v & 0xFFFF) <= 2)
            c = colourTables[v & 0xFFFF][v >> 16];
        int sx = 0, sy = 0;
        w.screenPosition(sx, sy);
        p.fill(sx, sy, w.width, w.height, c[0] | (c[1] << 8) | (c[2] << 16));
    };
    for (const SwatchStart& s : kSwatches)
        if (gui::Window* w = screen->find(s.id)) {
            w->userData = (s.entry << 16) | s.table;
            w->onDraw = swatchDraw;
        }
    if (gui::Window* name = screen->find(751)) {
        gui::setEntryText(*name, defaultCharacterName());
    }
    if (gui::Window* drop = screen->find(760)) {
        dropDown = windows.detach(drop);
        dropDown->show(false);
        dropDown->status |= gui::status::kAbove;
        for (std::uint32_t id = 761; id <= 792; ++id)
            if (gui::Window* cell = dropDown->find(id))
                cell->onDraw = swatchDraw;
    }
    if (gui::Window* preview = screen->find(740))
        preview->onDraw = [this](gui::Window& w, gui::Painter& p) { drawPreview(w, p); };
}

std::array<std::uint8_t, 3> Menus::swatchColour(std::uint32_t windowId) const {
    const gui::Window* w = screen ? screen->find(windowId) : nullptr;
    if (!w)
        return {};
    const std::uint32_t v = w->userData;
    if (v > 0x1FFFFF || (v & 0xFFFF) > 2)
        return {};
    return colourTables[v & 0xFFFF][v >> 16];
}

void Menus::openDropDown(std::uint32_t swatchId, int x, int y) {
    if (!dropDown)
        return;
    dropDownSwatch = swatchId;
    dropDownTable = swatchId == 720 ? 2 : (swatchId >= 721 && swatchId <= 724 ? 1 : 0);
    for (std::uint32_t i = 0; i < 32; ++i)
        if (gui::Window* cell = dropDown->find(761 + i))
            cell->userData = (i << 16) | dropDownTable;
    dropDown->x = x - dropDown->width;
    dropDown->y = y - dropDown->height / 2;
    dropDown->show(true);
    windows.modal = dropDown;
}

void Menus::closeDropDown(unsigned entry) {
    if (!dropDown)
        return;
    dropDown->show(false);
    windows.modal = nullptr;
    if (entry < 32)
        if (gui::Window* swatch = screen ? screen->find(dropDownSwatch) : nullptr)
            swatch->userData = (entry << 16) | dropDownTable;
}

void Menus::drawPreview(gui::Window& window, gui::Painter& painter) {
    int sx = 0, sy = 0;
    window.screenPosition(sx, sy);
    auto colour = [this](std::uint32_t id) { return swatchColour(id); };
    auto optional = [&](std::uint32_t option, std::uint32_t swatch) {
        return optionOn(screen, option) ? colour(swatch) : colour(720);
    };
    ColourSet body;
    const std::array<Rgb, 7> slots = {Rgb{255, 255, 255}, colour(721),        optional(713, 723), colour(720),
                                      optional(714, 724), optional(712, 722), colour(720)};
    for (int i = 1; i < 7; ++i)
        body.set(i, slots[static_cast<std::size_t>(i)][0], slots[static_cast<std::size_t>(i)][1],
                 slots[static_cast<std::size_t>(i)][2]);
    painter.recolouredImage(optionOn(screen, 711) ? "MaleBase" : "MaleBaldBase", sx, sy, body);
    struct Clothing {
        const char* image;
        const char* armour;
        std::array<std::pair<int, std::uint32_t>, 2> tints; // tint, swatch; swatch 0 for none
    };
    static constexpr Clothing kClothes[] = {
        {"MaleStreetSneakers", "StreetSneakers", {{{1, 728}, {0, 729}}}},
        {"MaleStreetPants", "StreetPants", {{{1, 725}, {0, 0}}}},
        {"MaleStreetShirt", "StreetShirt", {{{1, 726}, {2, 727}}}},
    };
    for (const Clothing& c : kClothes) {
        ColourSet palette;
        if (const qor::things::ItemDef* def = modifiers.armor(c.armour)) {
            for (int i = 0; i < 6; ++i)
                palette.set(i + 1, def->colours[static_cast<std::size_t>(i)][0],
                            def->colours[static_cast<std::size_t>(i)][1], def->colours[static_cast<std::size_t>(i)][2]);
            for (const auto& [tint, swatch] : c.tints) {
                if (swatch == 0)
                    continue;
                const std::uint8_t slot = def->colourSlots[static_cast<std::size_t>(tint)];
                if (slot != 0 && slot < 7) {
                    const Rgb s = colour(swatch);
                    palette.set(slot, s[0], s[1], s[2]);
                }
            }
        }
        painter.recolouredImage(c.image, sx, sy, palette);
    }
}

// A player logged in to the lobby is offered his login's name, the name
// the others there know him by.
std::string Menus::defaultCharacterName() const {
    return lobbyAccount.empty() ? text("DefaultName", "SelColor.c") : lobbyAccount;
}

qor::player::FileInfo Menus::newCharacterInfo(std::u16string& name) {
    gui::Window* entry = screen ? screen->find(751) : nullptr;
    const std::u16string typed = entry ? entry->entryText : std::u16string{};
    name = cleanCharacterName(typed, qor::strings::toUtf16(defaultCharacterName()));
    qor::player::FileInfo info;
    info.version = 12;
    info.characterKind = 0;
    info.level = 0;
    const Rgb skin = swatchColour(720);
    info.colours[0] = optionOn(screen, 711) ? swatchColour(721) : skin;
    info.colours[1] = skin;
    info.colours[2] = optionOn(screen, 712) ? swatchColour(722) : skin;
    info.colours[3] = optionOn(screen, 713) ? swatchColour(723) : skin;
    info.colours[4] = optionOn(screen, 714) ? swatchColour(724) : skin;
    for (std::uint32_t i = 0; i < 5; ++i) {
        const gui::Window* w = screen ? screen->find(725 + i) : nullptr;
        info.clothes[i] = w ? static_cast<std::uint8_t>(w->userData >> 16) : 0;
    }
    info.name = name;
    info.characterClass = characterClass;
    info.sex = 0;
    info.level = 1;
    return info;
}

qor::client::PlayerProfile Menus::profileFor(const qor::player::FileInfo& info) const {
    qor::client::PlayerProfile p = profile;
    p.name = qor::strings::toUtf8(info.name);
    p.playerClass = info.characterClass;
    p.female = info.sex != 0 ? 1 : 0;
    for (std::size_t i = 0; i < 5; ++i)
        for (std::size_t j = 0; j < 3; ++j)
            p.appearance[i * 3 + j] = info.colours[i][j];
    for (std::size_t i = 0; i < 5; ++i)
        p.appearance[15 + i] = info.clothes[i];
    return p;
}

} // namespace qorsdl
