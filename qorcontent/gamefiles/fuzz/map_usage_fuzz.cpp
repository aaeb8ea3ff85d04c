// Any bytes as up to four map files, plain or compressed, in a folder of
// their own, scanned for the types they use: no crash, every path once in
// `maps` under its stem, no more failures than maps, and every type's maps
// ascending, without repeats and within the list. A file may be taken as it
// comes or, so that the fuzzer reaches the map parser, as plain map bytes
// that the harness enciphers (and compresses, for a ".qxz").

#include "qorcontent/gamefiles/map_usage.h"

#include "qor/compress/compressed_map_codec.h"
#include "qor/crypto/cipher.h"
#include "testdata/fuzz_input.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool keys = (qor::testdata::installTestKeyTable(), true);
    (void)keys;
    static const qor::testdata::TempFolder folder("qor-fuzz-maps");

    qor::testdata::FuzzInput in{data, size};
    const std::size_t count = 1 + in.take<std::uint8_t>() % 4;
    std::vector<std::filesystem::path> paths;
    for (std::size_t i = 0; i < count; ++i) {
        const auto mode = in.take<std::uint8_t>();
        const std::size_t length = std::min<std::size_t>(in.take<std::uint16_t>(), in.size);
        std::vector<std::uint8_t> bytes(in.data, in.data + length);
        in.data += length;
        in.size -= length;
        const bool compressed = mode & 1;
        if (mode & 2) {
            bytes.resize((bytes.size() + 7) / 8 * 8, 0);
            qor::gameFileCipher(qor::kMapKey).encipher(bytes.data(), bytes.size());
            if (compressed) {
                std::vector<std::uint8_t> packed = qor::qxzCompress(bytes);
                const auto n = static_cast<std::uint32_t>(bytes.size());
                packed.insert(packed.begin(),
                              {std::uint8_t(n), std::uint8_t(n >> 8), std::uint8_t(n >> 16), std::uint8_t(n >> 24)});
                bytes = std::move(packed);
            }
        }
        const std::string name = "m" + std::to_string(i);
        paths.push_back(folder.write(name + "/" + name + (compressed ? ".qxz" : ".map"), bytes));
    }
    // A path with nothing behind it fails like any unreadable map.
    if (in.take<std::uint8_t>() & 1)
        paths.push_back(folder / "none" / "none.map");

    const videotools::content::MapUsage usage = videotools::content::scanMapUsage(paths);
    if (usage.maps.size() != paths.size() || usage.failed > paths.size())
        std::abort();
    for (std::size_t i = 0; i < paths.size(); ++i)
        if (usage.maps[i] != paths[i].stem().string())
            std::abort();
    for (const auto& [type, maps] : usage.byType) {
        if (maps.empty())
            std::abort();
        for (std::size_t i = 0; i < maps.size(); ++i)
            if (maps[i] >= paths.size() || (i > 0 && maps[i] <= maps[i - 1]))
                std::abort();
        for (char c : type)
            if (c >= 'A' && c <= 'Z')
                std::abort();
        if (usage.find(type) != &maps)
            std::abort();
    }
    return 0;
}
