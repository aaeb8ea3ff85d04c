#pragma once

#include "qor/core/core_fwd.h"
#include "qor/map/xfer_record.h"
#include "qor/map/xfer_type_info.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace qor::map {

// Kind data older than this is kept as raw bytes; no kind reads anything older.
inline constexpr std::uint16_t firstDecodedXferVersion = 60;

// One row of the kind table: the kind's name (compared exactly), the newest
// version decoded and the reader of versions 60 and up. `base` is the offset
// of the data within the object's record bytes; only the monster generator's
// embedded records use it.
struct XferReaderEntry {
    std::string_view kind;
    std::uint16_t version;
    XferRecord (*read)(ByteReader& r, std::uint16_t version, XferTypeBits bits, std::uint64_t base);
};

// The kinds of xfer_kinds.def; a row's position is its alternative of XferRecord.
extern const std::array<XferReaderEntry, xferKindCount> xferReaders;

// The row of that kind; FormatError "unknown xfer <kind>" when there is none.
const XferReaderEntry& xferReaderFor(std::string_view kind);

// Decodes one object's kind data, which must be used up. Data older than
// version 60 of a known kind is kept whole as RawBytes. `base` is the offset
// of the data within the object's record bytes (ObjectXfer::headerSize).
XferRecord readXfer(std::string_view kind, std::uint16_t version, const std::uint8_t* data, std::uint64_t size,
                    XferTypeBits bits, std::uint64_t base);

// Decodes versions 60 and up from a reader positioned at the kind data; does
// not check that the reader is used up.
XferRecord readXferVersioned(ByteReader& r, std::string_view kind, std::uint16_t version, XferTypeBits bits,
                             std::uint64_t base);

// Appends a record's kind data in the layout of `version`, one put per field.
void putXfer(ByteWriter& w, const XferRecord& record, std::uint16_t version, XferTypeBits bits, std::uint64_t base,
             const TemplateHook& templateHook = {});

// The kind data as new bytes (CRC off, stored embedded records).
std::vector<std::uint8_t> writeXfer(const XferRecord& record, std::uint16_t version, XferTypeBits bits,
                                    std::uint64_t base);

} // namespace qor::map
