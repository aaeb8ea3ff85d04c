// The map check and download against real folders: maps built by the
// project's writers, enciphered with the test key table, sent the way a host
// sends them.

#include "client/headless_client.h"

#include "qor/compress/compressed_map_codec.h"
#include "qor/core/files.h"
#include "qor/crypto/cipher.h"
#include "testdata/map_builder.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace qor::client {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A small map file, enciphered, with the given CRC word.
Bytes mapFile(std::uint32_t crc) {
    qor::testdata::installTestKeyTable();
    qor::testdata::MapBuilder builder;
    builder.addWall(10, 10);
    builder.addFloor(11, 11, 1);
    qor::map::MapFile map = builder.build();
    map.crc = crc;
    return qor::testdata::encipherFile(qor::kMapKey, map.bytes(), true);
}

// The download as the host sends it: the file's size, then the file compressed.
Bytes downloadOf(const Bytes& file) {
    Bytes out(4);
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<std::uint8_t>(file.size() >> (8 * i));
    const Bytes packed = qor::qxzCompress(file.data(), file.size());
    out.insert(out.end(), packed.begin(), packed.end());
    return out;
}

Bytes useMap(const std::string& name, std::uint32_t crc) {
    Bytes m(41, 0);
    m[0] = 0x2B;
    std::copy(name.begin(), name.end(), m.begin() + 1);
    for (int i = 0; i < 4; ++i)
        m[33 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
    return m;
}

Bytes start(std::uint32_t size) {
    Bytes m(88, 0);
    m[0] = 0xB8;
    for (int i = 0; i < 4; ++i)
        m[4 + i] = static_cast<std::uint8_t>(size >> (8 * i));
    return m;
}

std::vector<Bytes> packets(const Bytes& download, std::size_t size = 512) {
    std::vector<Bytes> out;
    std::uint16_t chunk = 1;
    for (std::size_t at = 0; at < download.size(); at += size, ++chunk) {
        const std::size_t n = std::min<std::size_t>(size, download.size() - at);
        Bytes m{0xB9,
                0,
                static_cast<std::uint8_t>(chunk),
                static_cast<std::uint8_t>(chunk >> 8),
                static_cast<std::uint8_t>(n),
                static_cast<std::uint8_t>(n >> 8)};
        m.insert(m.end(), download.begin() + static_cast<std::ptrdiff_t>(at),
                 download.begin() + static_cast<std::ptrdiff_t>(at + n));
        out.push_back(std::move(m));
    }
    return out;
}

struct Client {
    HeadlessClient client;
    std::vector<Bytes> sent;
    std::vector<ClientEvent> events;
    Client(std::filesystem::path maps, std::filesystem::path downloads)
        : client(PlayerProfile{}, nullptr, std::move(maps), std::move(downloads)) {
        client.state = ClientState::AwaitingMap;
        client.messageTap = [this](bool outgoing, std::span<const std::uint8_t> bytes) {
            if (outgoing)
                sent.emplace_back(bytes.begin(), bytes.end());
        };
    }
    void feed(const Bytes& payload) {
        client.handlePayload(payload);
        for (ClientEvent& e : client.takeEvents())
            events.push_back(std::move(e));
    }
    std::size_t sentCount(const Bytes& message) const { return std::count(sent.begin(), sent.end(), message); }
    std::size_t eventCount(std::uint8_t kind) const {
        return std::count_if(events.begin(), events.end(), [&](const ClientEvent& e) { return e.kind == kind; });
    }
};

TEST(MapDownload, SavesBothFormsAndTheNextClientLoadsFromTheCache) {
    const qor::testdata::TempFolder cache;
    const Bytes file = mapFile(0xC0FFEE);
    const Bytes download = downloadOf(file);

    Client first({}, cache.path());
    first.feed(useMap("Harbor.map", 0xC0FFEE));
    ASSERT_EQ(first.client.state, ClientState::Downloading);
    EXPECT_EQ(first.sentCount({0xB6}), 1u);
    first.feed(start(static_cast<std::uint32_t>(download.size())));
    for (const Bytes& p : packets(download))
        first.feed(p);
    ASSERT_EQ(first.client.state, ClientState::InGame) << first.events.back().text;
    EXPECT_EQ(qor::readFile(cache / "Harbor" / "Harbor.qxz"), download);
    EXPECT_EQ(qor::readFile(cache / "Harbor" / "Harbor.map"), file);
    const auto saved = std::find_if(first.events.begin(), first.events.end(),
                                    [](const ClientEvent& e) { return e.text.starts_with("map saved to "); });
    ASSERT_NE(saved, first.events.end());
    EXPECT_EQ(saved->text, "map saved to " + (cache / "Harbor" / "Harbor.map").string());
    EXPECT_EQ(first.sentCount({0xBF}), 1u);
    EXPECT_EQ(first.sentCount({0xC0}), 1u);
    EXPECT_EQ(first.eventCount(ClientEvent::InGame), 1u);
    EXPECT_EQ(first.events.back().text, "Harbor.map");
    EXPECT_EQ(first.client.mapsLoaded, 1u);

    Client second({}, cache.path());
    second.feed(useMap("Harbor.map", 0xC0FFEE));
    EXPECT_EQ(second.client.state, ClientState::InGame);
    EXPECT_EQ(second.sentCount({0xB6}), 0u);
    EXPECT_EQ(second.sentCount({0xC0}), 1u);
    EXPECT_EQ(second.client.mapPath, cache / "Harbor" / "Harbor.map");
}

// A host of this system paces a fast download by its acknowledgements: a
// pump that took map packets answers at once (a keep-alive, whose datagram
// carries the acknowledgement) instead of at the next 33 ms tick; a pump that
// took none, or a stock host, waits for the tick as before.
TEST(MapDownload, PacketsFromAHostOfThisSystemAreAcknowledgedAtOnce) {
    const Bytes download = downloadOf(mapFile(0xC0FFEE));
    const std::vector<Bytes> all = packets(download, 16);
    ASSERT_GE(all.size(), 3u);
    for (const bool extended : {true, false}) {
        const qor::testdata::TempFolder cache;
        Client c({}, cache.path());
        c.client.extendedHost = extended;
        c.feed(useMap("Harbor.map", 0xC0FFEE));
        c.feed(start(static_cast<std::uint32_t>(download.size())));
        c.client.step(1000); // the tick, due at once
        const std::size_t afterTick = c.sentCount({0xBE});
        c.feed(all[0]);
        c.feed(all[1]);
        c.client.step(1005);
        EXPECT_EQ(c.sentCount({0xBE}), afterTick + (extended ? 1u : 0u)) << extended;
        c.client.step(1010);
        EXPECT_EQ(c.sentCount({0xBE}), afterTick + (extended ? 1u : 0u)) << extended;
        c.feed(all[2]);
        c.client.step(1015);
        EXPECT_EQ(c.sentCount({0xBE}), afterTick + (extended ? 2u : 0u)) << extended;
    }
}

// Before the game nobody is asked whether to wait on: a host that sends
// nothing for 8 s is gone, and the join ends saying where it was; a slow
// host that still sends is waited for, and so is one in the game (where the
// stall question is asked) or one whose silence isn't watched (our own).
TEST(MapDownload, AHostSilentBeforeTheGameIsGone) {
    const Bytes download = downloadOf(mapFile(0xC0FFEE));
    const std::vector<Bytes> all = packets(download, 16);
    ASSERT_GE(all.size(), 4u);
    const std::string size = std::to_string(download.size());
    const std::string atThree =
        std::to_string(16 * 3) + " of " + size + " bytes (" + std::to_string(16 * 3 * 100 / download.size()) + "%)";
    struct Case {
        const char* what;
        bool useMap, started;
        std::size_t packets;
        std::uint32_t arrivalEveryMs; // 0: none after the start
        bool inGame, watch;
        std::string gone; // empty: still waiting at 60 s
    };
    const std::string gone = "the host is gone: nothing came from it for 8 s ";
    const Case cases[] = {
        {"no map named", false, false, 0, 0, false, true, gone + "while waiting for it to name its map"},
        {"map asked for", true, false, 0, 0, false, true, gone + "while asking it for map Harbor.map"},
        {"three packets in", true, true, 3, 0, false, true,
         gone + "during the download of map Harbor.map, at " + atThree},
        {"a slow host", true, true, 3, 7000, false, true, ""},
        {"in the game", false, false, 0, 0, true, true, ""},
        {"silence not watched", true, true, 3, 0, false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const qor::testdata::TempFolder cache;
        Client f({}, cache.path());
        f.client.setStallWatch(c.watch);
        std::uint32_t t = 1000;
        const auto arrive = [&](const Bytes& payload) {
            f.client.now = f.client.lastDataTime = t;
            f.client.dataSeen = c.watch;
            f.feed(payload);
        };
        if (c.inGame)
            f.client.state = ClientState::InGame;
        if (c.useMap)
            arrive(useMap("Harbor.map", 0xC0FFEE));
        if (c.started)
            arrive(start(static_cast<std::uint32_t>(download.size())));
        for (std::size_t i = 0; i < c.packets; ++i)
            arrive(all[i]);
        if (!c.useMap && !c.inGame)
            arrive({0x27, 0, 0}); // something that isn't the map
        const std::uint32_t lastAt = t;
        std::uint32_t endedAt = 0;
        for (; t <= 61000 && endedAt == 0; t += 10) {
            if (c.arrivalEveryMs != 0 && (t - lastAt) % c.arrivalEveryMs == 0)
                arrive({0x27, 0, 0});
            f.client.step(t);
            if (f.client.state == ClientState::Failed)
                endedAt = t;
        }
        for (ClientEvent& e : f.client.takeEvents())
            f.events.push_back(std::move(e));
        if (c.gone.empty()) {
            EXPECT_EQ(endedAt, 0u);
            EXPECT_TRUE(f.client.hostGoneText.empty());
            continue;
        }
        EXPECT_EQ(endedAt, lastAt + HeadlessClient::kMapWaitSilenceMs + 10);
        EXPECT_EQ(f.client.hostGoneText, c.gone);
        ASSERT_FALSE(f.events.empty());
        EXPECT_EQ(f.events.back().kind, ClientEvent::Disconnected);
        EXPECT_EQ(f.events.back().text, c.gone);
        EXPECT_TRUE(f.client.download.data.empty());
        EXPECT_EQ(f.client.leaveReason, LeaveReason::None); // a failed join
    }
}

TEST(MapDownload, ADownloadWithAnotherCrcWritesNothing) {
    const qor::testdata::TempFolder cache;
    const Bytes download = downloadOf(mapFile(2));
    Client c({}, cache.path());
    c.feed(useMap("Harbor.map", 1));
    c.feed(start(static_cast<std::uint32_t>(download.size())));
    for (const Bytes& p : packets(download))
        c.feed(p);
    EXPECT_EQ(c.client.state, ClientState::Failed);
    EXPECT_EQ(c.events.back().kind, ClientEvent::Disconnected);
    EXPECT_FALSE(std::filesystem::exists(cache / "Harbor"));
    EXPECT_EQ(c.sentCount({0xC0}), 0u);
}

TEST(MapDownload, MoreBytesThanAnnouncedEndTheDownload) {
    const qor::testdata::TempFolder cache;
    Client c({}, cache.path());
    c.feed(useMap("Harbor", 1));
    ASSERT_EQ(c.client.download.name, "Harbor"); // no extension: the whole name
    c.feed(start(4));
    c.feed({0xB9, 0, 1, 0, 6, 0, 1, 2, 3, 4, 5, 6});
    EXPECT_EQ(c.client.state, ClientState::Failed);
    EXPECT_TRUE(c.client.download.data.empty());
    EXPECT_FALSE(std::filesystem::exists(cache / "Harbor"));
}

TEST(MapDownload, FoldersAreSearchedInOrderIgnoringCase) {
    const qor::testdata::TempFolder maps;
    const struct {
        const char* inMaps;  // path under the maps folder, or null
        const char* inCache; // path under the download folder, or null
        std::uint32_t cacheCrc;
        ClientState state;
        const char* loaded; // relative to the folder it came from
    } cases[] = {
        {"harbor/HARBOR.MAP", nullptr, 0, ClientState::InGame, "harbor/HARBOR.MAP"},
        {"Harbor/Harbor.map", "Harbor/Harbor.map", 7, ClientState::InGame, "Harbor/Harbor.map"},
        // A plain map file straight in the maps folder, as a friend sends one.
        {"HARBOR.map", nullptr, 0, ClientState::InGame, "HARBOR.map"},
        {nullptr, nullptr, 0, ClientState::Downloading, nullptr},
    };
    int n = 0;
    for (const auto& c : cases) {
        const qor::testdata::TempFolder m, d;
        // The maps folder's copy has CRC 9 when the cache's is the one asked for.
        const std::uint32_t wanted = c.inCache ? c.cacheCrc : 9;
        if (c.inMaps)
            m.write(c.inMaps, mapFile(c.inCache ? 9 : wanted));
        if (c.inCache)
            d.write(c.inCache, mapFile(c.cacheCrc));
        Client client(m.path(), d.path());
        client.feed(useMap("Harbor.map", wanted));
        EXPECT_EQ(client.client.state, c.state) << n;
        if (c.loaded) {
            EXPECT_EQ(client.client.mapPath, (c.inCache ? d.path() : m.path()) / c.loaded) << n;
        }
        ++n;
    }

    Client off(maps.path(), {});
    off.feed(useMap("Harbor.map", 1));
    EXPECT_EQ(off.client.state, ClientState::Failed);
    // Not found names every place looked in.
    EXPECT_EQ(off.events.back().text, "map Harbor.map not found in " +
                                          (maps.path() / "Harbor" / "Harbor.map").string() + ", " +
                                          (maps.path() / "Harbor.map").string() + " (downloading is off)");
    EXPECT_EQ(off.client.mapFailText, off.events.back().text);
}

} // namespace
} // namespace qor::client
