#include "qor/map/object_toc.h"

#include "qor/core/byte_reader.h"
#include "qor/core/byte_writer.h"
#include "qor/map/map_file.h"

namespace qor::map {

ObjectToc readObjectToc(std::span<const std::uint8_t> bytes) {
    ByteReader r(bytes, "ObjectTOC");
    ObjectToc toc;
    toc.version = r.u16();
    std::uint16_t count = r.u16();
    for (std::uint16_t i = 0; i < count; ++i) {
        ObjectTocEntry e;
        e.id = r.u16();
        e.name = r.string(r.u8());
        toc.entries.push_back(std::move(e));
    }
    r.expectEnd();
    return toc;
}

void putObjectToc(ByteWriter& w, const ObjectToc& toc) {
    w.putU16(toc.version);
    w.putU16(checkCount16(toc.entries.size(), "ObjectTOC"));
    for (const auto& e : toc.entries) {
        w.putU16(e.id);
        w.putString8(e.name);
    }
}

std::vector<std::uint8_t> writeObjectToc(const ObjectToc& toc) {
    ByteWriter w;
    putObjectToc(w, toc);
    return std::move(w.bytes);
}

ObjectToc MapFile::objectToc() const {
    return readSection("ObjectTOC", readObjectToc);
}

} // namespace qor::map
