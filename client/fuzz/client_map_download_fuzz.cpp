// The map download from MSG_USE_MAP to the saved files, into a fresh
// temporary cache per input. Input: [mode, name (32 bytes), then by mode]:
//  - mode even: the rest is payloads [length lo, length hi, bytes...] handed
//    to handlePayload as a host would send them;
//  - mode odd: a real map is sent whole; the rest picks each packet's size,
//    order, repeats and an optional flipped byte.
// Checks: no crash, the download never holds more than the map size limit,
// and no file appears outside downloadFolder/<the map's base name>.

#include "client/headless_client.h"

#include "qor/compress/compressed_map_codec.h"
#include "qor/crypto/cipher.h"
#include "qor/net/text_messages.h"
#include "testdata/map_builder.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::uint32_t kCrc = 0x5EED1234;

// The map as the host sends it: its size, then the compressed enciphered file.
const Bytes& realDownload() {
    static const Bytes bytes = [] {
        qor::testdata::installTestKeyTable();
        qor::testdata::MapBuilder builder;
        builder.addWall(10, 10);
        builder.addFloor(11, 11, 1);
        qor::map::MapFile map = builder.build();
        map.crc = kCrc;
        const Bytes file = qor::testdata::encipherFile(qor::kMapKey, map.bytes(), true);
        Bytes out(4);
        for (int i = 0; i < 4; ++i)
            out[i] = static_cast<std::uint8_t>(file.size() >> (8 * i));
        const Bytes packed = qor::qxzCompress(file.data(), file.size());
        out.insert(out.end(), packed.begin(), packed.end());
        return out;
    }();
    return bytes;
}

Bytes useMap(const std::uint8_t* name) {
    Bytes m(41, 0);
    m[0] = 0x2B;
    std::copy_n(name, 32, m.begin() + 1);
    for (int i = 0; i < 4; ++i)
        m[33 + i] = static_cast<std::uint8_t>(kCrc >> (8 * i));
    return m;
}

Bytes start(std::uint32_t size) {
    Bytes m(88, 0);
    m[0] = 0xB8;
    for (int i = 0; i < 4; ++i)
        m[4 + i] = static_cast<std::uint8_t>(size >> (8 * i));
    return m;
}

Bytes packet(std::uint16_t chunk, const std::uint8_t* data, std::size_t size) {
    Bytes m{0xB9,
            0,
            static_cast<std::uint8_t>(chunk),
            static_cast<std::uint8_t>(chunk >> 8),
            static_cast<std::uint8_t>(size),
            static_cast<std::uint8_t>(size >> 8)};
    m.insert(m.end(), data, data + size);
    return m;
}

void checkFolder(const std::filesystem::path& root, const std::set<std::string>& bases) {
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        const std::filesystem::path relative = it->path().lexically_relative(root);
        if (!bases.contains(relative.begin()->string()) || it->is_symlink())
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qor::client;
    if (size < 33)
        return 0;
    const Bytes& real = realDownload();
    const qor::testdata::TempFolder cache("qor-fuzz-download");
    HeadlessClient client(PlayerProfile{}, nullptr, {}, cache.path());
    client.state = ClientState::AwaitingMap;
    const std::uint8_t mode = data[0];
    // Every map the host named; a later MSG_USE_MAP may start another download.
    std::set<std::string> bases;
    const auto pump = [&](std::span<const std::uint8_t> payload) {
        client.handlePayload(payload);
        if (!client.download.name.empty())
            bases.insert(client.download.name);
        if (client.download.data.size() > qor::net::kMaxMapDownloadSize)
            std::abort();
    };
    pump(useMap(data + 1));
    std::size_t at = 33;
    if (mode % 2 == 0) {
        while (at + 2 <= size) {
            const std::size_t length = std::min<std::size_t>(data[at] | (data[at + 1] << 8), size - at - 2);
            at += 2;
            pump(std::span<const std::uint8_t>(data + at, length));
            at += length;
        }
    } else {
        pump(start(static_cast<std::uint32_t>(real.size())));
        // Split the real download into packets whose sizes the input picks.
        std::vector<Bytes> packets;
        std::size_t from = 0;
        std::uint16_t chunk = 1;
        while (from < real.size()) {
            const std::size_t n = std::min<std::size_t>(at < size ? 1 + data[at++] * 4 : 512, real.size() - from);
            packets.push_back(packet(chunk++, real.data() + from, n));
            from += n;
        }
        // Then swaps, repeats and a flipped byte, by pairs of input bytes.
        while (at + 2 <= size && !packets.empty()) {
            const std::size_t i = data[at] % packets.size(), j = data[at + 1] % packets.size();
            if (data[at] & 0x80)
                packets.push_back(packets[i]);
            else if (data[at + 1] & 0x80)
                packets[i][6 + j % (packets[i].size() - 6)] ^= 0x55;
            else
                std::swap(packets[i], packets[j]);
            at += 2;
        }
        for (const Bytes& p : packets)
            pump(p);
    }
    checkFolder(cache.path(), bases);
    return 0;
}
