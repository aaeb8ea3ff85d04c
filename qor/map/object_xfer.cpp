#include "qor/map/object_xfer.h"

#include "qor/core/byte_reader.h"
#include "qor/core/byte_writer.h"

namespace qor::map {

ObjectXfer::ObjectXfer(std::span<const std::uint8_t> bytes) {
    ByteReader r(bytes, "object xfer");
    version = r.u16();
    if (version < minXferVersion)
        r.fail("unsupported xfer version " + std::to_string(version));
    header = readObjectHeader(r);
    auto rest = r.take(r.remaining());
    data.assign(rest.begin(), rest.end());
}

std::uint64_t ObjectXfer::headerSize() const {
    ByteWriter w;
    w.putU16(version);
    writeObjectHeader(w, header);
    return w.bytes.size();
}

void ObjectXfer::writeTo(ByteWriter& w) const {
    w.putU16(version);
    writeObjectHeader(w, header);
    w.putBytes(data.data(), data.size());
}

std::vector<std::uint8_t> ObjectXfer::bytes() const {
    ByteWriter w;
    writeTo(w);
    return std::move(w.bytes);
}

} // namespace qor::map
