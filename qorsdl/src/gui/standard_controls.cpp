#include "qorsdl/src/gui/controls.h"
#include "qorsdl/src/gui/window_set.h"

#include <algorithm>
#include <cmath>

namespace qorsdl::gui {

namespace {

bool lit(const Window& w) {
    return (w.state & kLit) != 0;
}
bool pressedBit(const Window& w) {
    return (w.state & kPressed) != 0;
}

// Top-left of a button's label: centred across, 8 above the middle (5 for
// the small font).
void centredLabel(const Window& w, const Look& look, Painter& painter) {
    if (w.text.empty())
        return;
    const int tw = painter.textWidth(w.text, w.largeFont);
    painter.text(w.text, look.sx + look.w / 2 - tw / 2, look.sy + look.h / 2 - 8 + (w.largeFont ? 0 : 3), w.largeFont,
                 look.textColour, look.w);
}

void image(Painter& painter, const Look& look, const std::string& name, int x, int y) {
    painter.imageDimmed(name, x, y, look.greyed);
}

void drawUser(Window& w, const Look& look, Painter& painter) {
    if (w.has(status::kImage))
        painter.image(lit(w) ? w.hiliteImage : w.backgroundImage, look.imageX, look.imageY);
    else
        painter.fill(look.sx, look.sy, look.w, look.h, w.backgroundColor);
}

void drawDropDown(Window& w, const Look& look, Painter& painter) {
    const int ax = look.sx + look.w;
    const int ay = look.sy + (look.h - 13) / 2;
    const bool active = lit(w) || pressedBit(w);
    const char* arrow = !w.enabled() ? "UIScrollDnDis" : active ? "UIScrollDnLit" : "UIScrollDn";
    const auto* things = painter.resources ? painter.resources->things : nullptr;
    if (hasImage(things, arrow)) {
        painter.image(arrow, ax - 14, ay);
    } else {
        const std::uint32_t colour = w.enabled() && active ? w.hiliteColor : w.enabledColor;
        for (int n = 5; n >= 1; --n)
            painter.fill(ax - 9 - n, ay + 9 - n, 2 * n, 1, colour);
    }
    if (w.text.empty())
        return;
    const bool large = w.largeFont && painter.textWidth(w.text, true) < look.w - 19;
    const int tw = painter.textWidth(w.text, large);
    const int r = look.w - 16 - tw;
    painter.text(w.text, r <= 5 ? look.sx + 2 : look.sx + r / 2, look.sy + look.h / 2 - (large ? 8 : 5), large,
                 look.textColour, 0);
}

void drawPushButton(Window& w, const Look& look, Painter& painter) {
    if (w.has(status::kImage)) {
        const std::string& base = w.enabled() ? w.backgroundImage : w.disabledImage;
        const std::string& top = w.enabled() && pressedBit(w) ? w.selectedImage
                                 : w.enabled() && lit(w)      ? w.hiliteImage
                                                              : w.enabledImage;
        image(painter, look, base, look.imageX, look.imageY);
        image(painter, look, top, look.imageX, look.imageY);
    } else {
        std::uint32_t fill = w.backgroundColor;
        std::uint32_t outline = look.frameColour;
        if (w.enabled()) {
            if (pressedBit(w))
                fill = w.selectedColor;
            else if (lit(w))
                outline = w.hiliteColor;
        } else {
            fill = w.disabledColor;
        }
        painter.frame(look.sx, look.sy, look.w, look.h, outline);
        painter.fill(look.sx + 1, look.sy + 1, look.w - 2, look.h - 2, fill);
    }
    if (w.dropDown)
        drawDropDown(w, look, painter);
    else
        centredLabel(w, look, painter);
}

void drawChoice(Window& w, const Look& look, Painter& painter) {
    const bool checkBox = w.type == kCheckBox;
    if (w.has(status::kImage)) {
        const std::string& base = w.enabled() ? w.backgroundImage : w.disabledImage;
        const std::string& top = pressedBit(w)           ? w.selectedImage
                                 : w.enabled() && lit(w) ? w.hiliteImage
                                                         : w.enabledImage;
        const int x = checkBox ? look.sx + w.imageOffsetX + 4 : look.imageX;
        const int y = checkBox ? look.sy + w.imageOffsetY + look.h / 2 - 5 : look.imageY;
        image(painter, look, base, x, y);
        image(painter, look, top, x, y);
    } else {
        painter.frame(look.sx, look.sy, look.h, look.h, lit(w) && !look.greyed ? w.hiliteColor : look.frameColour);
        if (pressedBit(w))
            painter.fill(look.sx + 3, look.sy + 3, look.h - 6, look.h - 6, look.greyed ? kGrey : w.selectedColor);
    }
    if (w.text.empty())
        return;
    if (checkBox)
        painter.text(w.text, look.sx + 20, look.sy + look.h / 2 - look.lineHeight / 2, w.largeFont, look.textColour,
                     look.w);
    else if (w.radioNumber == 0)
        painter.text(w.text, look.sx + 28, look.sy + (look.h - look.lineHeight) / 2, w.largeFont, look.textColour,
                     look.w);
    else
        centredLabel(w, look, painter);
}

// (a × b) / c in 64 bits, truncated toward zero, as a 32-bit offset.
int scaled(std::int64_t a, std::int64_t b, std::int64_t c) {
    return static_cast<int>(std::clamp<std::int64_t>(a * b / c, -2147483647, 2147483647));
}

void drawSlider(Window& w, const Look& look, Painter& painter) {
    const auto* slider = std::get_if<SliderData>(&w.data);
    const bool vertical = w.type == kVertSlider;
    const std::int64_t range = slider ? std::max<std::int64_t>(1, std::int64_t{slider->maximum} - slider->minimum) : 1;
    if (w.has(status::kImage)) {
        int x = look.imageX, y = look.imageY;
        if (slider) {
            const int k = w.knobSize;
            if (vertical)
                y += scaled(std::int64_t{slider->maximum} - w.value, std::int64_t{look.h} - k, range);
            else
                x += scaled(std::int64_t{w.value} - slider->minimum, std::int64_t{look.w} - k, range);
        }
        image(painter, look, lit(w) ? w.hiliteImage : w.enabledImage, x, y);
        return;
    }
    std::uint32_t line = w.enabledColor;
    if (w.enabled()) {
        if (lit(w)) {
            painter.frame(look.sx, look.sy, look.w, look.h, w.hiliteColor);
            line = w.selectedColor;
        }
        painter.fill(look.sx + 1, look.sy + 1, look.w - 2, look.h - 2, w.backgroundColor);
    } else {
        painter.fill(look.sx + 1, look.sy + 1, look.w - 2, look.h - 2, w.disabledColor);
    }
    if (vertical)
        painter.fill(look.sx + look.w / 2 - 1, look.sy + 4, 3, look.h - 8, line);
    else
        painter.fill(look.sx, look.sy + look.h / 2 - 1, look.w, 3, line);
    if (!slider)
        return;
    const std::uint32_t knob = w.enabled() ? w.hiliteColor : w.enabledColor;
    if (vertical) // like the horizontal knob, along the height, the maximum at the top
        painter.fill(look.sx + 1, look.sy + scaled(std::int64_t{slider->maximum} - w.value, look.h - 10, range),
                     look.w - 2, 10, knob);
    else
        painter.fill(look.sx + scaled(std::int64_t{w.value} - slider->minimum, look.w - 10, range), look.sy + 1, 10,
                     look.h - 2, knob);
}

void outlinedText(Painter& painter, const Window& w, const Look& look, const std::string& text, int x, int y, int width,
                  bool outline) {
    if (outline)
        for (const auto& [dx, dy] : {std::pair{-1, -1}, std::pair{1, -1}, std::pair{-1, 1}, std::pair{1, 1}})
            painter.text(text, x + dx, y + dy, w.largeFont, w.selectedColor, width);
    painter.text(text, x, y, w.largeFont, look.textColour, width);
}

void drawStaticText(Window& w, const Look& look, Painter& painter) {
    if (w.has(status::kImage)) {
        painter.image(w.backgroundImage, look.imageX, look.imageY);
        painter.image(w.enabled() ? w.enabledImage : w.disabledImage, look.imageX, look.imageY);
    } else {
        painter.fill(look.sx + 1, look.sy + 1, look.w - 2, look.h - 2,
                     w.enabled() || look.greyed ? w.backgroundColor : w.disabledColor);
        painter.frame(look.sx, look.sy, look.w, look.h, lit(w) && w.enabled() ? w.hiliteColor : look.frameColour);
    }
    if (w.text.empty())
        return;
    const int th = painter.textHeight(w.text, w.largeFont, look.w);
    const int y0 = look.sy + look.h / 2 - th / 2;
    const auto* data = std::get_if<StaticTextData>(&w.data);
    if (!data) {
        painter.text(w.text, look.sx + 2, y0, w.largeFont, look.textColour, look.w);
        return;
    }
    const bool outline = data->second && !look.greyed;
    if (!data->first) {
        outlinedText(painter, w, look, w.text, look.sx + 2, y0, look.w, outline);
    } else if (th > look.lineHeight) {
        int y = y0;
        for (const std::string& line : painter.wrapLines(w.text, w.largeFont, look.w)) {
            const int lw = painter.wrappedWidth(line, w.largeFont, look.w);
            outlinedText(painter, w, look, line, look.sx + (look.w - lw) / 2, y, look.w, outline);
            y += painter.textHeight(line, w.largeFont, look.w) + 1;
        }
    } else {
        const int tw = painter.textWidth(w.text, w.largeFont);
        outlinedText(painter, w, look, w.text, look.sx + (look.w - std::min(tw, look.w)) / 2, y0, look.w, outline);
    }
}

void drawProgressBar(Window& w, const Look& look, Painter& painter) {
    const std::int64_t p = std::clamp(w.progress, 0, 100);
    if (p * look.w <= 99)
        return;
    const int b = static_cast<int>(p * look.w / 100);
    if (!w.has(status::kImage)) {
        painter.fill(look.sx, look.sy, b, look.h, w.enabledColor);
        return;
    }
    SDL_Renderer* renderer = painter.renderer;
    if (!renderer)
        return;
    const bool wasClipped = SDL_RenderClipEnabled(renderer);
    SDL_Rect before{};
    SDL_GetRenderClipRect(renderer, &before);
    const SDL_FRect area = painter.toScreen(look.sx, look.sy, b, look.h);
    const float left = std::floor(area.x), top = std::floor(area.y);
    const SDL_Rect clip{static_cast<int>(left), static_cast<int>(top), static_cast<int>(std::ceil(area.w)),
                        static_cast<int>(std::ceil(area.h))};
    SDL_SetRenderClipRect(renderer, &clip);
    painter.image(w.backgroundImage, look.imageX, look.imageY);
    SDL_SetRenderClipRect(renderer, wasClipped ? &before : nullptr);
}

} // namespace

Look::Look(const Window& window) {
    window.screenPosition(sx, sy);
    w = window.width;
    h = window.height;
    greyed = window.isGreyed();
    textColour = greyed ? kGreyText : window.textColor;
    frameColour = greyed && !isTransparent(window.enabledColor) ? kGrey : window.enabledColor;
    imageX = sx + window.imageOffsetX;
    imageY = sy + window.imageOffsetY;
    lineHeight = window.largeFont ? kLargeLineHeight : kSmallLineHeight;
}

void drawStandard(WindowSet& set, Window& window, Painter& painter) {
    const Look look(window);
    switch (window.type) {
        case kPushButton:
            drawPushButton(window, look, painter);
            break;
        case kRadioButton:
        case kCheckBox:
            drawChoice(window, look, painter);
            break;
        case kVertSlider:
        case kHorzSlider:
            drawSlider(window, look, painter);
            break;
        case kScrollListBox:
            drawListBox(set, window, painter);
            break;
        case kEntryField:
            drawEntryField(set, window, painter);
            break;
        case kStaticText:
            drawStaticText(window, look, painter);
            break;
        case kProgressBar:
            drawProgressBar(window, look, painter);
            break;
        default:
            drawUser(window, look, painter);
            break;
    }
}

void WindowSet::dragSlider(Window* slider, int px, int py) {
    const auto* data = slider ? std::get_if<SliderData>(&slider->data) : nullptr;
    if (!data)
        return;
    // In 64 bits: the range and its products outgrow 32 bits for limits
    // near the ends of the 32-bit range.
    const std::int64_t m = data->minimum, top = data->maximum;
    const std::int64_t range = std::max<std::int64_t>(1, top - m);
    const std::int64_t k = slider->knobSize;
    int sx = 0, sy = 0;
    slider->screenPosition(sx, sy);
    std::int64_t v = 0;
    if (slider->type == kVertSlider)
        v = top - (std::int64_t{py} - k / 2 - sy) * range / std::max<std::int64_t>(1, std::int64_t{slider->height} - k);
    else
        v = m + (std::int64_t{px} - k / 2 - sx) * range / std::max<std::int64_t>(1, std::int64_t{slider->width} - k);
    v = std::clamp(v, std::min(m, top), std::max(m, top));
    if (v != slider->value) {
        slider->value = static_cast<std::int32_t>(v);
        slider->notify(kSliderMoved);
    }
}

void pressReaction(WindowSet& set, Window& window, int px, int py) {
    switch (window.type) {
        case kPushButton:
            window.state |= kPressed;
            break;
        case kEntryField:
            set.focus = &window;
            break;
        case kVertSlider:
        case kHorzSlider:
            set.dragSlider(&window, px, py);
            break;
        default:
            break;
    }
}

void releaseReaction(WindowSet& set, Window& pressed, Window* hit, int px, int py) {
    switch (pressed.type) {
        case kPushButton:
            if (pressedBit(pressed) && hit == &pressed) {
                pressed.state &= ~kPressed;
                pressed.notify(kClick);
            }
            pressed.state &= ~kPressed;
            break;
        case kRadioButton:
            if (hit == &pressed && !pressedBit(pressed)) {
                pressed.notify(kClick);
                if (pressed.parent)
                    for (auto& sibling : pressed.parent->children)
                        if (sibling.get() != &pressed && sibling->group == pressed.group)
                            sibling->state &= ~kPressed;
                pressed.state |= kPressed;
            }
            break;
        case kCheckBox:
            if (hit == &pressed) {
                pressed.state ^= kPressed;
                pressed.notify(kClick);
            }
            break;
        case kVertSlider:
        case kHorzSlider:
            set.dragSlider(&pressed, px, py);
            break;
        case kScrollListBox:
            listBoxRelease(pressed, hit, py);
            break;
        default:
            if (hit == &pressed)
                pressed.notify(kClick);
            break;
    }
}

} // namespace qorsdl::gui
