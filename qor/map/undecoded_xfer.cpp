#include "qor/map/undecoded_xfer.h"

#include "qor/byte_reader.h"
#include "qor/byte_writer.h"

namespace qor::map::xfer {

void readUndecoded(ByteReader& r, UndecodedXfer& out) {
    auto rest = r.take(r.remaining());
    out.bytes.assign(rest.begin(), rest.end());
}

void putUndecoded(ByteWriter& w, const UndecodedXfer& in) {
    w.putBytes(in.bytes.data(), in.bytes.size());
}

} // namespace qor::map::xfer
