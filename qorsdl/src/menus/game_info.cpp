// The game information popup of the game list: scrolling its lines with the
// arrows or its bar, and closing it.

#include "qorsdl/src/menus/menus.h"

#include <algorithm>
#include <variant>

namespace qorsdl {
namespace {

constexpr int kLineHeight = 11;

// The greatest first line of the popup's list: all lines past it fit.
int greatestTop(const gui::Window& lines) {
    const int shown = std::max(1, lines.height / kLineHeight);
    return std::max(0, static_cast<int>(lines.rows.size()) - shown);
}

} // namespace

void Menus::scrollGameInfo(int top) {
    gui::Window* lines = screen ? screen->find(10034) : nullptr;
    if (!lines)
        return;
    const int greatest = greatestTop(*lines);
    lines->topRow = std::clamp(top, 0, greatest);
    gui::Window* bar = screen->find(10032);
    const auto* range = bar ? std::get_if<gui::SliderData>(&bar->data) : nullptr;
    if (!range)
        return;
    // The bar stands at its maximum for the first line.
    if (greatest == 0) {
        bar->value = range->maximum;
        return;
    }
    const long long span = static_cast<long long>(range->maximum) - range->minimum;
    bar->value = static_cast<std::int32_t>(range->maximum - lines->topRow * span / greatest);
}

void Menus::scrollGameInfoFromBar() {
    gui::Window* lines = screen ? screen->find(10034) : nullptr;
    gui::Window* bar = screen ? screen->find(10032) : nullptr;
    const auto* range = bar ? std::get_if<gui::SliderData>(&bar->data) : nullptr;
    if (!lines || !range)
        return;
    const int greatest = greatestTop(*lines);
    const long long span = std::max(1ll, static_cast<long long>(range->maximum) - range->minimum);
    const long long top = (static_cast<long long>(range->maximum) - bar->value) * greatest / span;
    lines->topRow = static_cast<std::int32_t>(std::clamp(top, 0ll, static_cast<long long>(greatest)));
}

void Menus::closeGameInfo() {
    infoAddress.reset();
    if (gui::Window* popup = screen ? screen->find(10033) : nullptr) {
        popup->show(false);
        if (windows.modal == popup)
            windows.modal = nullptr;
    }
}

} // namespace qorsdl
