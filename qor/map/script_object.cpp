#include "qor/map/script_object.h"

#include "qor/core/byte_reader.h"
#include "qor/core/byte_writer.h"

namespace qor::map {

ScriptObject readScriptObject(std::span<const std::uint8_t> bytes) {
    ByteReader r(bytes, "ScriptObject");
    ScriptObject s;
    s.version = r.u16();
    auto body = r.take(r.u32());
    s.bytes.assign(body.begin(), body.end());
    r.expectEnd();
    return s;
}

void putScriptObject(ByteWriter& w, const ScriptObject& s) {
    std::uint32_t length = checkCount32(s.bytes.size(), "ScriptObject");
    w.putU16(s.version);
    w.putU32(length);
    for (std::uint8_t b : s.bytes)
        w.putU8(b);
}

std::vector<std::uint8_t> writeScriptObject(const ScriptObject& s) {
    ByteWriter w;
    putScriptObject(w, s);
    return std::move(w.bytes);
}

} // namespace qor::map
