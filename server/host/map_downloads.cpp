// Map downloads: the current map's ".qxz" package sent to a client that
// lacks the map, on its reliable channel. Stock clients get one 512-byte
// packet every other frame with at most three map packets unacknowledged;
// clients of this system above version level 3 get 1018-byte packets
// under a congestion window grown by the channel's acknowledgements, as
// many a frame as the window has room for. Between world frames the
// acknowledgements that came in open the window again for what is left of
// the frame's budget: the window, not the world's 30 frames a second, paces
// a fast download.

#include "server/host/game_host.h"
#include "server/host/observers.h"

#include "qor/core/files.h"
#include "qor/map/map_file.h"
#include "qor/map/map_writer.h"
#include "qor/strings/string_table.h"

#include <algorithm>
#include <cctype>
#include <iterator>

namespace qor::server {

namespace {

constexpr std::uint8_t kSendStart = 0xB8;
constexpr std::uint8_t kSendPacket = 0xB9;
constexpr std::uint8_t kSendAbort = 0xBA;
constexpr std::uint16_t kSlowChunk = 512;
constexpr std::uint16_t kFastChunk = 1018;
constexpr std::uint32_t kMaxWindow = 20;
constexpr int kFastFrameBudget = 64;
// A download may fill its whole window in one frame: where acknowledgements
// come back within a frame, the window, not a smaller share of it, is what
// paces the download (the packets are the stock ones all the same).
constexpr int kCallBudget = static_cast<int>(kMaxWindow);
constexpr std::uint8_t kMaxFastGrants = 2;

void decrease(std::uint32_t& n) {
    if (n > 0)
        --n;
}

// The reliable channel's next sequence number (N), its oldest unacknowledged
// one (A, N when none waits) and how many packets wait (Q).
struct ChannelState {
    std::uint8_t next = 0, oldest = 0;
    std::uint32_t waiting = 0;
};

ChannelState channelState(const qor::net::ReliableChannel& c) {
    ChannelState s;
    s.next = c.nextSeq;
    s.oldest = c.packets.empty() ? c.nextSeq : c.packets.front().seq;
    s.waiting = static_cast<std::uint32_t>(c.packets.size());
    return s;
}

} // namespace

void GameHost::printFormatted(std::string_view key, std::initializer_list<std::string> args) {
    if (!options.logSink)
        return;
    std::string text(key);
    if (options.strings)
        if (const auto found = options.strings->text(key)) {
            text.clear();
            for (char16_t u : *found)
                text.push_back(u < 0x80 ? static_cast<char>(u) : '?');
        }
    std::string line;
    auto arg = args.begin();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%' || i + 1 >= text.size()) {
            line.push_back(text[i]);
            continue;
        }
        if (text[i + 1] == '%') {
            line.push_back('%');
            ++i;
            continue;
        }
        // A placeholder runs to its conversion letter.
        std::size_t end = i + 1;
        while (end < text.size() && !std::isalpha(static_cast<unsigned char>(text[end])))
            ++end;
        while (end < text.size() && (text[end] == 'l' || text[end] == 'h'))
            ++end;
        if (arg != args.end())
            line += *arg++;
        i = std::min(end, text.size() - 1);
    }
    // A key without its text still shows what it was given.
    if (!options.strings || !options.strings->text(key))
        for (; arg != args.end(); ++arg)
            line += " " + *arg;
    options.logSink(line);
}

std::filesystem::path GameHost::mapsFolder() const {
    if (!options.mapsFolder.empty())
        return options.mapsFolder;
    return mapPath.parent_path().parent_path();
}

void GameHost::resetMapDownload(MapSendState& record) {
    if (record.fast && record.status == 1)
        decrease(fastDownloads);
    record = MapSendState{};
}

void GameHost::startMapDownload(std::uint8_t peer) {
    World& w = world();
    // A client that reported ready on this map has it: his request would
    // only take him out of play (and, in a duel, the round's scores with
    // him), so it changes nothing.
    if (auto it = clients.find(peer); it != clients.end() && it->second.inGame)
        return;
    // A player fetching the map watches meanwhile, out of his team, and
    // comes back into play when his client reports ready with it.
    if (ServerObject* unit = playerObject(peer); unit && unit->playerData) {
        Fight ctx = fight();
        makeObserver(ctx, *unit, 1, true);
        w.seams->team->leaveTeam(w, *unit);
        if (auto it = clients.find(peer); it != clients.end())
            it->second.heldUntilReady = HostedPlayer::HeldUntilReady::FetchingMap;
    }
    MapSendState& record = mapDownloads[peer];
    if (record.status == 1) {
        printFormatted("mapsend.c:Sending");
        return;
    }
    ++downloadsSending;
    record.sent = 0;
    record.nextPacket = 1;
    record.total = static_cast<std::uint32_t>(mapPackage.size());
    record.status = 1;
    record.startMs = lastFrameMs;
    record.chunk = kSlowChunk;
    const auto* p = transport.peer(peer);
    if (p && p->extended && p->level > 3) {
        std::uint8_t& grants = fastGrants[peer];
        if (grants < kMaxFastGrants) {
            ++grants;
            record.fast = true;
            record.chunk = kFastChunk;
            ++fastDownloads;
        }
    }
}

