// A host's bytes into the in-game screens: byte 0 picks the screen. The
// message texts take the rest as MSG_INFORM or MSG_GAUNTLET (with player
// and team names that look like formats); the message of the day shows it
// as its text and scrolls; the rank screen reads a client world built from
// it and draws every view with the built-in font on a software renderer.
// No crash, nothing thrown.

#include "qorsdl/src/draw/builtin_font.h"
#include "qorsdl/src/draw/font.h"
#include "qorsdl/src/screens/motd_window.h"
#include "qorsdl/src/screens/rank_screen.h"
#include "qorsdl/src/screens/server_texts.h"

#include "testdata/gui/game_windows.h"
#include "testdata/gui/window_file_writer.h"

#include <SDL3/SDL.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

namespace {

SDL_Renderer* softwareRenderer() {
    static SDL_Surface* surface = SDL_CreateSurface(800, 600, SDL_PIXELFORMAT_RGBA32);
    static SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    return renderer;
}

qorsdl::Font* font() {
    static auto f = [] {
        const auto bytes = qorsdl::builtinFontBytes();
        return std::make_unique<qorsdl::Font>(softwareRenderer(), std::vector<std::uint8_t>(bytes.begin(), bytes.end()),
                                              "fuzz");
    }();
    return f.get();
}

const std::filesystem::path& windowFolder() {
    static const std::filesystem::path folder = [] {
        auto p = std::filesystem::temp_directory_path() / ("qor-screens-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(p);
        qor::testdata::writeWindowFileTo(p, "motd.wnd", qor::testdata::motdWindow());
        return p;
    }();
    return folder;
}

qorsdl::ServerTextSources sources() {
    qorsdl::ServerTextSources s;
    s.text = [](const std::string& key) { return key.size() % 2 ? "%s %d %S %x %%" : key; };
    s.playerName = [](std::uint32_t id) -> std::optional<std::string> {
        return id % 3 ? std::optional<std::string>("%s%n%d") : std::nullopt;
    };
    s.teamName = [](std::uint32_t id) -> std::optional<std::string> {
        return id % 2 ? std::optional<std::string>("%%s") : std::nullopt;
    };
    s.spellName = [](std::uint32_t id) { return std::string(id % 5, '%'); };
    s.localPlayer = 1;
    return s;
}

struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    std::uint8_t u8() { return at < size ? data[at++] : 0; }
    std::uint32_t u32() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<std::uint32_t>(u8()) << (8 * i);
        return v;
    }
    std::string text() {
        const std::size_t n = u8() % 24;
        std::string s;
        for (std::size_t i = 0; i < n; ++i)
            s.push_back(static_cast<char>(u8()));
        return s;
    }
};

void rank(const std::uint8_t* data, std::size_t size) {
    Reader r{data, size};
    qor::client::World world;
    world.gameFlags = r.u32();
    world.eliminationLimit = static_cast<std::uint16_t>(r.u32());
    world.timerRunning = r.u8() & 1;
    world.timerValue = r.u32();
    world.health = static_cast<std::uint16_t>(r.u32());
    world.maxHealth = static_cast<std::uint16_t>(r.u32());
    world.ballHolder = static_cast<std::uint16_t>(r.u32());
    for (int i = r.u8() % 8; i > 0; --i) {
        qor::client::TeamInfo t;
        t.id = r.u8() % 10;
        t.name = r.text();
        t.colour = r.u8();
        t.score = static_cast<std::int32_t>(r.u32());
        world.teams[t.id] = t;
    }
    for (int i = r.u8() % 40; i > 0; --i) {
        qor::client::PlayerInfo p;
        p.id = static_cast<std::uint16_t>(r.u8() % 48);
        p.name = r.text();
        p.playerClass = r.u8();
        p.lessons = static_cast<std::int32_t>(r.u32());
        p.deaths = static_cast<std::int32_t>(r.u32());
        p.status = r.u8();
        p.latency = static_cast<std::uint16_t>(r.u32());
        p.team = r.u8() % 12;
        p.memberHealth = r.u8();
        p.lives = r.u8();
        p.questByte1 = r.u8() % 3;
        p.questByte2 = r.u8() % 3;
        p.account = r.text();
        world.players[p.id] = p;
    }
    for (int i = r.u8() % 4; i > 0; --i)
        world.flagStatus[r.u8()] = {r.u8(), 0, static_cast<std::uint16_t>(r.u8() % 48)};
    const auto local = static_cast<std::uint16_t>(r.u8() % 48);
    qorsdl::RankScreen screen(font(), nullptr);
    for (int view = 0; view < 6; ++view) {
        screen.setView(view);
        screen.draw(softwareRenderer(), world, local, 800, 600);
    }
    (void)qorsdl::formatWithStrings(std::string(reinterpret_cast<const char*>(data), size), {"1", "22"});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const std::uint8_t* rest = data + 1;
    const std::size_t n = size - 1;
    switch (data[0] % 4) {
        case 0:
            (void)qorsdl::informText(rest, n, sources());
            break;
        case 1:
            (void)qorsdl::gauntletText(rest, n, sources());
            break;
        case 2: {
            static qorsdl::MotdWindow window(qorsdl::gui::Resources{}, windowFolder());
            window.show(std::string(reinterpret_cast<const char*>(rest), n));
            window.scrollTo(n > 0 ? static_cast<std::int64_t>(rest[0]) * 100 - 50 : 0);
            window.update(0);
            window.draw(softwareRenderer(), 800, 600);
            break;
        }
        default:
            rank(rest, n);
            break;
    }
    return 0;
}
