// Sequences of Tide messages and chat lines from players against a director
// on a small host, in the lobby and in a run: nothing may crash or escape
// the director's guards, and its state keeps its rules (a difficulty of 0
// to 3, no banked picks below 0, offers of at most three picks, the Luau
// stack left as it was).
//
// Input: records of a control byte (bits 0-1 the peer, 0 one not in the
// game; bit 2 a chat line, else a message; bit 3 the run going, else the
// lobby; bit 4 a frame later; bit 5 an open offer of three for the peer's
// runner; bit 6 an open ask for the peer), a length byte and that many
// bytes: the message, or the line as little-endian 16-bit units.
#include "modes/server/scripted_mode.h"
#include "modes/server/scripted_mode_impl.h"
#include "modes/tide/tide_director.h"

#include "qor/net/client_connection.h"
#include "qor/net/message_codec.h"
#include "qor/tables/game_data.h"
#include "server/host/game_host.h"
#include "server/host/host_settings.h"
#include "server/rules/shipped_seams.h"
#include "server/world/world.h"
#include "testdata/bot_arena.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include <lua.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>

namespace {

using qor::server::TideDirector;

struct Rig {
    qor::things::ThingDb things;
    qor::things::GameData gameData{qor::testdata::botArenaGameData};
    qor::testdata::TempFolder folder{"qor-tide-director-fuzz"};
    std::unique_ptr<qor::server::GameHost> host;
    std::unique_ptr<TideDirector> director;
    std::uint32_t units[4] = {};

    Rig() {
        qor::server::installShippedSeams();
        qor::testdata::installTestKeyTable();
        things = qor::testdata::botArenaThings();
        qor::testdata::MapBuilder map = qor::testdata::openArena(30);
        map.addObject("PlayerStart", 1, 500, 500).version = 60;
        qor::server::GameHost::Options options;
        options.gameName = "Tide fuzz";
        options.maxPlayers = 8;
        options.gameFlags = 0x100;
        options.seed = 7;
        options.keys = qor::StockKeys(qor::testdata::testKeyTable());
        options.gameData = &gameData;
        host = std::make_unique<qor::server::GameHost>(
            things, qor::testdata::writeArena(map, things, folder.path(), "arena"), options);
        TideDirector::Options o;
        o.folder = folder / "maps";
        o.onFailure = [](const std::string&) {};
        director = std::make_unique<TideDirector>(things, o);
        for (std::uint8_t peer = 1; peer <= 3; ++peer) {
            qor::net::ClientAccept a;
            const std::u16string name = u"P" + std::u16string(1, static_cast<char16_t>(u'0' + peer));
            qor::net::setText(a.playerName, name, 24);
            const std::vector<std::uint8_t> accept = qor::net::encodeToBytes(a);
            host->handleClientMessages(peer, accept.data(), accept.size());
            const std::uint8_t ready[2] = {0xAD, 0xC0};
            host->handleClientMessages(peer, ready, sizeof ready);
            units[peer] = host->clients.at(peer).objectId;
        }
        host->mapName = "ZUD_LOB";
        director->tick(*host);
    }
};

Rig& rig() {
    static Rig r;
    return r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Rig& r = rig();
    TideDirector& d = *r.director;
    qor::server::GameHost& host = *r.host;
    d.phase = 0;
    d.difficulty = 0;
    d.endedAt = 0;
    d.asks.clear();
    d.runners.clear();
    for (std::uint8_t peer = 1; peer <= 3; ++peer) {
        TideDirector::Runner& runner = d.runners[qor::server::runnerKey(host.clients.at(peer))];
        runner.name = host.clients.at(peer).name;
        runner.unit = r.units[peer];
        runner.level = 3;
        runner.banked = 1;
    }
    lua_State* L = d.script->impl().L();
    const int top = L ? lua_gettop(L) : 0;
    std::size_t at = 0;
    while (at + 2 <= size) {
        const std::uint8_t control = data[at];
        const std::size_t length = data[at + 1];
        at += 2;
        const std::size_t take = std::min(length, size - at);
        const std::uint8_t peer = (control & 3) ? static_cast<std::uint8_t>(control & 3) : 200;
        d.phase = (control & 8) ? 2 : 0;
        if (control & 16)
            ++host.world().frame;
        if (control & 32)
            if (TideDirector::Runner* runner = d.runnerOfPeer(host, peer))
                runner->offer = {{0, 1, 1}, {1, 2, 1}, {2, 0, 0}};
        if (control & 64)
            d.asks[peer] = {0, host.world().frame};
        const std::span<const std::uint8_t> bytes(data + at, take);
        if (control & 4) {
            std::u16string line;
            for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
                line += static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
            d.onChatLine(host, peer, line);
        } else {
            d.onMessage(host, peer, bytes);
        }
        if (d.savedAccess) { // a run begun: the game opened again for the next record
            host.setAccessSettings(*d.savedAccess);
            d.savedAccess.reset();
        }
        if (d.difficulty > 3)
            std::abort();
        for (const auto& [key, runner] : d.runners)
            if (runner.banked < 0 || runner.offer.size() > 3)
                std::abort();
        if (d.hostInHand || d.runnerInHand || d.unitInHand)
            std::abort(); // every hand put back
        if (L && lua_gettop(L) != top)
            std::abort();
        at += take;
    }
    return 0;
}
