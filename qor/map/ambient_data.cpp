#include "qor/map/ambient_data.h"

#include "qor/core/byte_reader.h"
#include "qor/core/byte_writer.h"
#include "qor/map/map_file.h"

namespace qor::map {

AmbientData readAmbientData(std::span<const std::uint8_t> bytes) {
    ByteReader r(bytes, "AmbientData");
    AmbientData a;
    a.version = r.u16();
    a.red = r.u32();
    a.green = r.u32();
    a.blue = r.u32();
    r.expectEnd();
    return a;
}

void putAmbientData(ByteWriter& w, const AmbientData& a) {
    w.putU16(a.version);
    w.putU32(a.red);
    w.putU32(a.green);
    w.putU32(a.blue);
}

std::vector<std::uint8_t> writeAmbientData(const AmbientData& a) {
    ByteWriter w;
    putAmbientData(w, a);
    return std::move(w.bytes);
}

AmbientData MapFile::ambientData() const {
    return readSection("AmbientData", readAmbientData);
}

} // namespace qor::map
