#include "qor/map/script_handler.h"

#include "qor/core/byte_reader.h"
#include "qor/core/byte_writer.h"
#include "qor/core/format_error.h"

namespace qor::map {

ScriptHandler readScriptHandler(ByteReader& r) {
    ScriptHandler h;
    h.version = static_cast<std::int16_t>(r.u16());
    if (h.version > 1)
        r.fail("unsupported script handler version " + std::to_string(h.version));
    std::uint32_t length = r.u32();
    if (length > maxScriptHandlerName)
        r.fail("script handler name too long");
    h.name = r.string(length);
    h.flags = r.u32();
    return h;
}

void putScriptHandler(ByteWriter& w, const ScriptHandler& h) {
    if (h.version > 1 || h.name.size() > maxScriptHandlerName)
        throw FormatError("script handler the game can't load");
    w.putU16(static_cast<std::uint16_t>(h.version));
    w.putU32(static_cast<std::uint32_t>(h.name.size()));
    if (!h.name.empty())
        w.putBytes(h.name.data(), h.name.size());
    w.putU32(h.flags);
}

} // namespace qor::map
