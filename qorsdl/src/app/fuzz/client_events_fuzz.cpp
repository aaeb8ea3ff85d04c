// Random client events and random save bytes from a host: the event
// handler keeps its queues bounded, and bytes the save keeper refuses leave
// the character file as it was.
#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/host_save.h"
#include "qorsdl/src/app/live_game.h"
#include "qorsdl/src/app/live_join.h"

#include "qor/player/player_file.h"
#include "testdata/player_file_builder.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    template <typename T>
    T take() {
        T v{};
        const std::size_t n = size < sizeof(T) ? size : sizeof(T);
        std::memcpy(&v, data, n);
        data += n;
        size -= n;
        return v;
    }
    std::string text() {
        const std::size_t n = std::min<std::size_t>(take<std::uint8_t>(), size);
        std::string s(reinterpret_cast<const char*>(data), n);
        data += n;
        size -= n;
        return s;
    }
};

std::string contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

struct Setup {
    qor::testdata::TempFolder folder{"qor-events-fuzz"};
    qorsdl::App app;
    Setup() {
        qor::testdata::installTestKeyTable();
        SDL_SetLogPriorities(SDL_LOG_PRIORITY_CRITICAL);
        app.process.gameDir = app.process.saveRoot = folder.path();
        app.game.characterFile = folder / "Ann.plr";
        for (const char* name : {"ArcherBolt", "ArcherArrow", "CrossBow", "Bow"}) {
            app.process.things.types.emplace_back();
            app.process.things.types.back().name = name;
        }
        if (!qorsdl::setUpLiveSession(app, "127.0.0.1:9"))
            std::abort();
    }
    void resetFile() {
        const auto info = qor::testdata::sampleFileInfo(u"Ann", 1, 0, {});
        qor::testdata::writeCharacter(app.game.characterFile, qor::testdata::fullCharacterFile(info));
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Setup setup;
    qorsdl::App& app = setup.app;
    Reader r{data, size};
    const std::uint8_t what = r.take<std::uint8_t>();
    if (what & 1) {
        // The rest is what a host sent as the player's save.
        setup.resetFile();
        const std::string before = contents(app.game.characterFile);
        qorsdl::keepHostSave(app.game, std::span<const std::uint8_t>(r.data, r.size));
        const std::string after = contents(app.game.characterFile);
        if (after != before) {
            // Replaced: only by a character file.
            const auto kept = qor::player::parsePlayerFile(r.data, r.size);
            if (kept.sections.empty())
                std::abort();
        }
        return 0;
    }
    while (r.size > 0) {
        qor::client::ClientEvent e;
        e.kind = r.take<std::uint8_t>() % 10;
        e.id = r.take<std::uint16_t>();
        e.damageKind = r.take<std::uint16_t>();
        e.damageType = r.take<std::uint8_t>();
        e.chatFlags = r.take<std::uint8_t>();
        e.name = r.text();
        e.text = r.text();
        if (e.kind == 9) {
            // A host's message as the client hands it on, and one it sends.
            std::vector<std::uint8_t> message(e.text.begin(), e.text.end());
            if (app.game.session && app.game.session->client.messageTap)
                app.game.session->client.messageTap((e.chatFlags & 1) != 0, message);
            qorsdl::serverMessageText(app.game, message);
            continue;
        }
        if (r.take<std::uint8_t>() & 1)
            app.game.mutedPlayers.insert(e.id);
        qorsdl::onClientEvent(app.editing, e);
        if (app.game.killFeed.size() > qorsdl::LiveGame::kKillFeed || app.game.chatLines.newest < 0 ||
            app.game.chatLines.newest > 2 || app.game.mutedPlayers.size() > 65536)
            std::abort();
    }
    return 0;
}
