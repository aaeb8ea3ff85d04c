// Random input for the cinematics, as any host of a network game can send
// it: with the first byte even, a sequence of messages (a length byte, then
// that many bytes) mixed with updates at random clock steps, drawn on the
// software renderer; with it odd, the rest as a character file to load.
// Some steps send the quest's messages (statistics, stages, the skip
// switch) with random payloads, press a key, or press one of the load
// menu's or the dialog's buttons over a save folder of random headers.
// Nothing crashes, no update runs more than 4 ticks, a file that does not
// load changes nothing, and a save or load names only a save folder.

#include "qorsdl/src/cinematics/cinematics.h"

#include "qorsdl/src/gui/window.h"

#include "qor/player/player_file.h"
#include "qor/things/thing_db.h"
#include "testdata/fuzz_input.h"
#include "testdata/gui/fixture_windows.h"
#include "testdata/player_file_builder.h"
#include "testdata/test_key_table.h"

#include <fmt/format.h>

#include <SDL3/SDL.h>

#include <unistd.h>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

SDL_Renderer* softwareRenderer() {
    static SDL_Surface* surface = SDL_CreateSurface(64, 48, SDL_PIXELFORMAT_RGBA32);
    static SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    return renderer;
}

const std::filesystem::path& characterFile() {
    static const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("qor-cinematics-fuzz-" + std::to_string(getpid()) + ".plr");
    return file;
}

// A game folder with the fixture's window files, written once.
const std::filesystem::path& gameFolder() {
    static const std::filesystem::path folder = [] {
        auto f = std::filesystem::temp_directory_path() / ("qor-cinematics-fuzz-game-" + std::to_string(getpid()));
        qor::testdata::writeFixtureWindows(f / "window");
        return f;
    }();
    return folder;
}

// The save folders' root, refilled with random headers by the input.
const std::filesystem::path& saveRoot() {
    static const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("qor-cinematics-fuzz-saves-" + std::to_string(getpid()));
    return root;
}

