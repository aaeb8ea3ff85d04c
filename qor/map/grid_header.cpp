#include "qor/map/grid_header.h"

#include "qor/core/byte_reader.h"
#include "qor/core/byte_writer.h"

namespace qor::map {

GridHeader readGridHeader(ByteReader& r) {
    GridHeader h;
    h.version = r.u16();
    h.baseX = r.u32();
    h.baseY = r.u32();
    h.width = r.u32();
    h.height = r.u32();
    return h;
}

void putGridHeader(ByteWriter& w, const GridHeader& h) {
    w.putU16(h.version);
    w.putU32(h.baseX);
    w.putU32(h.baseY);
    w.putU32(h.width);
    w.putU32(h.height);
}

} // namespace qor::map
