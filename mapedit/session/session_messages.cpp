#include "mapedit/session/session_messages.h"

#include "qor/core/byte_reader.h"
#include "qor/core/byte_writer.h"
#include "qor/core/endian.h"
#include "qor/core/format_error.h"
#include "mapedit/mod_access/mod_file_name.h"
#include "mapedit/session/session_packets.h"

#include <algorithm>
#include <cstring>

namespace qor::mapedit {

namespace {

using Bytes = std::vector<std::uint8_t>;

[[noreturn]] void fail(const char* text) {
    throw FormatError(text);
}

void putBool(ByteWriter& w, bool v) {
    w.putU8(v ? 1 : 0);
}

void putPacked32(ByteWriter& w, const Bytes& blob) {
    const Bytes packed = packBytes(blob.data(), blob.size());
    w.putU32(static_cast<std::uint32_t>(packed.size()));
    w.putBytes(packed.data(), packed.size());
}

Bytes readPacked32(ByteReader& r) {
    const Bytes packed = readBytes32(r);
    return unpackBytes(packed.data(), packed.size());
}

std::uint16_t cappedCount(std::size_t n) {
    return static_cast<std::uint16_t>(std::min<std::size_t>(n, 0xFFFF));
}

std::uint8_t readRole(ByteReader& r) {
    const std::uint8_t role = r.u8();
    if (role > 3)
        fail("map editor session: unknown role");
    return role;
}

// Opens the payload, lets `read` take the fields, and requires the end.
template <class Read>
auto readWhole(const std::uint8_t* data, std::size_t size, const char* label, Read read) {
    ByteReader r(data, size, label);
    auto value = read(r);
    expectMessageEnd(r);
    return value;
}

} // namespace

std::string_view roleName(std::uint8_t role) {
    static constexpr std::string_view names[] = {"player", "viewer", "editor", "host"};
    return role < 4 ? names[role] : "?";
}

std::string_view memberStateName(std::uint8_t state) {
    static constexpr std::string_view names[] = {"editing", "idle", "playing"};
    return state < 3 ? names[state] : "?";
}

std::string readModPath(ByteReader& r) {
    std::string path = r.string(r.u16());
    if (!isModFileName(path))
        fail("session mod: a path outside the mod's folder");
    return path;
}

Bytes encodeSessionHello(const SessionHello& m) {
    ByteWriter w;
    w.putU32(m.option);
    w.putU32(m.baseVersion);
    putBool(w, m.othersMayEdit);
    w.putU8(m.flags);
    w.putU32(m.memberId);
    w.putString16(m.mapName);
    return std::move(w.bytes);
}

SessionHello decodeSessionHello(const std::uint8_t* data, std::size_t size) {
    return readWhole(data, size, "session Hello", [](ByteReader& r) {
        SessionHello m;
        m.option = r.u32();
        m.baseVersion = r.u32();
        m.othersMayEdit = r.u8() != 0;
        m.flags = r.u8();
        m.memberId = r.u32();
        m.mapName = r.string(r.u16());
        return m;
    });
}

Bytes encodeSessionJoin(const SessionJoin& m) {
    ByteWriter w;
    w.putU32(m.flags);
    return std::move(w.bytes);
}

SessionJoin decodeSessionJoin(const std::uint8_t* data, std::size_t size) {
    return SessionJoin{size < 4 ? 0 : loadLe32(data)};
}

Bytes encodeSessionRoster(const std::vector<SessionRosterEntry>& m) {
    ByteWriter w;
    const std::uint16_t n = cappedCount(m.size());
    w.putU16(n);
    for (std::size_t i = 0; i < n; ++i) {
        w.putU32(m[i].memberId);
        w.putU8(m[i].role);
        w.putU8(m[i].slot);
        putBool(w, m[i].stockClient);
        w.putString16(m[i].name);
    }
    return std::move(w.bytes);
}

std::vector<SessionRosterEntry> decodeSessionRoster(const std::uint8_t* data, std::size_t size) {
    return readWhole(data, size, "session Roster", [](ByteReader& r) {
        const std::uint64_t n = r.checkCount(r.u16(), 9);
        std::vector<SessionRosterEntry> m;
        m.reserve(n);
        for (std::uint64_t i = 0; i < n; ++i) {
            SessionRosterEntry e;
            e.memberId = r.u32();
            e.role = readRole(r);
            e.slot = r.u8();
            e.stockClient = r.u8() != 0;
            e.name = r.string(r.u16());
            m.push_back(std::move(e));
        }
        return m;
    });
}

Bytes encodeSessionEditRequest(const SessionEditRequest& m) {
    ByteWriter w;
    w.putU32(m.memberId);
    w.putString16(m.name);
    w.putString16(m.note);
    putBool(w, m.active);
    return std::move(w.bytes);
}

SessionEditRequest decodeSessionEditRequest(const std::uint8_t* data, std::size_t size) {
    return readWhole(data, size, "session EditRequest", [](ByteReader& r) {
        SessionEditRequest m;
        m.memberId = r.u32();
        m.name = r.string(r.u16());
        m.note = r.string(r.u16());
        m.active = r.u8() != 0;
        return m;
    });
}

Bytes encodeSessionAnswer(const SessionAnswer& m) {
    ByteWriter w;
    w.putU32(m.memberId);
    w.putU8(m.answer);
    return std::move(w.bytes);
}

SessionAnswer decodeSessionAnswer(const std::uint8_t* data, std::size_t size) {
    return readWhole(data, size, "session Answer", [](ByteReader& r) {
        SessionAnswer m;
        m.memberId = r.u32();
        m.answer = r.u8();
        return m;
    });
}

Bytes encodeSessionRole(const SessionRole& m) {
    ByteWriter w;
    w.putU8(m.role);
    w.putString16(m.notice);
    return std::move(w.bytes);
}

SessionRole decodeSessionRole(const std::uint8_t* data, std::size_t size) {
    return readWhole(data, size, "session Role", [](ByteReader& r) {
        SessionRole m;
        m.role = readRole(r);
        m.notice = r.string(r.u16());
        return m;
    });
}

Bytes encodeSessionOp(const SessionOp& m) {
    ByteWriter w;
    w.putU32(m.token);
    putPacked32(w, m.edit);
    w.putU32(m.baseSequence);
    return std::move(w.bytes);
}

SessionOp decodeSessionOp(const std::uint8_t* data, std::size_t size) {
    return readWhole(data, size, "session Op", [](ByteReader& r) {
        SessionOp m;
        m.token = r.u32();
        m.edit = readPacked32(r);
        m.baseSequence = r.u32();
        return m;
    });
}

SessionOpHead peekSessionOp(const std::uint8_t* data, std::size_t size) {
    ByteReader r(data, size, "session Op");
    SessionOpHead head;
    head.token = r.u32();
    r.u32(); // the packed edit's length, then its method and unpacked size
    r.u8();
    head.editSize = r.u32();
    return head;
}

Bytes encodeSessionCommitted(const SessionCommitted& m) {
    ByteWriter w;
    w.putU32(m.sequence);
    w.putU32(m.author);
    w.putU32(m.token);
    putBool(w, m.replayed);
    putPacked32(w, m.edit);
    return std::move(w.bytes);
}

SessionCommitted decodeSessionCommitted(const std::uint8_t* data, std::size_t size) {
    return readWhole(data, size, "session Committed", [](ByteReader& r) {
        SessionCommitted m;
        m.sequence = r.u32();
        m.author = r.u32();
        m.token = r.u32();
        m.replayed = r.u8() != 0;
        m.edit = readPacked32(r);
        return m;
    });
}

Bytes encodeSessionRejected(const SessionRejected& m) {
    ByteWriter w;
    w.putU32(m.token);
    w.putU8(m.reason);
    w.putString16(m.text);
    return std::move(w.bytes);
}

SessionRejected decodeSessionRejected(const std::uint8_t* data, std::size_t size) {
    return readWhole(data, size, "session Rejected", [](ByteReader& r) {
        SessionRejected m;
        m.token = r.u32();
        m.reason = r.u8();
        if (m.reason < 1 || m.reason > 4)
            fail("map editor session: unknown reject reason");
        m.text = r.string(r.u16());
        return m;
    });
}

Bytes encodeSessionBase(const SessionBase& m) {
    ByteWriter w;
    w.putU32(m.baseVersion);
    putPacked32(w, m.document);
    return std::move(w.bytes);
}

SessionBase decodeSessionBase(const std::uint8_t* data, std::size_t size) {
    return readWhole(data, size, "session Base", [](ByteReader& r) {
        SessionBase m;
        m.baseVersion = r.u32();
        m.document = readPacked32(r);
        return m;
    });
}

Bytes encodeSessionLock(const SessionLock& m) {
    ByteWriter w;
    w.putU32(m.token);
    w.putU32(static_cast<std::uint32_t>(m.keys.size()));
    for (const ElementKey& key : m.keys)
        putElementKey(w, key);
    return std::move(w.bytes);
}

SessionLock decodeSessionLock(const std::uint8_t* data, std::size_t size) {
    return readWhole(data, size, "session Lock", [](ByteReader& r) {
        SessionLock m;
        m.token = r.u32();
        const std::uint64_t n = r.checkCount(r.u32(), 11);
        for (std::uint64_t i = 0; i < n; ++i)
            m.keys.insert(readElementKey(r));
        return m;
    });
}

Bytes encodeSessionPresence(const SessionPresence& m) {
    ByteWriter w;
    w.putU32(m.memberId);
    w.putF32(m.x);
    w.putF32(m.y);
    w.putU8(m.tool);
    w.putF32(m.brushRadius);
    w.putU8(m.flag);
    return std::move(w.bytes);
}

SessionPresence decodeSessionPresence(const std::uint8_t* data, std::size_t size) {
    return readWhole(data, size, "session Presence", [](ByteReader& r) {
        SessionPresence m;
        m.memberId = r.u32();
        m.x = r.f32();
        m.y = r.f32();
        m.tool = r.u8();
        m.brushRadius = r.f32();
        m.flag = r.u8();
        return m;
    });
}

Bytes encodeSessionPublished(const SessionPublished& m) {
    ByteWriter w;
    w.putU32(m.baseVersion);
    w.putU32(m.mapCheck);
    w.putString16(m.mapName);
    putBool(w, m.full);
    return std::move(w.bytes);
}

SessionPublished decodeSessionPublished(const std::uint8_t* data, std::size_t size) {
    return readWhole(data, size, "session Published", [](ByteReader& r) {
        SessionPublished m;
        m.baseVersion = r.u32();
        m.mapCheck = r.u32();
        m.mapName = r.string(r.u16());
        m.full = r.u8() != 0;
        return m;
    });
}

Bytes encodeSessionScriptDiag(const SessionScriptDiag& m) {
    ByteWriter w;
    w.putU8(m.source);
    putBool(w, m.success);
    const std::uint16_t n = cappedCount(m.diagnostics.size());
    w.putU16(n);
    for (std::size_t i = 0; i < n; ++i) {
        const SessionDiagnostic& d = m.diagnostics[i];
        w.putU32(d.line);
        w.putU32(d.column);
        putBool(w, d.error);
        w.putString16(d.message);
    }
    w.putString16(m.summary);
    return std::move(w.bytes);
}

SessionScriptDiag decodeSessionScriptDiag(const std::uint8_t* data, std::size_t size) {
    return readWhole(data, size, "session ScriptDiag", [](ByteReader& r) {
        SessionScriptDiag m;
        m.source = r.u8();
        m.success = r.u8() != 0;
        const std::uint64_t n = r.checkCount(r.u16(), 11);
        m.diagnostics.reserve(n);
        for (std::uint64_t i = 0; i < n; ++i) {
            SessionDiagnostic d;
            d.line = r.u32();
            d.column = r.u32();
            d.error = r.u8() != 0;
            d.message = r.string(r.u16());
            m.diagnostics.push_back(std::move(d));
        }
        m.summary = r.string(r.u16());
        return m;
    });
}

Bytes encodeSessionLive(const std::vector<SessionLiveUnit>& m) {
    ByteWriter w;
    const std::uint16_t n = cappedCount(m.size());
    w.putU16(n);
    for (std::size_t i = 0; i < n; ++i) {
        const SessionLiveUnit& u = m[i];
        w.putU16(u.objectId);
        w.putU8(u.flags);
        w.putU8(u.team);
        w.putU16(static_cast<std::uint16_t>(u.x));
        w.putU16(static_cast<std::uint16_t>(u.y));
        w.putString16(u.name);
        w.putU16(u.thingType);
        w.putU8(u.pose);
        w.putU8(u.extra);
        if (u.flags & 1) {
            w.putU8(u.animation);
            w.putU32(u.playerValue1);
            w.putU32(u.playerValue2);
        }
    }
    return std::move(w.bytes);
}

std::vector<SessionLiveUnit> decodeSessionLive(const std::uint8_t* data, std::size_t size) {
    return readWhole(data, size, "session Live", [](ByteReader& r) {
        const std::uint64_t n = r.checkCount(r.u16(), 14);
        std::vector<SessionLiveUnit> m;
        m.reserve(n);
        for (std::uint64_t i = 0; i < n; ++i) {
            SessionLiveUnit u;
            u.objectId = r.u16();
            u.flags = r.u8();
            u.team = r.u8();
            u.x = static_cast<std::int16_t>(r.u16());
            u.y = static_cast<std::int16_t>(r.u16());
            u.name = r.string(r.u16());
            u.thingType = r.u16();
            u.pose = r.u8();
            u.extra = r.u8();
            if (u.flags & 1) {
                u.animation = r.u8();
                u.playerValue1 = r.u32();
                u.playerValue2 = r.u32();
            }
            m.push_back(std::move(u));
        }
        return m;
    });
}

Bytes encodeSessionPlayTest(const SessionPlayTest& m) {
    ByteWriter w;
    putBool(w, m.start);
    w.putU32(m.modes);
    putBool(w, m.playersCanDie);
    return std::move(w.bytes);
}

SessionPlayTest decodeSessionPlayTest(const std::uint8_t* data, std::size_t size) {
    return readWhole(data, size, "session PlayTest", [](ByteReader& r) {
        SessionPlayTest m;
        m.start = r.u8() != 0;
        m.modes = r.u32();
        m.playersCanDie = r.u8() != 0;
        return m;
    });
}

Bytes encodeSessionSettings(const SessionSettings& m) {
    ByteWriter w;
    putBool(w, m.othersMayEdit);
    w.putU8(m.flags);
    return std::move(w.bytes);
}

SessionSettings decodeSessionSettings(const std::uint8_t* data, std::size_t size) {
    return readWhole(data, size, "session Settings", [](ByteReader& r) {
        SessionSettings m;
        m.othersMayEdit = r.u8() != 0;
        m.flags = r.u8();
        return m;
    });
}

Bytes encodeSessionSnapshot(const SessionSnapshot& m) {
    ByteWriter w;
    w.putU32(m.baseVersion);
    w.putU32(m.sequence);
    w.putU32(m.nextObjectId);
    w.putU32(m.nextPolygonKey);
    w.putU32(m.nextGroupKey);
    putPacked32(w, m.edit);
    return std::move(w.bytes);
}

SessionSnapshot decodeSessionSnapshot(const std::uint8_t* data, std::size_t size) {
    return readWhole(data, size, "session Snapshot", [](ByteReader& r) {
        SessionSnapshot m;
        m.baseVersion = r.u32();
        m.sequence = r.u32();
        m.nextObjectId = r.u32();
        m.nextPolygonKey = r.u32();
        m.nextGroupKey = r.u32();
        m.edit = readPacked32(r);
        return m;
    });
}

Bytes encodeSessionPark(const SessionPark& m) {
    ByteWriter w;
    w.putU8(m.flags);
    w.putF32(m.x);
    w.putF32(m.y);
    w.putString16(m.text);
    return std::move(w.bytes);
}

SessionPark decodeSessionPark(const std::uint8_t* data, std::size_t size) {
    return readWhole(data, size, "session Park", [](ByteReader& r) {
        SessionPark m;
        m.flags = r.u8();
        m.x = r.f32();
        m.y = r.f32();
        m.text = r.string(r.u16());
        return m;
    });
}

Bytes encodeSessionProblem(const SessionProblem& m) {
    ByteWriter w;
    w.putU32(m.objectId);
    putBool(w, m.present);
    w.putString16(m.text);
    return std::move(w.bytes);
}

SessionProblem decodeSessionProblem(const std::uint8_t* data, std::size_t size) {
    return readWhole(data, size, "session Problem", [](ByteReader& r) {
        SessionProblem m;
        m.objectId = r.u32();
        m.present = r.u8() != 0;
        m.text = r.string(r.u16());
        return m;
    });
}

Bytes encodeSessionEditors(const std::vector<SessionEditorState>& m) {
    ByteWriter w;
    const std::uint16_t n = cappedCount(m.size());
    w.putU16(n);
    for (std::size_t i = 0; i < n; ++i) {
        w.putU32(m[i].memberId);
        w.putU16(m[i].objectId);
        w.putU8(m[i].state);
    }
    return std::move(w.bytes);
}

std::vector<SessionEditorState> decodeSessionEditors(const std::uint8_t* data, std::size_t size) {
    return readWhole(data, size, "session Editors", [](ByteReader& r) {
        const std::uint64_t n = r.checkCount(r.u16(), 7);
        std::vector<SessionEditorState> m;
        m.reserve(n);
        for (std::uint64_t i = 0; i < n; ++i) {
            SessionEditorState e;
            e.memberId = r.u32();
            e.objectId = r.u16();
            e.state = r.u8();
            if (e.state > 2)
                e.state = 0;
            m.push_back(e);
        }
        return m;
    });
}

Bytes encodeSessionModProject(const SessionModProject& m) {
    ByteWriter w;
    w.putString16(m.id);
    w.putString16(m.name);
    const std::size_t n = std::min(m.files.size(), sessionModFileCountCap);
    w.putU16(static_cast<std::uint16_t>(n));
    for (std::size_t i = 0; i < n; ++i) {
        const SessionModFileInfo& f = m.files[i];
        w.putString16(f.path);
        w.putU32(f.size);
        w.putU32(f.publishedVersion);
        w.putU32(f.version);
        w.putU32(f.holder);
        w.putU32(f.savedBy);
    }
    return std::move(w.bytes);
}

SessionModProject decodeSessionModProject(const std::uint8_t* data, std::size_t size) {
    return readWhole(data, size, "session ModProject", [](ByteReader& r) {
        SessionModProject m;
        m.id = r.string(r.u16());
        m.name = r.string(r.u16());
        if (m.id.empty() || m.id.size() > 32 || m.name.size() > 64)
            fail("session mod: a bad id or name");
        const std::uint16_t n = r.u16();
        if (n > sessionModFileCountCap)
            fail("session mod: too many files");
        r.checkCount(n, 22);
        m.files.reserve(n);
        std::uint64_t total = 0;
        for (std::uint16_t i = 0; i < n; ++i) {
            SessionModFileInfo f;
            f.path = readModPath(r);
            f.size = r.u32();
            f.publishedVersion = r.u32();
            f.version = r.u32();
            f.holder = r.u32();
            f.savedBy = r.u32();
            total += f.size;
            if (f.size > sessionModFileCap || total > sessionModTotalCap)
                fail("session mod: over the caps");
            m.files.push_back(std::move(f));
        }
        return m;
    });
}

Bytes encodeSessionModFile(const SessionModFile& m) {
    ByteWriter w;
    w.putString16(m.path);
    w.putU32(m.version);
    putBool(w, m.deleted);
    const Bytes packed = m.deleted ? packBytes(nullptr, 0) : packBytes(m.data.data(), m.data.size());
    w.putBytes(packed.data(), packed.size());
    return std::move(w.bytes);
}

SessionModFile decodeSessionModFile(const std::uint8_t* data, std::size_t size) {
    ByteReader r(data, size, "session ModFile");
    SessionModFile m;
    m.path = readModPath(r);
    m.version = r.u32();
    const std::uint8_t del = r.u8();
    if (del > 1)
        fail("session mod: a bad file flag");
    m.deleted = del == 1;
    const std::span<const std::uint8_t> packed = r.take(r.remaining());
    if (packed.size() < 5)
        fail("session mod: a file cut short");
    const std::uint32_t declared = loadLe32(packed.data() + 1);
    if (declared > sessionModFileCap || (m.deleted && declared != 0))
        fail("session mod: a file over the caps");
    m.data = unpackBytes(packed.data(), packed.size(), sessionModFileCap);
    if (m.data.size() != declared)
        fail("session mod: a file's size doesn't match");
    return m;
}

Bytes encodeSessionModLock(const SessionModLock& m) {
    ByteWriter w;
    w.putString16(m.path);
    w.putU8(m.flags);
    return std::move(w.bytes);
}

SessionModLock decodeSessionModLock(const std::uint8_t* data, std::size_t size) {
    return readWhole(data, size, "session ModLock", [](ByteReader& r) {
        SessionModLock m;
        m.path = readModPath(r);
        m.flags = r.u8();
        if (m.flags > 3)
            fail("session mod: a bad lock flag");
        return m;
    });
}

Bytes encodeSessionU32(std::uint32_t v) {
    ByteWriter w;
    w.putU32(v);
    return std::move(w.bytes);
}

std::uint32_t decodeSessionU32(const std::uint8_t* data, std::size_t size) {
    return readWhole(data, size, "session u32", [](ByteReader& r) { return r.u32(); });
}

Bytes encodeSessionText(std::string_view text) {
    ByteWriter w;
    w.putString16(text);
    return std::move(w.bytes);
}

std::string decodeSessionText(const std::uint8_t* data, std::size_t size) {
    return readWhole(data, size, "session text", [](ByteReader& r) { return r.string(r.u16()); });
}

Bytes encodeSessionElement(const ElementKey& key) {
    ByteWriter w;
    putElementKey(w, key);
    return std::move(w.bytes);
}

ElementKey decodeSessionElement(const std::uint8_t* data, std::size_t size) {
    return readWhole(data, size, "session element", [](ByteReader& r) { return readElementKey(r); });
}

} // namespace qor::mapedit
