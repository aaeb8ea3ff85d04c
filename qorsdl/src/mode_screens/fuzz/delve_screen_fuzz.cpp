// The Delving screen over a Delving client without a host: random Delving
// messages through the client's handler (some built by the encoders, so
// that deep states are reached), the test scenes, and SDL events and frames
// at random sizes drawn on the software renderer between them. Nothing may
// crash, and a choice only ever leaves for an offer the client held.
#include "qorsdl/src/draw/font.h"
#include "qorsdl/src/ingame/hud_space.h"
#include "qorsdl/src/mode_screens/delve_screen.h"
#include "qorsdl/src/mode_screens/mode_screen_link.h"

#include "client/headless_client.h"
#include "modes/delve/client/delve_client.h"
#include "testdata/fuzz_input.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace dm = qor::server::delvemap;

SDL_Renderer* renderer() {
    static SDL_Surface* surface = SDL_CreateSurface(1024, 768, SDL_PIXELFORMAT_RGBA32);
    static SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface);
    return r;
}

qorsdl::Font* font() {
    static std::unique_ptr<qorsdl::Font> f = qorsdl::Font::load(renderer(), "/nonexistent-font-folder");
    return f.get();
}

struct Link : qorsdl::ModeScreenLink {
    std::int64_t frameNumber() const override { return 0; }
    qorsdl::Font* font() override { return ::font(); }
};

