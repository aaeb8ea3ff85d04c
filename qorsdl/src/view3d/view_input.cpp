// The 3D view's input: mouse look, free movement keys and spell keys, and the
// small operations through which the application walks, turns and aims.
#include "qorsdl/src/view3d/view3d.h"

#include <algorithm>
#include <cmath>

namespace qorsdl {
namespace {

constexpr float kTwoPi = 6.2831853f;
constexpr float kLookSpeed = 0.0035f;

// A turn in 256ths, rounded and brought into 0..255.
int turnUnits(float radians) {
    const float v = std::round(radians / kTwoPi * 256);
    if (!std::isfinite(v))
        return 0;
    const auto n = static_cast<long long>(std::fmod(v, 256.0f));
    return static_cast<int>(((n % 256) + 256) % 256);
}

const char* spellControl(SDL_Scancode code) {
    switch (code) {
        case SDL_SCANCODE_E:
            return "PreviousSpellSet";
        case SDL_SCANCODE_R:
            return "NextSpellSet";
        case SDL_SCANCODE_1:
            return "InvokeSlot1";
        case SDL_SCANCODE_2:
            return "InvokeSlot2";
        case SDL_SCANCODE_3:
            return "InvokeSlot3";
        case SDL_SCANCODE_4:
            return "InvokeSlot4";
        case SDL_SCANCODE_5:
            return "InvokeSlot5";
        default:
            return nullptr;
    }
}

} // namespace

bool View3D::handleEvent(SDL_Event& event, std::string& action) {
    switch (event.type) {
        case SDL_EVENT_MOUSE_MOTION:
            if (!looking())
                return false;
            // Motion that is not a number would leave the look so for good.
            if (std::isfinite(event.motion.xrel) && std::isfinite(event.motion.yrel)) {
                yaw = std::remainder(yaw + event.motion.xrel * kLookSpeed, kTwoPi);
                pitch = std::clamp(pitch - event.motion.yrel * kLookSpeed, -1.1f, 1.1f);
            }
            return true;
        case SDL_EVENT_MOUSE_BUTTON_DOWN:
        case SDL_EVENT_MOUSE_BUTTON_UP:
            if (looking()) {
                // Nothing under the pointer takes the click: the crosshair aims.
                event.button.x = -10000;
                event.button.y = -10000;
            }
            return false;
        case SDL_EVENT_MOUSE_WHEEL:
            if (looking()) {
                event.wheel.mouse_x = -10000;
                event.wheel.mouse_y = -10000;
            }
            return false;
        case SDL_EVENT_WINDOW_FOCUS_LOST:
            altHeld = 0;
            moveForward = moveBack = moveLeft = moveRight = 0;
            return false;
        case SDL_EVENT_KEY_DOWN:
        case SDL_EVENT_KEY_UP: {
            const bool down = event.type == SDL_EVENT_KEY_DOWN;
            const SDL_Scancode code = event.key.scancode;
            if (code == SDL_SCANCODE_LALT) {
                altHeld = down ? 1 : 0;
                return false;
            }
            if (const char* control = spellControl(code)) {
                if (!inPlay())
                    return false;
                if (down && !event.key.repeat) {
                    action = control;
                    if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_5)
                        lastSlotTicks = std::max<std::uint64_t>(SDL_GetTicks(), 1);
                }
                return true;
            }
            std::uint8_t* flag = nullptr;
            switch (code) {
                case SDL_SCANCODE_W:
                case SDL_SCANCODE_UP:
                    flag = &moveForward;
                    break;
                case SDL_SCANCODE_S:
                case SDL_SCANCODE_DOWN:
                    flag = &moveBack;
                    break;
                case SDL_SCANCODE_A:
                case SDL_SCANCODE_LEFT:
                    flag = &moveLeft;
                    break;
                case SDL_SCANCODE_D:
                case SDL_SCANCODE_RIGHT:
                    flag = &moveRight;
                    break;
                default:
                    return false;
            }
            if (down) {
                if (!inPlay())
                    return false;
                *flag = 1;
                return true;
            }
            *flag = 0;
            return enabled && active;
        }
        default:
            return false;
    }
}

std::optional<std::uint8_t> View3D::facing() const {
    if (!(enabled && active))
        return std::nullopt;
    return static_cast<std::uint8_t>(turnUnits(yaw));
}

bool View3D::slotRecently() const {
    if (lastSlotTicks == 0)
        return false;
    // A slot used in the clock's first millisecond is stamped 1, which is
    // still ahead of the clock.
    const std::uint64_t now = SDL_GetTicks();
    return now < lastSlotTicks || now - lastSlotTicks < 500;
}

bool View3D::wantsMove(bool forwardOnly) const {
    if (!inPlay())
        return false;
    if (forwardOnly || slotRecently())
        return moveForward && !moveBack;
    return moveForward != moveBack || moveLeft != moveRight;
}

std::uint8_t View3D::moveDirection(std::uint8_t fallback, bool forwardOnly) const {
    if (!wantsMove(forwardOnly))
        return fallback;
    if (forwardOnly || slotRecently())
        return static_cast<std::uint8_t>(turnUnits(yaw));
    const float side = static_cast<float>(moveRight) - static_cast<float>(moveLeft);
    const float ahead = static_cast<float>(moveForward) - static_cast<float>(moveBack);
    return static_cast<std::uint8_t>(turnUnits(yaw + std::atan2(side, ahead)));
}

std::uint8_t View3D::spriteFacing(std::uint8_t code, float x, float y) const {
    if (!(enabled && active) || code == 4 || code > 8)
        return code;
    const float dx = static_cast<float>(code % 3) - 1, dy = static_cast<float>(code / 3) - 1;
    const float a = std::atan2(dy, dx), b = std::atan2(y - camY, x - camX);
    const float quarter = 3.14159265f / 4;
    const float r = std::round((a - (b + 3.14159265f / 2)) / quarter) * quarter;
    const int result = static_cast<int>(std::lround(std::cos(r))) + 3 * static_cast<int>(std::lround(std::sin(r))) + 4;
    return static_cast<std::uint8_t>(result);
}

std::optional<std::array<float, 2>> View3D::pickScreenPoint(const Camera& camera, bool keepOut) const {
    if (!looking() || !pickResult.valid)
        return std::nullopt;
    float x = pickResult.x, y = pickResult.y;
    if (keepOut && !pickResult.isThing && std::hypot(x - eye[0], y - eye[1]) < 160) {
        x = eye[0] + forward[0] * 160;
        y = eye[1] + forward[1] * 160;
    }
    return std::array<float, 2>{(x - camera.left()) * camera.zoom, (y - camera.top()) * camera.zoom};
}

Camera View3D::lightCamera(const Camera& camera) const {
    if (!(enabled && active))
        return camera;
    return Camera{camera.x, camera.y, 1, 1600, 1600};
}

} // namespace qorsdl