void GameHost::cancelMapDownload(std::uint8_t peer) {
    MapSendState& record = mapDownloads[peer];
    if (record.status == 1)
        decrease(downloadsSending);
    resetMapDownload(record);
    if (auto it = clients.find(peer); it != clients.end())
        printFormatted("MapSend.c:downloadcancelled", {it->second.name});
}

void GameHost::abortMapDownloads(std::uint8_t reason) {
    for (auto& [peer, record] : mapDownloads) {
        if (record.status != 1)
            continue;
        const std::uint8_t abort[2] = {kSendAbort, reason};
        sendReliableAt(peer, abort, lastFrameMs);
        decrease(downloadsSending);
        printFormatted("MapSend.c:downloadaborted",
                       {std::to_string(static_cast<std::uint8_t>(peer - 1) % 32), std::to_string(reason)});
        resetMapDownload(record);
    }
}

void GameHost::forgetMapDownload(std::uint8_t peer) {
    fastGrants.erase(peer);
    // Whatever its pacing: the next peer given this id must not inherit it.
    auto it = mapDownloads.find(peer);
    if (it != mapDownloads.end() && it->second.status == 1) {
        decrease(downloadsSending);
        resetMapDownload(it->second);
    }
}

void GameHost::mapReceived(std::uint8_t peer) {
    if (auto it = clients.find(peer); it != clients.end())
        resetSlotState(it->second.slot);
}

bool GameHost::loadMapPackage() {
    if (downloadsSending != 0)
        for (auto& [peer, record] : mapDownloads) {
            if (record.status != 1 || record.ownCopy)
                continue;
            record.copy = mapPackage;
            record.ownCopy = true;
            record.total = static_cast<std::uint32_t>(record.copy.size());
            printFormatted("mapsend.c:ForceCopy");
        }
    if (mapName.empty()) {
        printFormatted("mapsend.c:CompressFail");
        return false;
    }
    // The package lies beside the map; a map hosted from outside the maps
    // folder (given by path) has its own there.
    const std::string stem = mapPath.stem().string();
    std::filesystem::path file = qor::resolveIgnoringCase(mapPath.parent_path() / (stem + ".qxz"));
    if (std::error_code ec; !std::filesystem::is_regular_file(file, ec))
        file = qor::resolveIgnoringCase(mapsFolder() / stem / (stem + ".qxz"));
    // No larger than a map a host may send, and only a regular file.
    std::vector<std::uint8_t> bytes;
    try {
        // A map that came as a plain ".map" (sent by a friend, copied into
        // the maps folder) has no package beside it: the host makes one from
        // the very file it loaded, in memory, and leaves the folder as it is.
        if (std::error_code ec; !std::filesystem::is_regular_file(file, ec) && !mapPath.empty()) {
            file = mapPath;
            bytes = qor::map::qxzImageOf(qor::readFile(file, qor::kMaxGameFileBytes));
        } else {
            bytes = qor::readFile(file, qor::kMaxGameFileBytes);
        }
    } catch (const std::exception& e) {
        // A map without a package is usual; one that could not be read is told.
        if (std::error_code ec; options.logSink && std::filesystem::exists(file, ec))
            options.logSink(std::string("map download: ") + e.what());
        printFormatted("mapsend.c:CompressFail");
        return false;
    }
    mapPackage = std::move(bytes);
    mapPackageName = mapName;
    return true;
}

void GameHost::republishMap() {
    const qor::map::MapFile map = qor::map::MapFile::load(mapPath, options.keys);
    mapCrc = map.crc;
    fastGrants.clear();
    loadMapPackage();
}

