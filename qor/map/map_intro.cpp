#include "qor/map/map_intro.h"

#include "qor/core/byte_reader.h"
#include "qor/core/byte_writer.h"
#include "qor/map/map_file.h"

namespace qor::map {

MapIntro readMapIntro(std::span<const std::uint8_t> bytes) {
    ByteReader r(bytes, "MapIntro");
    MapIntro intro;
    intro.version = r.u16();
    auto length = static_cast<std::int32_t>(r.u32());
    if (length > 0)
        intro.text = r.string(static_cast<std::uint32_t>(length));
    else
        intro.storedLength = length;
    r.expectEnd();
    return intro;
}

void putMapIntro(ByteWriter& w, const MapIntro& intro) {
    if (!intro.text.empty()) {
        std::uint32_t length = checkCount32(intro.text.size(), "MapIntro");
        w.putU16(intro.version);
        w.putU32(length);
        for (char c : intro.text)
            w.putU8(static_cast<std::uint8_t>(c));
        return;
    }
    w.putU16(intro.version);
    w.putU32(static_cast<std::uint32_t>(intro.storedLength <= 0 ? intro.storedLength : 0));
}

std::vector<std::uint8_t> writeMapIntro(const MapIntro& intro) {
    ByteWriter w;
    putMapIntro(w, intro);
    return std::move(w.bytes);
}

MapIntro MapFile::mapIntro() const {
    return readSection("MapIntro", readMapIntro);
}

} // namespace qor::map
