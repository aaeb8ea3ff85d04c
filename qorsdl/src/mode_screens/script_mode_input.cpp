// The scripted mode screen's input: the panel and label under the pointer,
// keys, clicks, the wheel and drags, handed to the UI script in UI units.
#include "qorsdl/src/mode_screens/script_mode_ui.h"

#include "qorsdl/src/mode_screens/mode_screen_link.h"

#include "modes/client/script_ui_client.h"

#include <cmath>

namespace qorsdl {

using qor::modes::script::UiWindow;

std::string_view uiKeyName(SDL_Keycode key) {
    static constexpr std::string_view kDigits[10] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    static constexpr std::string_view kFunctions[12] = {"f1", "f2", "f3", "f4",  "f5",  "f6",
                                                        "f7", "f8", "f9", "f10", "f11", "f12"};
    switch (key) {
        case SDLK_TAB:
            return "tab";
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return "enter";
        case SDLK_ESCAPE:
            return "escape";
        case SDLK_SPACE:
            return "space";
        case SDLK_RIGHT:
            return "right";
        case SDLK_LEFT:
            return "left";
        case SDLK_DOWN:
            return "down";
        case SDLK_UP:
            return "up";
        default:
            break;
    }
    if (key >= SDLK_0 && key <= SDLK_9)
        return kDigits[key - SDLK_0];
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9)
        return kDigits[key - SDLK_KP_1 + 1];
    if (key == SDLK_KP_0)
        return kDigits[0];
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return kFunctions[key - SDLK_F1];
    return {};
}

std::optional<ScriptModeUi::Hit> ScriptModeUi::panelAt(float x, float y, float pixelX, float pixelY, bool mouse) const {
    if (!client_)
        return std::nullopt;
    const auto& windows = client_->windows();
    for (int layer = 0; layer < 2; ++layer) {
        const bool hudLayer = layer == 1;
        if (hudLayer && !client_->hudShown())
            break;
        for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
            const UiWindow& w = *it;
            if (w.clickThrough || w.hud != hudLayer)
                continue;
            const float left = static_cast<float>(w.x), top = static_cast<float>(w.y);
            const float right = left + static_cast<float>(w.w), bottom = top + static_cast<float>(w.h);
            const bool inside = x >= left && x < right && y >= top && y < bottom;
            bool hit = false;
            if (w.frame)
                hit = inside || (mouse && x >= left - 2 && x < right + 2 && y >= top - 15 && y < bottom + 2);
            else
                hit = inside && qor::modes::script::contains(w, x, y);
            if (!hit)
                continue;
            // The game's own windows over the panel take the pointer.
            if (client_->uiApi() > 2 && link_.windowsTakeMouse(hudLayer, pixelX, pixelY))
                return std::nullopt;
            return Hit{w.id, left, top, inside};
        }
    }
    return std::nullopt;
}

std::optional<std::uint16_t> ScriptModeUi::labelAt(float x, float y) const {
    if (!client_ || client_->uiApi() <= 4 || labelBoxes_.empty() || labelFrame_ < link_.frameNumber() - 1 ||
        link_.pointerCaptured() || link_.modalOpen() || link_.cinematicsActive())
        return std::nullopt;
    const LabelBox* found = nullptr;
    for (auto it = labelBoxes_.rbegin(); it != labelBoxes_.rend(); ++it)
        if (x >= it->x && x < it->x + it->w && y >= it->y && y < it->y + it->h) {
            found = &*it;
            break;
        }
    if (!found)
        return std::nullopt;
    const auto& labels = client_->labels();
    if (found->label >= labels.size() || labels[found->label].netCode != found->thing || !labels[found->label].click)
        return std::nullopt;
    const auto ui = toUi(x, y);
    if (link_.windowsTakeMouse(true, x, y) || panelAt(ui[0], ui[1], x, y, true) || link_.tradeScreensAt(x, y) ||
        link_.quickBarAt(x, y))
        return std::nullopt;
    return found->thing;
}

bool ScriptModeUi::dragValid() const {
    return drag_ && client_ && client_->uiApi() > 2 && client_->loadCount() == drag_->serial;
}