bool saveName(const std::string& name) {
    if (name == "AUTOSAVE")
        return true;
    return name.size() == 8 && name.starts_with("SAVE") &&
           std::all_of(name.begin() + 4, name.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

void writeSave(qor::testdata::FuzzInput& in) {
    const int slot = in.take<std::uint8_t>() % 14;
    const std::size_t length = std::min<std::size_t>(in.take<std::uint8_t>(), in.size);
    std::vector<std::uint8_t> bytes(in.data, in.data + length);
    in.data += length;
    in.size -= length;
    bytes.resize((bytes.size() + 7) / 8 * 8, 0);
    qor::player::encipherPlayerBytes(bytes);
    const auto dir = saveRoot() / "Save" / (slot == 0 ? std::string("AUTOSAVE") : fmt::format("SAVE{:04d}", slot));
    std::filesystem::create_directories(dir);
    std::ofstream out(dir / "Player.plr", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void press(qorsdl::Cinematics& c, std::uint8_t which) {
    static constexpr std::uint32_t kIds[] = {501, 502, 503, 510, 511, 512, 4001, 4002, 4006, 4007};
    const std::uint32_t id = kIds[which % std::size(kIds)];
    qorsdl::gui::Window* w = c.loadMenuWindow() ? c.loadMenuWindow()->find(id) : nullptr;
    if (w == nullptr && c.dialogWindow())
        w = c.dialogWindow()->find(id);
    if (w == nullptr)
        return;
    w->selectedRow = static_cast<int>(which >> 4) - 2;
    w->notify(qorsdl::gui::kClick);
}

void messages(qorsdl::Cinematics& c, qor::testdata::FuzzInput in) {
    std::uint64_t now = 1000;
    c.update(now, true, 768, 0);
    while (in.size > 0) {
        const auto op = in.take<std::uint8_t>();
        if ((op & 0x0F) == 0x02) {
            // A quest message of its full size, random inside.
            static constexpr std::uint8_t kSubs[] = {12, 13, 14, 28};
            const std::uint8_t sub = kSubs[(op >> 4) % 4];
            std::vector<std::uint8_t> m(sub == 12 ? 90 : sub == 28 ? 3 : 69);
            m[0] = 0xF0;
            m[1] = sub;
            for (std::size_t i = 2; i < m.size(); ++i)
                m[i] = in.take<std::uint8_t>();
            c.onMessage(m.data(), m.size());
            continue;
        }
        if ((op & 0x0F) == 0x04) {
            SDL_Event e{};
            e.type = (op & 0x10) ? SDL_EVENT_MOUSE_BUTTON_DOWN : SDL_EVENT_KEY_DOWN;
            c.handleEvent(e, 640, 480);
            continue;
        }
        if ((op & 0x0F) == 0x06) {
            switch (op >> 4) {
                case 0:
                    // Without the window file it says so by throwing.
                    try {
                        c.openLoadMenu();
                    } catch (const std::exception&) {
                        if (c.loadMenuOpen())
                            std::abort();
                    }
                    break;
                case 1:
                    c.autoLoadKey();
                    break;
                case 2:
                    c.autoLoadFromMenu();
                    break;
                case 3:
                    c.showBriefing(in.take<std::uint8_t>() % 12, in.take<std::uint8_t>() % 2, 0);
                    break;
                case 4:
                    c.showBriefing(255, 1, 0);
                    break;
                case 5:
                    writeSave(in);
                    break;
                default:
                    press(c, in.take<std::uint8_t>());
                    break;
            }
            continue;
        }
        if (op & 1) {
            const std::size_t length = std::min<std::size_t>(op >> 1, in.size);
            c.onMessage(in.data, length);
            in.data += length;
            in.size -= length;
            continue;
        }
        // Mostly forward, sometimes far ahead or back.
        const auto step = in.take<std::int16_t>();
        now = step < 0 && static_cast<std::uint64_t>(-step) > now ? 0 : now + static_cast<std::uint64_t>(step);
        const std::uint64_t before = c.tickCount();
        c.update(now, (op & 2) != 0, (op & 4) ? 480 : 0, op >> 4);
        if (c.tickCount() - before > 4)
            std::abort();
        c.drawWorldEffects(softwareRenderer(), 64, 48);
        c.draw(softwareRenderer(), 64, 48);
        c.drawScreenEffects(softwareRenderer(), 64, 48);
    }
}

void file(qorsdl::Cinematics& c, int& applied, const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> bytes(data, data + size);
    bytes.resize((bytes.size() + 7) / 8 * 8, 0);
    qor::player::encipherPlayerBytes(bytes);
    {
        std::ofstream out(characterFile(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    std::optional<std::uint8_t> guiSet;
    if (!c.readPlayerSections(characterFile(), guiSet) && (applied != 0 || guiSet))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    static const qor::things::ThingDb things;
    static const bool keys = [] {
        qor::testdata::installTestKeyTable();
        return true;
    }();
    (void)keys;
    int applied = 0;
    qorsdl::Cinematics::Callbacks cb;
    cb.resetGui = [&] { ++applied; };
    cb.applyGui = [&](const qor::player::Gui&) { ++applied; };
    cb.applyFileInfo = [&](const qor::player::FileInfo&) { ++applied; };
    cb.saveGame = [](const std::string& name) {
        if (!saveName(name))
            std::abort();
    };
    cb.loadGame = [](const std::string& name) {
        if (!saveName(name))
            std::abort();
        return name.back() % 2 == 0;
    };
    cb.playerName = [](std::uint16_t id) -> std::optional<std::string> {
        return id % 3 == 0 ? std::nullopt : std::optional<std::string>(std::string(id % 200, '\xC3'));
    };
    qorsdl::gui::Resources resources;
    resources.things = &things;
    const bool withWindows = data[0] % 4 == 0;
    qorsdl::Cinematics c(resources, withWindows ? gameFolder() : std::filesystem::path{}, nullptr, std::move(cb));
    c.setSaveFolder(saveRoot());
    c.setSaveKeys(qor::testdata::testPlayerKeys());
    if (data[0] % 2 == 0)
        messages(c, {data + 1, size - 1});
    else
        file(c, applied, data + 1, size - 1);
    return 0;
}
