#include "qorsdl/src/gui/controls.h"
#include "qorsdl/src/gui/window_set.h"

#include <cmath>
#include <limits>

namespace qorsdl::gui {

namespace {

bool isButton(const Window& window) {
    return window.type >= kPushButton && window.type <= kCheckBox;
}

bool tracks(const Window& window) {
    return isButton(window) && (window.style & style::kMouseTrack) != 0;
}

bool isSlider(const Window& window) {
    return window.type == kVertSlider || window.type == kHorzSlider;
}

// An output coordinate to a whole layout one; far outside for what cannot be
// represented.
int toLayout(float value, float offset, float scale) {
    const double v = std::floor((static_cast<double>(value) - offset) / scale);
    if (std::isnan(v))
        return std::numeric_limits<int>::min();
    if (v <= std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    if (v >= std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    return static_cast<int>(v);
}

} // namespace

Window* WindowSet::hitTest(int px, int py, bool enabledOnly) {
    if (modal)
        return modal->hitTest(px, py, enabledOnly);
    const auto pass = [&](auto wanted) -> Window* {
        for (auto window = windows.rbegin(); window != windows.rend(); ++window)
            if (wanted(**window))
                if (Window* hit = (*window)->hitTest(px, py, enabledOnly))
                    return hit;
        return nullptr;
    };
    if (Window* hit = pass([](const Window& w) { return w.has(status::kAbove); }))
        return hit;
    if (Window* hit = pass([](const Window& w) { return !w.has(status::kAbove) && !w.has(status::kBelow); }))
        return hit;
    return pass([](const Window& w) { return w.has(status::kBelow); });
}

bool WindowSet::handleEvent(const SDL_Event& event, int outputWidth, int outputHeight) {
    BusyScope busy(*this);
    const Painter p = painter(nullptr, outputWidth, outputHeight);
    const auto point = [&](float mx, float my) {
        return SDL_Point{toLayout(mx, p.offsetX, p.scale), toLayout(my, p.offsetY, p.scale)};
    };
    switch (event.type) {
        case SDL_EVENT_KEY_DOWN:
            if (focus && focus->enabled())
                return entryFieldKey(*focus, event.key.key, event.key.repeat, event.key.mod);
            return false;
        case SDL_EVENT_TEXT_INPUT:
            if (focus && focus->enabled() && event.text.text) {
                entryFieldText(*focus, event.text.text);
                return true;
            }
            return false;
        case SDL_EVENT_MOUSE_MOTION: {
            const SDL_Point at = point(event.motion.x, event.motion.y);
            if (pressed && pressed->enabled() && isSlider(*pressed)) {
                dragSlider(pressed, at.x, at.y);
                return true;
            }
            Window* hit = hitTest(at.x, at.y, false);
            if (hit != hover) {
                if (hover && tracks(*hover)) {
                    hover->state &= ~kLit;
                    hover->notify(kMouseOff);
                    if (hover->type == kPushButton)
                        hover->state &= ~kPressed;
                }
                hover = hit;
                if (hit && hit->enabled() && tracks(*hit)) {
                    hit->state |= kLit;
                    hit->notify(kMouseOn);
                }
            }
            return hit != nullptr;
        }
        case SDL_EVENT_MOUSE_BUTTON_DOWN: {
            if (event.button.button != SDL_BUTTON_LEFT)
                return false;
            const SDL_Point at = point(event.button.x, event.button.y);
            Window* hit = hitTest(at.x, at.y, true);
            pressed = hit;
            if (hit)
                pressReaction(*this, *hit, at.x, at.y);
            return hit != nullptr;
        }
        case SDL_EVENT_MOUSE_BUTTON_UP: {
            if (event.button.button != SDL_BUTTON_LEFT)
                return false;
            const SDL_Point at = point(event.button.x, event.button.y);
            Window* hit = hitTest(at.x, at.y, true);
            Window* was = pressed;
            pressed = nullptr;
            if (!was || !was->enabled())
                return hit != nullptr;
            releaseReaction(*this, *was, hit, at.x, at.y);
            return hit != nullptr;
        }
        default:
            return false;
    }
}

} // namespace qorsdl::gui
