// Random input for the cinematics, as any host of a network game can send
// it: with the first byte even, a sequence of messages (a length byte, then
// that many bytes) mixed with updates at random clock steps, drawn on the
// software renderer; with it odd, the rest as a character file to load.
// Nothing crashes, no update runs more than 4 ticks, and a file that does
// not load changes nothing.

#include "qorsdl/src/cinematics/cinematics.h"

#include "qor/player/player_file.h"
#include "qor/things/thing_db.h"
#include "testdata/fuzz_input.h"
#include "testdata/test_key_table.h"

#include <SDL3/SDL.h>

#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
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

void messages(qorsdl::Cinematics& c, qor::testdata::FuzzInput in) {
    std::uint64_t now = 1000;
    c.update(now, true, 768, 0);
    while (in.size > 0) {
        const auto op = in.take<std::uint8_t>();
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
    qorsdl::gui::Resources resources;
    resources.things = &things;
    qorsdl::Cinematics c(resources, {}, nullptr, std::move(cb));
    if (data[0] % 2 == 0)
        messages(c, {data + 1, size - 1});
    else
        file(c, applied, data + 1, size - 1);
    return 0;
}
