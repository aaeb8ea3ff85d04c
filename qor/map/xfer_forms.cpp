#include "qor/map/xfer_forms.h"

#include "qor/core/byte_reader.h"
#include "qor/core/byte_writer.h"

namespace qor::map::xfer {

void readColour(ByteReader& r, Colour& rgb) {
    rgb.red = r.u8();
    rgb.green = r.u8();
    rgb.blue = r.u8();
}

void putColour(ByteWriter& w, const Colour& rgb) {
    w.putU8(rgb.red);
    w.putU8(rgb.green);
    w.putU8(rgb.blue);
}

std::string readString8(ByteReader& r) {
    return r.string(r.u8());
}

std::string readString32(ByteReader& r) {
    return r.string(r.u32());
}

void putString32(ByteWriter& w, std::string_view s) {
    w.putU32(checkCount32(s.size(), "string32"));
    w.putBytes(s.data(), s.size());
}

std::vector<std::string> readNameList(ByteReader& r) {
    std::uint16_t count = r.u16();
    std::vector<std::string> names;
    for (std::uint16_t i = 0; i < count; ++i)
        names.push_back(readString8(r));
    return names;
}

void putNameList(ByteWriter& w, const std::vector<std::string>& names) {
    w.putU16(checkCount16(names.size(), "name list"));
    for (const auto& n : names)
        w.putString8(n);
}

} // namespace qor::map::xfer
