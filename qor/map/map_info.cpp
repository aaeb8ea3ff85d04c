#include "qor/map/map_info.h"

#include "qor/core/byte_reader.h"
#include "qor/core/byte_writer.h"
#include "qor/core/format_error.h"
#include "qor/map/map_file.h"

#include <algorithm>

namespace qor::map {

namespace {

// The ten text fields in their stored order.
template <typename Info, typename F>
void forEachText(Info& info, F f) {
    f(info.title);
    f(info.description);
    f(info.versionText);
    f(info.author);
    f(info.email);
    f(info.author2);
    f(info.email2);
    f(info.unusedText);
    f(info.rights);
    f(info.date);
}

} // namespace

MapInfo readMapInfo(std::span<const std::uint8_t> bytes) {
    ByteReader r(bytes, "MapInfo");
    MapInfo info;
    info.version = r.u16();
    if (info.version > maxMapInfoVersion)
        r.fail("unsupported version " + std::to_string(info.version));
    if (info.version != 0) {
        forEachText(info, [&](auto& field) {
            auto b = r.take(field.size());
            std::copy(b.begin(), b.end(), field.begin());
        });
        info.gameTypes = r.u32();
        if (info.version == 2) {
            info.minPlayers = r.u8();
            info.maxPlayers = r.u8();
        } else if (info.version == 3) {
            info.questTitle = r.string(r.u8());
            info.questPicture = r.string(r.u8());
        }
    }
    r.expectEnd();
    return info;
}

void putMapInfo(ByteWriter& w, const MapInfo& info) {
    w.putU16(info.version);
    if (info.version == 0)
        return;
    forEachText(info, [&](const auto& field) { w.putBytes(field.data(), field.size()); });
    w.putU32(info.gameTypes);
    if (info.version == 2) {
        w.putU8(info.minPlayers);
        w.putU8(info.maxPlayers);
    } else if (info.version == 3) {
        w.putString8(info.questTitle);
        w.putString8(info.questPicture);
    }
}

std::vector<std::uint8_t> writeMapInfo(const MapInfo& info) {
    ByteWriter w;
    putMapInfo(w, info);
    return std::move(w.bytes);
}

MapInfo MapFile::mapInfo() const {
    return readSection("MapInfo", readMapInfo);
}

} // namespace qor::map
