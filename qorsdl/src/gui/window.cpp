#include "qorsdl/src/gui/window.h"

#include "qorsdl/src/gui/window_set.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace qorsdl::gui {

namespace {

int defaultStyle = 0;

int clamp32(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                     std::numeric_limits<std::int32_t>::max()));
}

} // namespace

void setNewWindowStyle(int style) {
    defaultStyle = style;
}

Window::Window(const WindowDesc& desc, Window* parent_, WindowSet& set)
    : id(desc.id),
      x(desc.x),
      y(desc.y),
      width(desc.width),
      height(desc.height),
      type(desc.type),
      status(desc.status),
      style(desc.style),
      group(desc.group),
      enabledColor(desc.enabledColor),
      disabledColor(desc.disabledColor),
      hiliteColor(desc.hiliteColor),
      selectedColor(desc.selectedColor),
      textColor(desc.textColor),
      backgroundColor(desc.backgroundColor),
      backgroundImage(desc.backgroundImage),
      enabledImage(desc.enabledImage),
      disabledImage(desc.disabledImage),
      hiliteImage(desc.hiliteImage),
      selectedImage(desc.selectedImage),
      imageOffsetX(desc.imageOffsetX),
      imageOffsetY(desc.imageOffsetY),
      largeFont(isLargeFont(desc.font, defaultStyle != 0)),
      text(set.resources.lookUp(desc.text)),
      tooltip(set.resources.lookUp(desc.tooltip)),
      data(desc.data),
      parent(parent_) {
    if (const auto* staticText = std::get_if<StaticTextData>(&data))
        text = set.resources.lookUp(staticText->word);
    if (const auto* radio = std::get_if<RadioButtonData>(&data))
        radioNumber = radio->number;
    if (const auto* slider = std::get_if<SliderData>(&data))
        value = slider->minimum;
    if (const auto* entry = std::get_if<EntryFieldData>(&data)) {
        const auto units = static_cast<std::uint16_t>(entry->first);
        maxLength = units == 0 || units > 256 ? 256 : units;
    }
}

Window::~Window() {
    // Draw handler, message handler, then the children in order.
    onDraw = nullptr;
    onMessage = nullptr;
    for (auto& child : children)
        child.reset();
}

Window* Window::find(std::uint32_t wanted) {
    if (id == wanted)
        return this;
    for (auto& child : children)
        if (Window* found = child->find(wanted))
            return found;
    return nullptr;
}

void Window::show(bool visible) {
    if (visible)
        status &= ~status::kHidden;
    else
        status |= status::kHidden;
}

void Window::screenPosition(int& sx, int& sy) const {
    // Summed wide and held to 32 bits: files may place windows anywhere.
    std::int64_t wx = 0, wy = 0;
    for (const Window* at = this; at; at = at->parent) {
        wx += at->x;
        wy += at->y;
    }
    sx = clamp32(wx);
    sy = clamp32(wy);
}

void Window::notify(int message) {
    if (parent && parent->onMessage)
        parent->onMessage(*parent, message, *this);
}

void Window::setDialogFont(bool large) {
    for (const std::uint32_t wanted : {kDialogTitleId, kDialogMessageId})
        if (Window* found = find(wanted))
            found->largeFont = large;
}

void Window::showDialogButtons(unsigned buttons) {
    static constexpr std::pair<unsigned, std::uint32_t> kButtons[] = {{dialog_button::kOk, kDialogOkId},
                                                                      {dialog_button::kCancel, kDialogCancelId},
                                                                      {dialog_button::kYes, kDialogYesId},
                                                                      {dialog_button::kNo, kDialogNoId}};
    for (const auto& [bit, button] : kButtons)
        if (Window* w = find(button))
            w->show((buttons & bit) != 0);
}

Window* Window::hitTest(int px, int py, bool enabledOnly) {
    if (has(status::kHidden) || (enabledOnly && !enabled()))
        return nullptr;
    int sx = 0, sy = 0;
    screenPosition(sx, sy);
    const bool inside = sx <= px && std::int64_t{px} < std::int64_t{sx} + width && sy <= py &&
                        std::int64_t{py} < std::int64_t{sy} + height;
    for (auto child = children.rbegin(); child != children.rend(); ++child)
        if (Window* hit = (*child)->hitTest(px, py, enabledOnly))
            return hit;
    return inside && !has(status::kNoInput) ? this : nullptr;
}

} // namespace qorsdl::gui
