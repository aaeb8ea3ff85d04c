// Random Tide messages through the Tide client's handler, then the Tide
// screen's draws and routing of random events at random output sizes on the
// software renderer: nothing may crash, and the client's offer and question
// only change as the screens' answers say.
#include "qorsdl/src/draw/font.h"
#include "qorsdl/src/mode_screens/mode_screen_link.h"
#include "qorsdl/src/mode_screens/tide_screen.h"

#include "client/headless_client.h"
#include "modes/tide/client/tide_client.h"
#include "testdata/fuzz_input.h"
#include "testdata/temp_folder.h"

#include <SDL3/SDL.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

struct Link : qorsdl::ModeScreenLink {
    qorsdl::Font* shownFont = nullptr;
    std::int64_t frameNumber() const override { return 1; }
    qorsdl::Font* font() override { return shownFont; }
};

SDL_Renderer* renderer() {
    static SDL_Surface* surface = SDL_CreateSurface(800, 600, SDL_PIXELFORMAT_RGBA32);
    static SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface);
    return r;
}

qorsdl::Font* font() {
    static qor::testdata::TempFolder folder{"qor-tide-screen-fuzz"};
    static std::unique_ptr<qorsdl::Font> f = qorsdl::Font::load(renderer(), folder.path());
    return f.get();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qor::testdata::FuzzInput in{data, size};
    Link link;
    link.shownFont = font();
    qor::client::HeadlessClient client(qor::client::PlayerProfile{}, nullptr, {}, {});
    qor::client::TideClient tide(client);
    qorsdl::TideUi screen(link);
    screen.bind(&tide);
    // The first byte may start from a sample scene, so that the screens
    // are open before the messages and events come.
    static constexpr const char* kScenes[] = {"--fake-tide", "--fake-tide-results", "--fake-tide-ask"};
    if (const std::uint8_t scene = in.take<std::uint8_t>() % 4; scene > 0)
        screen.fake(link, kScenes[scene - 1]);
    std::uint64_t now = 1000;
    for (int step = 0; step < 64 && in.size > 0; ++step) {
        const std::uint8_t what = in.take<std::uint8_t>() % 4;
        const int width = 1 + in.take<std::uint16_t>() % 4000;
        const int height = 1 + in.take<std::uint16_t>() % 2400;
        const float scale = 1.0f + static_cast<float>(in.take<std::uint8_t>() % 4) * 0.5f;
        if (what == 0) { // a Tide message: its kind and up to 255 bytes of payload
            std::vector<std::uint8_t> message{0xF5, in.take<std::uint8_t>(), 0, 0};
            const std::size_t n = in.take<std::uint8_t>();
            for (std::size_t i = 0; i < n && in.size > 0; ++i)
                message.push_back(in.take<std::uint8_t>());
            message[2] = static_cast<std::uint8_t>(message.size() - 4);
            client.modeHandlers.at(0xF5)(message);
            continue;
        }
        if (what == 1) {
            qorsdl::HudFrame f;
            f.width = width;
            f.height = height;
            f.scale = scale;
            f.mouseX = static_cast<float>(in.take<std::uint16_t>() % 4000);
            f.mouseY = static_cast<float>(in.take<std::uint16_t>() % 2400);
            f.ticks = now += in.take<std::uint16_t>();
            f.shown = in.take<std::uint8_t>() % 4 != 0;
            screen.drawScreen(link, renderer(), f);
            continue;
        }
        SDL_Event e{};
        if (what == 2) {
            e.type = SDL_EVENT_KEY_DOWN;
            e.key.key = static_cast<SDL_Keycode>(in.take<std::uint16_t>() % 0x80);
            e.key.repeat = in.take<std::uint8_t>() % 4 == 0;
        } else {
            e.type = SDL_EVENT_MOUSE_BUTTON_DOWN;
            e.button.button = static_cast<Uint8>(1 + in.take<std::uint8_t>() % 3);
            e.button.x = static_cast<float>(in.take<std::uint16_t>() % 4000);
            e.button.y = static_cast<float>(in.take<std::uint16_t>() % 2400);
        }
        const bool asking = tide.askingDifficulty;
        const std::size_t picks = tide.offer.items.size();
        const bool taken = screen.handleEvent(link, e, width, height, scale);
        if (!taken && (asking != tide.askingDifficulty || picks != tide.offer.items.size()))
            std::abort();
    }
    return 0;
}
