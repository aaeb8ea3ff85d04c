// Sequences of players' chat lines and Delving pick messages against a
// Vadov director on a small host, in the lobby and on a level: nothing may
// crash or throw out of the handlers, a campfire offer only goes by a pick
// of one of its spells (which rises by one level), no blessing is held
// without an altar, and the difficulty changes only in the lobby.
//
// Input: a first byte (bit 0: on a level, a campfire level), then records
// of a control byte (bits 0-1 the peer, 0 none; bit 2: a pick message,
// else a chat line; bit 3: the peer is offered spells 1 to 3 first), a
// length byte and that many bytes (a chat line's UTF-16 units two bytes
// each).
#include "modes/delve/delve_director.h"
#include "modes/delve/delve_host.h"
#include "modes/delve/tests/delve_director_test_access.h"
#include "server/host/game_host.h"
#include "server/rules/shipped_seams.h"
#include "server/world/world.h"

#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"
#include "testdata/thing_db_builder.h"

#include "qor/crypto/key_table.h"
#include "qor/net/message_codec.h"
#include "qor/tables/game_data.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace {

void check(bool ok) {
    if (!ok)
        std::abort();
}

qor::things::ThingDb smallThings() {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("NewPlayer", "PLAYER + COMPLEX", {"EXTENT = CIRCLE 10", "SPEED = 3"});
    b.addType("PlayerStart", {"FLAGS = NO_COLLIDE"});
    b.addTypeOfClass("Crate", "OBSTACLE", {"EXTENT = BOX 20 20"});
    b.addType("Sign1",
              {"CLASS = READABLE + IMMOBILE", "EXTENT = CIRCLE 6", "COLLIDE = DefaultCollide", "XFER = ReadableXfer"});
    b.addTypeOfClass("GauntletExitA", "EXIT", {"EXTENT = CIRCLE 14", "COLLIDE = ExitCollide", "XFER = ExitXfer"});
    b.addTypeOfClass("LevelUp", "OBSTACLE", {"EXTENT = CIRCLE 4"});
    b.addFloor("CobblestoneGrayLight");
    b.addWall("DungeonStone", 1, 20);
    return b.parsed();
}

struct Game {
    qor::things::ThingDb things = smallThings();
    qor::things::GameData gameData{"XPTable = 0 0 100 300 700\nBaseHealth = 50\n"};
    qor::testdata::TempFolder folder{"qor-delve-picks-fuzz"};
    std::optional<qor::server::DelveDirector> director;
    std::unique_ptr<qor::server::GameHost> host;
};

Game& game() {
    static std::unique_ptr<Game> g = [] {
        qor::installKeyTable(qor::testdata::testKeyTable());
        qor::server::installShippedSeams();
        auto made = std::make_unique<Game>();
        qor::server::DelveDirector::Options d;
        d.mapsFolder = made->folder.path();
        made->director.emplace(made->things, d);
        qor::server::GameHost::Options o;
        o.seed = 1;
        o.keys = qor::StockKeys(qor::testdata::testKeyTable());
        o.gameData = &made->gameData;
        const auto lobby = qor::server::setUpDelveHost(*made->director, o, false, {});
        made->host = std::make_unique<qor::server::GameHost>(made->things, lobby, o);
        for (std::uint8_t peer = 1; peer <= 3; ++peer) {
            qor::net::ClientAccept a;
            qor::net::setText(a.playerName, u"Delver" + std::u16string(1, static_cast<char16_t>(u'0' + peer)), 24);
            const auto bytes = qor::net::encodeToBytes(a);
            made->host->handleClientMessages(peer, bytes.data(), bytes.size());
            const std::uint8_t arrival[2] = {0xAD, 0xC0};
            made->host->handleClientMessages(peer, arrival, 2);
        }
        made->director->tick(*made->host);
        return made;
    }();
    return *g;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using qor::server::DelveDirector;
    using qor::server::DelveDirectorTestAccess;
    Game& g = game();
    DelveDirector& d = *g.director;
    qor::server::GameHost& host = *g.host;
    DelveDirectorTestAccess::campfireOffers(d).clear();
    DelveDirectorTestAccess::blessingOffers(d).clear();
    d.blessingsHeld().clear();
    const bool onLevel = size > 0 && (data[0] & 1);
    d.setState(onLevel ? DelveDirector::InRun : DelveDirector::Lobby);
    qor::server::DelveLevel level;
    level.room = onLevel ? qor::server::kRoomCampfire : 0;
    d.setLevel(level);
    std::array<qor::server::ServerObject*, 4> units{};
    for (std::uint8_t peer = 1; peer <= 3; ++peer) {
        units[peer] = host.playerObject(peer);
        check(units[peer] && units[peer]->playerData);
        units[peer]->playerData->spellLevels.fill(0);
        for (std::size_t s = 1; s <= 3; ++s)
            units[peer]->playerData->spellLevels[s] = 1;
    }
    std::size_t at = size > 0 ? 1 : 0;
    while (at + 2 <= size) {
        const std::uint8_t control = data[at];
        const std::size_t length = std::min<std::size_t>(data[at + 1], size - at - 2);
        const std::span<const std::uint8_t> bytes(data + at + 2, length);
        at += 2 + length;
        const auto peer = static_cast<std::uint8_t>(control & 3);
        qor::server::ServerObject* unit = units[peer];
        if (unit && (control & 8))
            DelveDirectorTestAccess::campfireOffers(d)[unit->id] = {{1, 1}, {2, 1}, {3, 1}};
        const auto offersBefore = DelveDirectorTestAccess::campfireOffers(d);
        const auto levelsBefore = unit ? unit->playerData->spellLevels : decltype(unit->playerData->spellLevels){};
        const std::uint8_t difficulty = d.difficulty();
        if (control & 4) {
            d.onModeMessage(host, peer, bytes);
        } else {
            std::u16string line;
            for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
                line.push_back(static_cast<char16_t>(bytes[i] | bytes[i + 1] << 8));
            d.onChat(host, peer, line);
        }
        // Offers only go, and only by a pick that raised one offered spell.
        for (const auto& [id, offer] : DelveDirectorTestAccess::campfireOffers(d)) {
            const auto before = offersBefore.find(id);
            check(before != offersBefore.end() && before->second == offer);
        }
        for (const auto& [id, offer] : offersBefore) {
            if (DelveDirectorTestAccess::campfireOffers(d).count(id))
                continue;
            check(unit && id == unit->id);
            int rose = 0;
            for (std::size_t s = 0; s < levelsBefore.size(); ++s) {
                const int by = unit->playerData->spellLevels[s] - levelsBefore[s];
                check(by == 0 || (by == 1 && s >= 1 && s <= 3));
                rose += by;
            }
            check(rose == 1);
        }
        for (const auto& [name, counts] : d.blessingsHeld())
            for (const std::uint8_t c : counts)
                check(c == 0);
        check(!onLevel || d.difficulty() == difficulty);
        host.world().clientMessages.clear();
        host.takeOutgoing();
    }
    return 0;
}
