// Moving the lit button of a screen with the keyboard, for players without a
// mouse at hand: the arrow keys walk the screen's buttons in reading order and
// Return presses the lit one, as a pointer on it and a click would.

#include "qorsdl/src/gui/window_set.h"

#include <algorithm>
#include <tuple>
#include <vector>

namespace qorsdl::gui {

namespace {

bool shownInTree(const Window& window, const Window& root) {
    for (const Window* w = &window; w; w = w->parent) {
        if (w->has(status::kHidden))
            return false;
        if (w == &root)
            return true;
    }
    return false;
}

bool steppable(const Window& window, const Window& root) {
    return window.type == kPushButton && window.enabled() && shownInTree(window, root);
}

void collect(Window& window, const Window& root, std::vector<Window*>& out) {
    if (window.has(status::kHidden))
        return;
    if (steppable(window, root))
        out.push_back(&window);
    for (const auto& child : window.children)
        collect(*child, root, out);
}

} // namespace

bool WindowSet::stepHover(Window& root, int step) {
    if (step == 0)
        return false;
    std::vector<Window*> buttons;
    collect(root, root, buttons);
    if (buttons.empty())
        return false;
    const auto place = [](const Window* w) {
        int sx = 0, sy = 0;
        w->screenPosition(sx, sy);
        return std::tuple{sy, sx};
    };
    std::stable_sort(buttons.begin(), buttons.end(),
                     [&](const Window* a, const Window* b) { return place(a) < place(b); });
    const auto at = std::find(buttons.begin(), buttons.end(), hover);
    const int count = static_cast<int>(buttons.size());
    int next = 0;
    if (at == buttons.end())
        next = step > 0 ? 0 : count - 1;
    else
        next = ((static_cast<int>(at - buttons.begin()) + step) % count + count) % count;
    Window* chosen = buttons[static_cast<std::size_t>(next)];
    if (chosen == hover)
        return true;
    // What the pointer rests on that is no button keeps its state.
    if (hover && hover->type == kPushButton) {
        hover->state &= ~(kLit | kPressed);
        hover->notify(kMouseOff);
    }
    hover = chosen;
    chosen->state |= kLit;
    chosen->notify(kMouseOn);
    return true;
}

bool WindowSet::clickHover(Window& root) {
    if (!hover || !steppable(*hover, root) || !(hover->state & kLit))
        return false;
    BusyScope busy(*this);
    hover->notify(kClick);
    return true;
}

} // namespace qorsdl::gui
