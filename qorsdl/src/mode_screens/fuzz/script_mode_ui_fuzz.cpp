// The scripted mode screen over a UI script client without a network
// client, fed the host's mode UI messages and SDL events in any order, with
// frames drawn on the software renderer between them: nothing may crash, and
// a drag is only ever of a panel that exists.
#include "qorsdl/src/mode_screens/mode_screen_link.h"
#include "qorsdl/src/mode_screens/script_mode_ui.h"

#include "modes/client/script_ui_client.h"
#include "testdata/fuzz_input.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

constexpr std::string_view kUi = R"(
local ui = { n = 0 }
function ui.start()
    qor.window("a", { title = "A", x = 40, y = 40, w = 200, h = 120 })
    qor.window("b", { frame = false, x = 300, y = 200, w = 100, h = 100 })
end
function ui.draw(w)
    qor.box(0, 0, 50, 50, { 255, 0, 255, 255 })
    qor.line(0, 0, 40, 30, "gold", 3)
    qor.text("n " .. ui.n, 2, 2)
    if w == "b" then qor.hitArea(0, 0, 50, 50) end
    qor.tooltip({ "tip" })
end
function ui.onMessage(v)
    ui.n += 1
    if type(v) == "table" and v.close then qor.closeWindow("a") end
    if type(v) == "table" and v.open then qor.window("a", { title = "A" }) end
end
function ui.click(w, x, y, b) ui.n += 1 end
function ui.drag(w, p, x, y, b) ui.n += 1 end
function ui.mouseUp(w, x, y, b) ui.n += 1 end
function ui.wheel(w, x, y, s) ui.n += 1 end
function ui.key(w, k) return true end
function ui.labelClick(id) ui.n += 1 end
return ui
)";

struct Link : qorsdl::ModeScreenLink {
    std::int64_t frame = 0;
    bool held = false;
    std::int64_t frameNumber() const override { return frame; }
    bool inputHeld() const override { return held; }
    std::vector<qorsdl::LabelledThing> labelledThings() const override { return {{0, 300, 200, 190}}; }
    qorsdl::ModeCamera camera() const override { return {300, 200, 1, 640, 480}; }
};

SDL_Renderer* renderer() {
    static SDL_Surface* surface = SDL_CreateSurface(640, 480, SDL_PIXELFORMAT_RGBA32);
    static SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface);
    return r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qor::testdata::FuzzInput in{data, size};
    Link link;
    qor::modes::script::ScriptUiClient client{qor::modes::script::LuauVm::Limits{}};
    client.setUi("fuzz", "Fuzz", 1 + in.take<std::uint8_t>() % 5, kUi);
    qorsdl::ScriptModeUi screen{link};
    screen.bind(&client);
    std::uint64_t now = 1000;
    for (int step = 0; step < 64 && in.size > 0; ++step) {
        const std::uint8_t what = in.take<std::uint8_t>() % 6;
        const std::optional<qorsdl::ScriptModeUi::Drag> pressed = screen.drag();
        const float x = static_cast<float>(in.take<std::uint16_t>() % 800) - 80;
        const float y = static_cast<float>(in.take<std::uint16_t>() % 600) - 60;
        SDL_Event e{};
        switch (what) {
            case 0: { // a mode UI message: its kind and up to 64 bytes
                std::vector<std::uint8_t> message{0xF8, in.take<std::uint8_t>()};
                const std::size_t n = std::min<std::size_t>(in.take<std::uint8_t>() % 64, in.size);
                message.push_back(static_cast<std::uint8_t>(n));
                message.push_back(0);
                message.insert(message.end(), in.data, in.data + n);
                in.data += n;
                in.size -= n;
                client.receive(message);
                break;
            }
            case 1:
            case 2:
                e.type = what == 1 ? SDL_EVENT_MOUSE_BUTTON_DOWN : SDL_EVENT_MOUSE_BUTTON_UP;
                e.button.button = static_cast<Uint8>(1 + in.take<std::uint8_t>() % 3);
                e.button.x = x;
                e.button.y = y;
                if (what == 1)
                    screen.handleEvent(link, e, 640, 480, 1);
                else
                    screen.mouseReleased(link, e);
                break;
            case 3:
                e.type = SDL_EVENT_MOUSE_MOTION;
                e.motion.x = x;
                e.motion.y = y;
                screen.handleEvent(link, e, 640, 480, 1);
                break;
            case 4:
                if (in.take<std::uint8_t>() & 1) {
                    e.type = SDL_EVENT_MOUSE_WHEEL;
                    e.wheel.y = static_cast<float>(in.take<std::int8_t>()) / 10;
                    e.wheel.mouse_x = x;
                    e.wheel.mouse_y = y;
                } else {
                    e.type = SDL_EVENT_KEY_DOWN;
                    e.key.key = static_cast<SDL_Keycode>(in.take<std::uint16_t>());
                }
                screen.handleEvent(link, e, 640, 480, 1);
                break;
            default: {
                ++link.frame;
                link.held = (in.take<std::uint8_t>() & 7) == 0;
                qorsdl::HudFrame frame;
                frame.width = 320 + in.take<std::uint8_t>() * 8;
                frame.height = 240 + in.take<std::uint8_t>() * 4;
                frame.mouseX = x;
                frame.mouseY = y;
                frame.ticks = now += 16;
                screen.update(link);
                screen.drawOverWorld(link, renderer());
                screen.drawOverlay(link, renderer());
                screen.drawHud(link, renderer(), frame);
                screen.drawScreen(link, renderer(), frame);
                screen.drawTooltip(link, renderer(), frame);
                if (in.take<std::uint8_t>() == 0xFF)
                    screen.focusLost(link);
                break;
            }
        }
        // A drag starts only on a panel the client has.
        if (what == 1 && screen.drag() && (!pressed || *pressed != *screen.drag())) {
            const auto& windows = client.windows();
            const std::string& id = screen.drag()->id;
            if (std::none_of(windows.begin(), windows.end(), [&](const auto& w) { return w.id == id; }))
                std::abort();
        }
    }
    screen.bind(nullptr);
    return 0;
}