void ScriptModeUi::callDrag(const Drag& drag, std::uint8_t phase, std::array<float, 2> at) {
    client_->drag(drag.id, phase, at[0] - drag.grab[0], at[1] - drag.grab[1], drag.button);
}

bool ScriptModeUi::handleEvent(ModeScreenLink& link, const SDL_Event& event, int /*width*/, int /*height*/,
                               float /*hudScale*/) {
    if (!client_) {
        drag_.reset();
        return false;
    }
    const int api = client_->uiApi();
    switch (event.type) {
        case SDL_EVENT_KEY_DOWN: {
            if (client_->windows().empty() || api < 2 || event.key.repeat || link.chatOpen() || link.consoleOpen())
                return false;
            const std::string_view name = uiKeyName(event.key.key);
            if (name.empty())
                return false;
            const auto hit = panelAt(uiMouseX_, uiMouseY_, mouseX_, mouseY_, false);
            return hit && client_->key(hit->id, name);
        }
        case SDL_EVENT_MOUSE_MOTION:
            if (api > 2 && drag_)
                drag_->current = toUi(event.motion.x, event.motion.y);
            return false;
        case SDL_EVENT_MOUSE_WHEEL: {
            if (api <= 2)
                return false;
            const auto ui = toUi(event.wheel.mouse_x, event.wheel.mouse_y);
            const auto hit = panelAt(ui[0], ui[1], event.wheel.mouse_x, event.wheel.mouse_y, true);
            if (!hit) {
                wheelRest_ = 0;
                return false;
            }
            wheelRest_ += event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
            const float whole = std::trunc(wheelRest_);
            wheelRest_ -= whole;
            const int steps = static_cast<int>(whole);
            if (steps != 0)
                client_->wheel(hit->id, ui[0] - hit->x, ui[1] - hit->y, steps);
            return true;
        }
        case SDL_EVENT_MOUSE_BUTTON_DOWN: {
            const bool left = event.button.button == SDL_BUTTON_LEFT;
            const bool right = event.button.button == SDL_BUTTON_RIGHT;
            if (left)
                if (const auto thing = labelAt(event.button.x, event.button.y)) {
                    client_->labelClick(*thing);
                    return true;
                }
            if (!left && !(right && api >= 2))
                return false;
            const auto ui = toUi(event.button.x, event.button.y);
            const auto hit = panelAt(ui[0], ui[1], event.button.x, event.button.y, true);
            if (!hit)
                return false;
            if (hit->inside) {
                const int button = left ? 1 : 2;
                if (api > 2)
                    drag_ = Drag{hit->id, button, ui, ui, ui, {hit->x, hit->y}, false, client_->loadCount()};
                client_->click(hit->id, ui[0] - hit->x, ui[1] - hit->y, button);
            }
            return true;
        }
        default:
            return false;
    }
}

bool ScriptModeUi::mouseReleased(ModeScreenLink& link, const SDL_Event& event) {
    if (!client_) {
        drag_.reset();
        return false;
    }
    const auto ui = toUi(event.button.x, event.button.y);
    std::optional<Hit> target;
    if (!link.modalOpen() && !link.cinematicsActive())
        target = panelAt(ui[0], ui[1], event.button.x, event.button.y, false);
    if (!drag_)
        return false;
    if (!dragValid()) {
        drag_.reset();
        return false;
    }
    const int button = event.button.button == SDL_BUTTON_LEFT ? 1 : event.button.button == SDL_BUTTON_RIGHT ? 2 : 0;
    if (button != drag_->button)
        return false;
    const Drag ended = std::move(*drag_);
    drag_.reset();
    if (ended.moved)
        callDrag(ended, 2, ui);
    if (target && target->inside)
        client_->mouseUp(target->id, ui[0] - target->x, ui[1] - target->y, button);
    return true;
}

void ScriptModeUi::focusLost(ModeScreenLink& /*link*/) {
    if (drag_ && dragValid() && drag_->moved)
        callDrag(*drag_, 2, drag_->current);
    drag_.reset();
}

bool ScriptModeUi::hover(ModeScreenLink& /*link*/, float x, float y) {
    return labelAt(x, y).has_value();
}

} // namespace qorsdl
