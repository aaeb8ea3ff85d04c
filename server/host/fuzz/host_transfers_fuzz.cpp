// Hostile clients against the host's downloads, votes and character files:
// three clients (two in the game) send floods of map requests, cancels and
// receipts, votes with any name and sub-code, save requests and save answers
// out of turn, and character uploads of arbitrary bytes, with download ticks
// and world frames between. No exception may leave the host; the download
// counters match the records, and the save masks and the votes name only
// slots of clients that are still there.

#include "server/host/game_host.h"

#include "testdata/map_builder.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"
#include "testdata/thing_db_builder.h"

#include "qor/map/map_writer.h"
#include "qor/net/message_codec.h"
#include "qor/tables/game_data.h"
#include "qor/things/thing_db.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>

namespace {

using namespace qor::server;

struct Fixture {
    qor::things::ThingDb things;
    qor::things::GameData gameData{"XPTable = 0 0 100 300 700\nBaseHealth = 50\n"};
    qor::testdata::TempFolder folder{"qor-transfers-fuzz"};
    std::filesystem::path mapPath;

    Fixture() {
        qor::testdata::ThingDbBuilder b;
        b.addTypeOfClass("NewPlayer", "PLAYER", {"EXTENT = CIRCLE 10"});
        b.addTypeOfClass("PlayerFemale", "PLAYER", {"EXTENT = CIRCLE 10"});
        b.addType("PlayerStart", {"FLAGS = NO_COLLIDE"});
        b.addTypeOfClass("Sword", "WEAPON", {"EXTENT = CIRCLE 4"});
        b.addFloor("Plain");
        things = b.parsed();
        qor::testdata::MapBuilder m;
        for (std::uint8_t x = 0; x < 20; ++x)
            for (std::uint8_t y = 0; y < 20; ++y)
                m.addFloor(x, y, 0);
        m.addObject("PlayerStart", 1, 200, 200).version = 60;
        m.addObject("Sword", 2, 220, 220).version = 60;
        std::filesystem::create_directories(folder / "fuzz");
        mapPath = folder / "fuzz" / "fuzz.map";
        qor::map::writeMapFile(mapPath, m.build(), things, qor::testdata::testKeyTable());
        std::vector<char> package(3000);
        for (std::size_t i = 0; i < package.size(); ++i)
            package[i] = static_cast<char>(i * 13);
        std::ofstream(folder / "fuzz" / "fuzz.qxz", std::ios::binary).write(package.data(), 3000);
    }
};

std::vector<std::uint8_t> acceptMessage(const char16_t* name, bool quest) {
    qor::net::ClientAccept a;
    qor::net::setText(a.playerName, name, 24);
    a.questFlags = quest ? 0x80 : 0;
    return qor::net::encodeToBytes(a);
}

void check(GameHost& host) {
    std::uint32_t sending = 0, fast = 0;
    for (const auto& [peer, record] : host.mapDownloads) {
        if (record.status > 1)
            std::abort();
        if (record.status == 1) {
            ++sending;
            fast += record.fast ? 1 : 0;
            if (record.sent > record.total)
                std::abort();
        }
    }
    if (sending != host.downloadsSending || fast != host.fastDownloads)
        std::abort();
    std::uint32_t present = 0;
    for (const auto& [peer, c] : host.clients)
        present |= 1u << (c.slot & 31);
    if ((host.saveSentSlots & ~present) || (host.dropAfterSaveSlots & ~present))
        std::abort();
    for (const auto& v : host.votes)
        if ((v.voters & ~present) || static_cast<int>(v.count) != std::popcount(v.voters) || v.count == 0)
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Fixture fixture;
    if (size < 1)
        return 0;
    GameHost::Options options;
    options.gameName = "fuzz";
    options.seed = 1;
    options.keys = qor::StockKeys(qor::testdata::testKeyTable());
    options.gameData = &fixture.gameData;
    options.kickVoteNeeded = 1 + data[0] % 40;
    options.questKickVotes = data[0] & 1;
    options.questRestartVotes = data[0] & 2;
    options.characterSaving = data[0] & 4;
    GameHost host(fixture.things, fixture.mapPath, options);
    const bool quest = (data[0] & 8) != 0;
    if (quest)
        host.world().flags |= world_flag::Quest;
    const char16_t* names[3] = {u"One", u"Two", u"Three"};
    for (std::uint8_t peer = 1; peer <= 3; ++peer) {
        const auto accept = acceptMessage(names[peer - 1], quest);
        host.acceptPlayer(peer, accept.data(), accept.size());
        if (quest)
            if (ServerObject* unit = host.playerObject(peer))
                unit->playerData->questState = 1;
    }
    for (std::uint8_t peer = 1; peer <= 2; ++peer) {
        const std::uint8_t ready[2] = {0xAD, 0xC0};
        host.handleClientMessages(peer, ready, 2);
    }

    std::uint32_t now = 0;
    host.frame(now);
    std::size_t at = 1;
    while (at + 2 <= size) {
        const std::uint8_t op = data[at];
        const std::size_t n = std::min<std::size_t>(data[at + 1], size - at - 2);
        const std::uint8_t* payload = data + at + 2;
        at += 2 + n;
        const std::uint8_t peer = static_cast<std::uint8_t>(1 + (op >> 3) % 4);
        switch (op & 7) {
            case 0: { // map requests, cancels and receipts
                const std::uint8_t codes[3] = {0xB6, 0xB7, 0xBF};
                const std::uint8_t m = codes[(op >> 5) % 3];
                host.handleClientMessages(peer, &m, 1);
                break;
            }
            case 1: { // a vote with the payload as sub-code and name
                std::vector<std::uint8_t> m{0xEE};
                m.insert(m.end(), payload, payload + n);
                if (m.size() > 1 && m[1] <= 3)
                    m.resize(52, 0);
                host.handleClientMessages(peer, m.data(), m.size());
                break;
            }
            case 2: { // a save request or a save answer, in or out of turn
                const std::uint8_t request[3] = {0xC1, 0, 0};
                const std::uint8_t answer[2] = {0xF0, 27};
                if (op & 0x20)
                    host.handleClientMessages(peer, answer, 2);
                else
                    host.handleClientMessages(peer, request, 3);
                break;
            }
            case 3: { // a character upload
                qor::net::XferChannel::Completed upload;
                upload.peer = peer;
                upload.kind = static_cast<std::uint8_t>(op & 0x20 ? 3 : op >> 6);
                upload.data.assign(payload, payload + n);
                host.receiveCharacter(upload);
                break;
            }
            case 4:
                host.mapDownloadTick((op & 0x20) != 0);
                break;
            case 5: { // the rules' own calls
                Fight ctx = host.simulation().fight(host.world().frame);
                if (ServerObject* unit = host.playerObject(peer)) {
                    if (op & 0x20)
                        host.dismissPlayer(ctx, *unit);
                    else
                        host.sendCharacterSave(ctx, *unit);
                }
                host.resolveVotes();
                break;
            }
            case 6:
                if (op & 0x20)
                    host.loadMapPackage();
                else
                    host.requestMapChange(std::nullopt);
                break;
            default:
                now += 34u * (1 + n % 4);
                host.frame(now);
                break;
        }
        check(host);
    }
    return 0;
}
