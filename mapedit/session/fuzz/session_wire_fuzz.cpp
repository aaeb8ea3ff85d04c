// Feeds arbitrary bytes to the edit session's readers: the first byte picks
// the reader, the rest is its input. Every payload of the message table in
// its order (the lock table last), then the session document (over the
// fixture thing database), packed bytes and mod file names, and a chunk
// assembly fed a run of game messages. What a strict payload decodes must
// encode to bytes that decode and encode to the same bytes again (compared
// as bytes, so that a NaN equals itself); lenient ones (Join, ModFile) are
// only read. The assembly must stay within its caps.

#include "mapedit/mod_access/mod_file_name.h"
#include "mapedit/session/lock_table.h"
#include "mapedit/session/session_document.h"
#include "mapedit/session/session_messages.h"
#include "mapedit/session/session_packets.h"
#include "qor/core/endian.h"
#include "qor/core/format_error.h"
#include "testdata/fixture_game.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace {

using namespace qor::mapedit;
using Bytes = std::vector<std::uint8_t>;

template <class Decode, class Encode>
void roundTrip(const std::uint8_t* data, std::size_t size, Decode decode, Encode encode) {
    Bytes once;
    try {
        once = encode(decode(data, size));
    } catch (const qor::FormatError&) {
        return;
    }
    const Bytes twice = encode(decode(once.data(), once.size()));
    if (twice != once)
        __builtin_trap();
}

// The seeds in the corpus pick their reader by this order.
static_assert(sessionPayloadCount == 28);

// The table's payload at `index`.
void payload(std::size_t index, const std::uint8_t* data, std::size_t size) {
    std::size_t at = 0;
    forEachSessionPayload([&]<class P>() {
        if (at++ != index)
            return;
        if constexpr (P::reading == SessionReading::Strict) {
            roundTrip(data, size, P::decode, P::encode);
        } else {
            try {
                P::decode(data, size);
            } catch (const qor::FormatError&) {
            }
        }
    });
}

// A run of game messages, each a u16 length and its bytes.
void assemble(const std::uint8_t* data, std::size_t size) {
    ChunkAssembly a;
    std::size_t at = 0;
    while (size - at >= 2) {
        const std::size_t n = std::min<std::size_t>(qor::loadLe16(data + at), size - at - 2);
        assembleSessionMessage(a, data + at + 2, n);
        at += 2 + n;
        if (a.partials.size() > 4 || a.bytes > sessionMessageByteCap)
            __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const qor::things::ThingDb things = qor::testdata::fixtureThingDb();
    if (size == 0)
        return 0;
    const std::uint8_t pick = data[0];
    ++data;
    --size;
    const std::size_t which = pick % 32;
    if (which < sessionPayloadCount)
        return payload(which, data, size), 0;
    switch (which - sessionPayloadCount) {
        case 0:
            return roundTrip(
                       data, size,
                       [](const std::uint8_t* d, std::size_t n) { return decodeSessionDocument(d, n, things); },
                       [](const MapDocument& doc) { return encodeSessionDocument(doc, things); }),
                   0;
        case 1:
            try {
                unpackBytes(data, size);
            } catch (const qor::FormatError&) {
            }
            return 0;
        case 2:
            isModFileName(std::string_view(reinterpret_cast<const char*>(data), size));
            return 0;
        default:
            assemble(data, size);
            return 0;
    }
}
