#include "qorcontent/gamefiles/map_usage.h"

#include "qor/core/ascii_case.h"

#include "qor/compress/compressed_map_codec.h"
#include "qor/core/endian.h"
#include "qor/core/files.h"
#include "qor/core/format_error.h"
#include "qor/crypto/cipher.h"
#include "qor/map/map_file.h"
#include "qor/map/object_toc.h"

#include <exception>

namespace videotools::content {

namespace fs = std::filesystem;

namespace {

// The enciphered map image of a file: a ".map" as it is, a ".qxz" expanded
// from its length word and compressed stream. Neither may exceed the cap.
std::vector<std::uint8_t> mapImage(const fs::path& path) {
    std::vector<std::uint8_t> bytes = qor::readFile(path, kMaxScannedMapBytes);
    if (qor::lowerAscii(path.extension().string()) != ".qxz")
        return bytes;
    if (bytes.size() < 4)
        throw qor::FormatError(path.string() + ": compressed map without its length");
    const std::uint32_t length = qor::loadLe32(bytes.data());
    return qor::qxzDecompress(bytes.data() + 4, bytes.size() - 4, length, kMaxScannedMapBytes);
}

qor::map::MapFile readMap(const fs::path& path) {
    std::vector<std::uint8_t> bytes = mapImage(path);
    if (bytes.size() % 8 != 0)
        throw qor::FormatError(path.string() + ": size is not a multiple of the cipher block");
    qor::gameFileCipher(qor::kMapKey).decipher(bytes.data(), bytes.size());
    return qor::map::MapFile(bytes.data(), bytes.size());
}

} // namespace

const std::vector<std::size_t>* MapUsage::find(std::string_view typeName) const {
    const auto it = byType.find(qor::lowerAscii(typeName));
    return it == byType.end() ? nullptr : &it->second;
}

MapUsage scanMapUsage(const std::vector<fs::path>& paths) {
    MapUsage usage;
    for (const fs::path& path : paths) {
        const std::size_t index = usage.maps.size();
        usage.maps.push_back(path.stem().string());
        try {
            const qor::map::MapFile map = readMap(path);
            const qor::map::MapFile::Section* toc = map.section("ObjectTOC");
            if (!toc)
                continue;
            for (const qor::map::ObjectTocEntry& entry : qor::map::readObjectToc(toc->data).entries) {
                std::vector<std::size_t>& users = usage.byType[qor::lowerAscii(entry.name)];
                if (users.empty() || users.back() != index)
                    users.push_back(index);
            }
        } catch (const std::exception&) {
            ++usage.failed;
        }
    }
    return usage;
}

} // namespace videotools::content