void GameHost::sendMapPacket(std::uint8_t peer, MapSendState& record) {
    const std::vector<std::uint8_t>& source = record.ownCopy ? record.copy : mapPackage;
    // A download with nothing to send from, or whose source no longer
    // covers it, ends rather than sending bytes that are not the map's.
    if (source.empty() || source.size() < record.total) {
        const std::uint8_t abort[2] = {kSendAbort, 1};
        sendReliableAt(peer, abort, lastFrameMs);
        printFormatted("mapsend.c:CompressFail");
        decrease(downloadsSending);
        resetMapDownload(record);
        return;
    }
    const auto client = clients.find(peer);
    if (record.sent == 0) {
        if (client != clients.end())
            printFormatted("MapSend.c:DownloadingMap", {mapPackageName, client->second.name});
        std::vector<std::uint8_t> start(88, 0);
        start[0] = kSendStart;
        for (int i = 0; i < 4; ++i)
            start[4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(record.total >> (8 * i));
        const std::size_t nameLength = std::min<std::size_t>(mapPackageName.size(), 79);
        std::copy_n(mapPackageName.begin(), nameLength, start.begin() + 8);
        sendReliableAt(peer, start, lastFrameMs);
    }
    const std::uint32_t n = std::min<std::uint32_t>(record.chunk, record.total - record.sent);
    std::vector<std::uint8_t> packet(6 + n, 0);
    packet[0] = kSendPacket;
    packet[2] = static_cast<std::uint8_t>(record.nextPacket);
    packet[3] = static_cast<std::uint8_t>(record.nextPacket >> 8);
    packet[4] = static_cast<std::uint8_t>(n);
    packet[5] = static_cast<std::uint8_t>(n >> 8);
    std::copy_n(source.begin() + record.sent, n, packet.begin() + 6);
    sendReliableAt(peer, packet, lastFrameMs);
    ++record.nextPacket;
    record.sent += n;
    if (record.sent < record.total)
        return;
    const std::uint32_t elapsed = lastFrameMs - record.startMs;
    const std::uint32_t seconds = elapsed / 1000;
    const std::uint32_t rate = elapsed >= 1000 ? record.total / seconds : record.total;
    if (client != clients.end())
        printFormatted("MapSend.c:downloaddone", {std::to_string(record.sent), std::to_string(record.nextPacket - 1),
                                                  std::to_string(rate), std::to_string(seconds), client->second.name});
    decrease(downloadsSending);
    printFormatted("mapsend.c:InProgress", {std::to_string(downloadsSending)});
    resetMapDownload(record);
}

void GameHost::mapDownloadTick(bool evenFrame) {
    fastBudgetLeft = 0;
    if (downloadsSending == 0)
        return;
    if (evenFrame) {
        if (mapPackage.empty())
            loadMapPackage();
        for (auto& [peer, record] : mapDownloads) {
            if (record.status != 1 || record.fast)
                continue;
            if (peer < 128)
                if (const auto* p = transport.peer(peer)) {
                    std::uint32_t waiting = 0;
                    for (const qor::net::ReliablePacket& packet : p->channel.packets)
                        if (packet.bytes.size() > 2 &&
                            (packet.bytes[2] == kSendStart || packet.bytes[2] == kSendPacket))
                            ++waiting;
                    if (waiting > record.slowWindow)
                        continue;
                }
            sendMapPacket(peer, record);
        }
    }
    fastBudgetLeft = kFastFrameBudget;
    serveFastDownloads();
}

void GameHost::serveFastDownloads() {
    if (fastDownloads == 0 || mapDownloads.empty() || fastBudgetLeft <= 0)
        return;
    int& budget = fastBudgetLeft;
    auto it = mapDownloads.upper_bound(lastFastPeer);
    for (std::size_t visited = 0; visited < mapDownloads.size() && budget > 0; ++visited, ++it) {
        if (it == mapDownloads.end())
            it = mapDownloads.begin();
        auto& [peer, record] = *it;
        if (record.status != 1 || !record.fast)
            continue;
        lastFastPeer = peer;
        sendFastMapPackets(peer, record, budget);
    }
}

void GameHost::sendFastMapPackets(std::uint8_t peer, MapSendState& record, int& budget) {
    const std::uint32_t now = lastFrameMs;
    const auto* p = transport.peer(peer);
    if (!p) {
        forgetMapDownload(peer);
        return;
    }
    const ChannelState before = channelState(p->channel);
    const auto mod = [](int v) { return static_cast<std::uint8_t>(v); };

    for (MapSendState::Burst& b : record.bursts) {
        if (b.sampled || mod(before.oldest - 1 - b.firstSeq) >= 128)
            continue;
        b.sampled = true;
        const std::uint32_t sample = std::max<std::uint32_t>(now - b.sentMs, 1);
        if (record.minRttMs == 0 || sample < record.minRttMs)
            record.minRttMs = sample;
    }
    const std::uint32_t timeout = record.minRttMs == 0 ? 1000 : 2 * record.minRttMs + 100;
    while (!record.bursts.empty() && mod(before.oldest - record.bursts.front().endSeq) < 128) {
        const MapSendState::Burst& b = record.bursts.front();
        if (now - b.sentMs <= timeout) {
            if (!record.avoidance) {
                record.window = std::min(record.window + b.packets, kMaxWindow);
                record.lastGrowthMs = now;
            } else if (now - record.lastGrowthMs >= record.minRttMs) {
                record.window = std::min(record.window + 1, kMaxWindow);
                record.lastGrowthMs = now;
            }
        }
        record.bursts.erase(record.bursts.begin());
    }
    if (!record.bursts.empty() && now - record.bursts.front().sentMs > timeout) {
        record.avoidance = true;
        record.bursts.clear();
        record.window = record.window <= 5 ? 2 : record.window / 2;
    }

    std::uint8_t count = 0;
    while (count < kCallBudget && budget > 0 && record.status == 1) {
        const std::uint32_t need = record.sent == 0 ? 2 : 1;
        const ChannelState c = channelState(transport.peer(peer)->channel);
        const std::uint32_t used = std::max<std::uint32_t>(c.waiting, mod(c.next - c.oldest));
        if (used + need > record.window || used + need > kMaxWindow)
            break;
        sendMapPacket(peer, record);
        --budget;
        ++count;
    }
    if (count > 0 && record.status == 1)
        record.bursts.push_back({now, before.next, transport.peer(peer)->channel.nextSeq, count, false});
}

} // namespace qor::server