// A run map of random acts, rows, paths and names, through the encoder.
std::vector<std::uint8_t> randomRunMap(qor::testdata::FuzzInput& in) {
    const auto randomAct = [&in] {
        dm::MapAct act;
        act.biome = std::string(in.take<std::uint8_t>() % 40, static_cast<char>('A' + in.take<std::uint8_t>() % 26));
        if (in.take<std::uint8_t>() & 1)
            act.biome = "Lava";
        for (auto& row : act.rows)
            row.assign(in.take<std::uint8_t>() % 9, in.take<std::uint8_t>());
        act.path.assign(in.take<std::uint8_t>() % 9, in.take<std::uint8_t>() % 6);
        act.gateOut = in.take<std::uint8_t>();
        return act;
    };
    dm::RunMap map;
    map.depth = in.take<std::uint16_t>();
    map.row = in.take<std::uint8_t>();
    map.mystery = in.take<std::uint8_t>();
    map.dropped = in.take<std::uint16_t>();
    const std::size_t acts = in.take<std::uint8_t>() % 6;
    for (std::size_t i = 0; i < acts; ++i)
        map.acts.push_back(randomAct());
    map.current = randomAct();
    if (in.take<std::uint8_t>() & 1)
        map.fork.emplace(randomAct(), randomAct());
    return dm::runMapMessage(map);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qor::testdata::FuzzInput in{data, size};
    qor::client::HeadlessClient client{qor::client::PlayerProfile{}, nullptr, {}, {}};
    qor::client::DelveClient delve{client};
    std::vector<std::vector<std::uint8_t>> sent;
    client.messageTap = [&sent](bool outgoing, std::span<const std::uint8_t> m) {
        if (outgoing)
            sent.emplace_back(m.begin(), m.end());
    };
    const auto receive = [&client](const std::vector<std::uint8_t>& message) {
        if (const auto it = client.modeHandlers.find(dm::kCode); it != client.modeHandlers.end())
            it->second(message);
    };
    Link link;
    qorsdl::DelveUi screen{link};
    screen.bind(&delve);
    std::uint64_t now = 1000;
    int w = 800, h = 600;
    for (int step = 0; step < 64 && in.size > 0; ++step) {
        const std::uint8_t what = in.take<std::uint8_t>() % 7;
        const float x = static_cast<float>(in.take<std::uint16_t>() % 1200) - 80;
        const float y = static_cast<float>(in.take<std::uint16_t>() % 900) - 60;
        const std::vector<std::uint16_t> fire = delve.campfireOffer, altar = delve.altarOffer;
        const std::size_t sentBefore = sent.size();
        SDL_Event e{};
        switch (what) {
            case 0: { // a raw Delving message: its kind and up to 255 bytes
                std::vector<std::uint8_t> message{dm::kCode, in.take<std::uint8_t>()};
                const std::size_t n = std::min<std::size_t>(in.take<std::uint8_t>(), in.size);
                message.push_back(static_cast<std::uint8_t>(n));
                message.push_back(0);
                message.insert(message.end(), in.data, in.data + n);
                in.data += n;
                in.size -= n;
                receive(message);
                break;
            }
            case 1: { // a well-formed message of any kind
                switch (in.take<std::uint8_t>() % 5) {
                    case 0:
                        receive(randomRunMap(in));
                        break;
                    case 1: {
                        std::vector<std::uint16_t> offer(in.take<std::uint8_t>(), in.take<std::uint16_t>());
                        for (std::uint16_t& o : offer)
                            o = static_cast<std::uint16_t>(o + in.take<std::uint8_t>());
                        receive(in.take<std::uint8_t>() & 1 ? dm::campfireOfferMessage(offer)
                                                            : dm::altarOfferMessage(offer));
                        break;
                    }
                    case 2: {
                        dm::Objective o;
                        o.kind = in.take<std::uint8_t>();
                        o.state = in.take<std::uint8_t>();
                        o.done = in.take<std::uint16_t>();
                        o.total = in.take<std::uint16_t>();
                        o.secondsLeft = in.take<std::int16_t>();
                        o.text = std::string(in.take<std::uint8_t>(), '\xC3');
                        receive(dm::objectiveMessage(o));
                        break;
                    }
                    case 3: {
                        std::vector<dm::RecordRow> rows(in.take<std::uint8_t>() % 12);
                        for (dm::RecordRow& r : rows) {
                            r.depth = in.take<std::uint16_t>();
                            r.date = std::string(in.take<std::uint8_t>() % 30, '9');
                            r.party.resize(in.take<std::uint8_t>() % 20);
                            for (auto& m : r.party) {
                                m.name = std::string(in.take<std::uint8_t>() % 60, '\xE6');
                                m.playerClass = in.take<std::uint8_t>();
                            }
                        }
                        for (const auto& m : dm::recordsMessages(rows, rows.size()))
                            receive(m);
                        break;
                    }
                    default:
                        receive(dm::resetMessage());
                        break;
                }
                break;
            }
            case 2: {
                static constexpr const char* kSwitches[] = {"--fake-delve", "--fake-campfire", "--fake-records",
                                                            "--fake-blessing", "--fake-delvee"};
                screen.fake(link, kSwitches[in.take<std::uint8_t>() % 5]);
                break;
            }
            case 3:
            case 4:
                e.type = what == 3 ? SDL_EVENT_MOUSE_BUTTON_DOWN : SDL_EVENT_MOUSE_BUTTON_UP;
                e.button.button = static_cast<Uint8>(1 + in.take<std::uint8_t>() % 3);
                e.button.x = x;
                e.button.y = y;
                screen.handleEvent(link, e, w, h, qorsdl::hudScale(w, h));
                break;
            case 5:
                e.type = SDL_EVENT_KEY_DOWN;
                e.key.key =
                    in.take<std::uint8_t>() & 1 ? SDLK_ESCAPE : static_cast<SDL_Keycode>(in.take<std::uint16_t>());
                screen.handleEvent(link, e, w, h, qorsdl::hudScale(w, h));
                break;
            default: {
                w = 320 + in.take<std::uint8_t>() * 8;
                h = 240 + in.take<std::uint8_t>() * 4;
                qorsdl::HudFrame frame;
                frame.width = w;
                frame.height = h;
                frame.scale = qorsdl::hudScale(w, h);
                frame.mouseX = x;
                frame.mouseY = y;
                frame.ticks = now += in.take<std::uint16_t>();
                frame.shown = (in.take<std::uint8_t>() & 7) != 0;
                screen.update(link);
                screen.drawScreen(link, renderer(), frame);
                break;
            }
        }
        // A choice leaves only for something the offer held.
        for (std::size_t i = sentBefore; i < sent.size(); ++i) {
            const std::vector<std::uint8_t>& m = sent[i];
            if (m.size() != 5 || m[0] != dm::kCode)
                std::abort();
            const std::vector<std::uint16_t>& offer = m[1] == 5 ? fire : altar;
            if (std::none_of(offer.begin(), offer.end(), [&](std::uint16_t o) { return (o & 0xFF) == m[4]; }))
                std::abort();
        }
    }
    screen.bind(nullptr);
    return 0;
}
