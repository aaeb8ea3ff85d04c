#include "qor/map/xfer_registry.h"

#include "qor/core/byte_reader.h"
#include "qor/core/byte_writer.h"
#include "qor/core/format_error.h"

#include <string>
#include <type_traits>

namespace qor::map {

namespace {

// Each kind's reader and writer take the arguments their layout depends on;
// these adapters give them one shape.
template <class T, auto Read>
XferRecord readKind(ByteReader& r, std::uint16_t version, XferTypeBits bits, std::uint64_t base) {
    if constexpr (std::is_invocable_v<decltype(Read), ByteReader&, std::uint16_t, XferTypeBits>)
        return XferRecord(std::in_place_type<T>, Read(r, version, bits));
    else
        return XferRecord(std::in_place_type<T>, Read(r, version, base));
}

struct PutArgs {
    std::uint16_t version;
    XferTypeBits bits;
    std::uint64_t base;
    const TemplateHook& templateHook;
};

template <class T, class Put>
void putKind(ByteWriter& w, const T& record, const PutArgs& a, Put put) {
    if constexpr (std::is_invocable_v<Put, ByteWriter&, const T&, std::uint16_t>)
        put(w, record, a.version);
    else if constexpr (std::is_invocable_v<Put, ByteWriter&, const T&, std::uint16_t, XferTypeBits>)
        put(w, record, a.version, a.bits);
    else
        put(w, record, a.version, a.base, a.templateHook);
}

// One writer per kind, from the same list as the variant and the reader
// rows: a kind without a writer does not compile.
#define QOR_XFER_KIND(Type, name, version)                                      \
    void putRecord(ByteWriter& w, const xfer::Type& record, const PutArgs& a) { \
        putKind(w, record, a, xfer::put##Type);                                 \
    }
#include "qor/map/xfer_kinds.def"
#undef QOR_XFER_KIND

void putRecord(ByteWriter& w, const xfer::RawBytes& record, const PutArgs&) {
    w.putBytes(record.bytes.data(), record.bytes.size());
}

// Each row sits at its type's alternative; a kind listed twice fails here.
constexpr std::array<std::size_t, xferKindCount> rowAlternatives = {{
#define QOR_XFER_KIND(Type, name, version) xferAlternativeOf<xfer::Type>(),
#include "qor/map/xfer_kinds.def"
#undef QOR_XFER_KIND
}};

static_assert(
    [] {
        for (std::size_t i = 0; i < rowAlternatives.size(); ++i)
            if (rowAlternatives[i] != i)
                return false;
        return true;
    }(),
    "xfer_kinds.def lists a kind twice");

} // namespace

// Filled at compile time: complete before any map is read, never changed.
const std::array<XferReaderEntry, xferKindCount> xferReaders = {{
#define QOR_XFER_KIND(Type, name, version) {name, version, readKind<xfer::Type, xfer::read##Type>},
#include "qor/map/xfer_kinds.def"
#undef QOR_XFER_KIND
}};

const XferReaderEntry& xferReaderFor(std::string_view kind) {
    for (const auto& row : xferReaders)
        if (row.kind.size() == kind.size() && row.kind == kind)
            return row;
    throw FormatError("unknown xfer " + std::string(kind));
}

XferRecord readXferVersioned(ByteReader& r, std::string_view kind, std::uint16_t version, XferTypeBits bits,
                             std::uint64_t base) {
    const XferReaderEntry& row = xferReaderFor(kind);
    if (version > row.version)
        r.fail(std::string(kind) + " version " + std::to_string(version) + " is newer than the game reads");
    if (version < firstDecodedXferVersion)
        r.fail(std::string(kind) + " version " + std::to_string(version) + " is too old to decode");
    return row.read(r, version, bits, base);
}

XferRecord readXfer(std::string_view kind, std::uint16_t version, const std::uint8_t* data, std::uint64_t size,
                    XferTypeBits bits, std::uint64_t base) {
    ByteReader r(data, size, kind);
    if (version < firstDecodedXferVersion) {
        xferReaderFor(kind);
        auto all = r.take(size);
        return xfer::RawBytes{{all.begin(), all.end()}};
    }
    XferRecord record = readXferVersioned(r, kind, version, bits, base);
    r.expectEnd();
    return record;
}

void putXfer(ByteWriter& w, const XferRecord& record, std::uint16_t version, XferTypeBits bits, std::uint64_t base,
             const TemplateHook& templateHook) {
    const PutArgs args{version, bits, base, templateHook};
    std::visit([&](const auto& x) { putRecord(w, x, args); }, record);
}

std::vector<std::uint8_t> writeXfer(const XferRecord& record, std::uint16_t version, XferTypeBits bits,
                                    std::uint64_t base) {
    ByteWriter w;
    putXfer(w, record, version, bits, base, {});
    return std::move(w.bytes);
}

} // namespace qor::map
