#include "testdata/string_table_writer.h"

namespace qor::testdata {

CsfWriter::CsfWriter(std::uint32_t version, std::uint32_t labels, std::uint32_t strings, std::uint32_t language) {
    out.u32(0x43534620);
    out.u32(version);
    out.u32(labels);
    out.u32(strings);
    out.u32(0);
    if (version > 1)
        out.u32(language);
}

CsfWriter& CsfWriter::label(std::string_view name, std::uint32_t count) {
    out.u32(0x4C424C20);
    out.u32(count);
    out.str32(name);
    return *this;
}

CsfWriter& CsfWriter::units(std::uint32_t tag, const std::vector<std::uint16_t>& stored) {
    out.u32(tag);
    out.u32(static_cast<std::uint32_t>(stored.size()));
    for (auto u : stored)
        out.u16(u);
    return *this;
}

CsfWriter& CsfWriter::text(std::u16string_view t) {
    return units(kCsfPlainTag, std::vector<std::uint16_t>(t.begin(), t.end()));
}

CsfWriter& CsfWriter::extra(std::string_view e) {
    out.str32(e);
    return *this;
}

} // namespace qor::testdata
