// Feeds arbitrary bytes to the edit session's readers: the first byte picks
// the reader, the rest is its input. Every message decoder, the lock table,
// the session document (over the fixture thing database), packed bytes and
// mod file names, and a chunk assembly fed a run of game messages. What
// decodes must encode to bytes that decode and encode to the same bytes
// again (compared as bytes, so that a NaN equals itself); Join and ModFile
// read leniently and are only read. The assembly must stay within its caps.

#include "qor/core/endian.h"
#include "qor/core/format_error.h"
#include "mapedit/mod_access/mod_file_name.h"
#include "mapedit/session/lock_table.h"
#include "mapedit/session/session_document.h"
#include "mapedit/session/session_messages.h"
#include "mapedit/session/session_packets.h"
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
    auto e = [](auto encode) { return encode; };
    switch (pick % 32) {
        case 0:
            return roundTrip(data, size, decodeSessionHello, encodeSessionHello), 0;
        case 1:
            decodeSessionJoin(data, size);
            return 0;
        case 2:
            return roundTrip(data, size, decodeSessionRoster, encodeSessionRoster), 0;
        case 3:
            return roundTrip(data, size, decodeSessionEditRequest, encodeSessionEditRequest), 0;
        case 4:
            return roundTrip(data, size, decodeSessionAnswer, encodeSessionAnswer), 0;
        case 5:
            return roundTrip(data, size, decodeSessionRole, encodeSessionRole), 0;
        case 6:
            return roundTrip(data, size, decodeSessionOp, encodeSessionOp), 0;
        case 7:
            return roundTrip(data, size, decodeSessionCommitted, encodeSessionCommitted), 0;
        case 8:
            return roundTrip(data, size, decodeSessionRejected, encodeSessionRejected), 0;
        case 9:
            return roundTrip(data, size, decodeSessionBase, encodeSessionBase), 0;
        case 10:
            return roundTrip(data, size, decodeSessionLock, encodeSessionLock), 0;
        case 11:
            return roundTrip(data, size, decodeSessionPresence, encodeSessionPresence), 0;
        case 12:
            return roundTrip(data, size, decodeSessionPublished, encodeSessionPublished), 0;
        case 13:
            return roundTrip(data, size, decodeSessionScriptDiag, encodeSessionScriptDiag), 0;
        case 14:
            return roundTrip(data, size, decodeSessionLive, encodeSessionLive), 0;
        case 15:
            return roundTrip(data, size, decodeSessionPlayTest, encodeSessionPlayTest), 0;
        case 16:
            return roundTrip(data, size, decodeSessionSettings, encodeSessionSettings), 0;
        case 17:
            return roundTrip(data, size, decodeSessionSnapshot, encodeSessionSnapshot), 0;
        case 18:
            return roundTrip(data, size, decodeSessionPark, encodeSessionPark), 0;
        case 19:
            return roundTrip(data, size, decodeSessionProblem, encodeSessionProblem), 0;
        case 20:
            return roundTrip(data, size, decodeSessionEditors, encodeSessionEditors), 0;
        case 21:
            return roundTrip(data, size, decodeSessionModProject, encodeSessionModProject), 0;
        case 22:
            try {
                decodeSessionModFile(data, size);
            } catch (const qor::FormatError&) {
            }
            return 0;
        case 23:
            return roundTrip(data, size, decodeSessionModLock, encodeSessionModLock), 0;
        case 24:
            return roundTrip(data, size, decodeSessionU32, encodeSessionU32), 0;
        case 25:
            return roundTrip(data, size, decodeSessionText,
                             e([](const std::string& s) { return encodeSessionText(s); })),
                   0;
        case 26:
            return roundTrip(data, size, decodeSessionElement, encodeSessionElement), 0;
        case 27:
            return roundTrip(data, size, decodeLockTable, encodeLockTable), 0;
        case 28:
            return roundTrip(
                       data, size,
                       [](const std::uint8_t* d, std::size_t n) { return decodeSessionDocument(d, n, things); },
                       [](const MapDocument& doc) { return encodeSessionDocument(doc, things); }),
                   0;
        case 29:
            try {
                unpackBytes(data, size);
            } catch (const qor::FormatError&) {
            }
            return 0;
        case 30:
            isModFileName(std::string_view(reinterpret_cast<const char*>(data), size));
            return 0;
        default:
            assemble(data, size);
            return 0;
    }
}
