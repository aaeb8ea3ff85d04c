#include "qorsdl/src/gui/controls.h"
#include "qorsdl/src/gui/window_set.h"

#include "qor/strings/text_conversion.h"

namespace qorsdl::gui {

namespace {

bool isHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool isLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Whether the units from `at` begin with a surrogate pair.
bool pairAt(std::u16string_view text, std::size_t at) {
    return at + 1 < text.size() && isHighSurrogate(text[at]) && isLowSurrogate(text[at + 1]);
}

} // namespace

bool entryFieldKey(Window& field, SDL_Keycode key, bool repeat, SDL_Keymod mod) {
    const bool ctrl = (mod & SDL_KMOD_CTRL) != 0 && (mod & (SDL_KMOD_ALT | SDL_KMOD_GUI)) == 0;
    if (ctrl && key == SDLK_A) {
        field.entryAllSelected = !field.entryText.empty();
        return true;
    }
    if (field.entryAllSelected && (key == SDLK_BACKSPACE || key == SDLK_DELETE)) {
        field.entryText.clear();
        field.entryAllSelected = false;
        return true;
    }
    // A key that moves about the text leaves the whole of it unselected.
    if (key == SDLK_LEFT || key == SDLK_RIGHT || key == SDLK_HOME || key == SDLK_END || key == SDLK_ESCAPE)
        field.entryAllSelected = false;
    if (key == SDLK_BACKSPACE) {
        std::u16string& text = field.entryText;
        if (!text.empty()) {
            // A surrogate pair goes whole: half of one would show as U+FFFD.
            const bool pair = text.size() >= 2 && pairAt(text, text.size() - 2);
            text.resize(text.size() - (pair ? 2 : 1));
        }
        return true;
    }
    if (key == SDLK_RETURN || key == SDLK_KP_ENTER) {
        if (repeat || field.type != kEntryField)
            return false;
        field.notify(kReturnPressed);
        return true;
    }
    return false;
}

void entryFieldText(Window& field, std::string_view utf8) {
    const std::u16string typed = qor::strings::toUtf16(utf8);
    std::u16string& text = field.entryText;
    if (field.entryAllSelected && !typed.empty()) {
        text.clear();
        field.entryAllSelected = false;
    }
    for (std::size_t i = 0; i < typed.size(); ++i) {
        if (pairAt(typed, i)) {
            // Added whole or not at all.
            if (text.size() + 2 <= field.maxLength)
                text.append(typed, i, 2);
            ++i;
            continue;
        }
        if (typed[i] >= 32 && text.size() < field.maxLength)
            text.push_back(typed[i]);
    }
}

void setEntryText(Window& field, std::string_view utf8) {
    std::u16string units = qor::strings::toUtf16(utf8);
    if (units.size() > field.maxLength) {
        std::size_t keep = static_cast<std::size_t>(field.maxLength);
        if (keep > 0 && isHighSurrogate(units[keep - 1]))
            --keep;
        units.resize(keep);
    }
    field.entryText = std::move(units);
    field.entryAllSelected = false;
}

void drawEntryField(WindowSet& set, Window& field, Painter& painter) {
    const Look look(field);
    const int ty = look.sy + look.h / 2 - 8 + (field.largeFont ? 0 : 3);
    int fx = look.sx;
    int fw = look.w;
    if (!field.text.empty()) {
        painter.text(field.text, look.sx + 2, ty, field.largeFont, look.textColour, 0);
        const int lw = painter.textWidth(field.text, field.largeFont);
        fx = look.sx + lw + 6;
        fw = look.w - lw - 6;
    }
    const auto* data = std::get_if<EntryFieldData>(&field.data);
    if (data) {
        const int second = static_cast<std::uint16_t>(data->second);
        if (second >= 1 && second <= 65534 && second < fw) {
            fw = second;
            fx = look.sx + look.w - second;
        }
    }
    std::uint32_t outline = look.frameColour;
    if (field.enabled()) {
        painter.fill(fx + 1, look.sy + 1, fw - 2, look.h - 2, field.backgroundColor);
        if (field.state & kLit)
            outline = field.hiliteColor;
    } else {
        painter.fill(fx + 1, look.sy + 1, fw - 2, look.h - 2, field.disabledColor);
    }
    painter.frame(fx, look.sy, fw, look.h, outline);

    std::u16string shown = data && data->flag ? std::u16string(field.entryText.size(), u'*') : field.entryText;
    std::string utf8 = qor::strings::toUtf8(shown);
    int tw = painter.textWidth(utf8, field.largeFont);
    if (field.has(status::kOneLine) && fw > 9) {
        while (!shown.empty() && tw + 9 >= fw) {
            shown.erase(0, pairAt(shown, 0) ? 2 : 1);
            utf8 = qor::strings::toUtf8(shown);
            tw = painter.textWidth(utf8, field.largeFont);
        }
    }
    const bool focused = set.focus == &field;
    // The selected text stands on the field's hilite colour.
    if (focused && field.entryAllSelected && !shown.empty())
        painter.fill(fx + 4, ty, tw + 2, look.lineHeight, field.hiliteColor);
    painter.text(utf8, fx + 5, ty, field.largeFont, look.textColour, 0);
    if (focused && (SDL_GetTicks() / 267) % 2 == 0)
        painter.fill(fx + 5 + tw, ty, 2, look.lineHeight, field.textColor);
}

} // namespace qorsdl::gui
