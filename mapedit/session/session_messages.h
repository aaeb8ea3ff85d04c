#pragma once

// The records of the edit session's messages and their codecs. Every
// payload comes from a peer: decoders read with a labelled ByteReader, check
// every count before reserving, and (but for Join and ModFile) require the
// payload to be used up. Failures are FormatError; texts begin "map editor
// session: " for the protocol and "session mod: " for mod transfers.

#include "mapedit/session/element_key.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qor {
class ByteReader;
}

namespace qor::mapedit {

enum class SessionKind : std::uint8_t {
    Hello = 1,
    Join = 2,
    Roster = 3,
    AskToEdit = 4,
    EditRequest = 5,
    Answer = 6,
    Role = 7,
    Revoke = 8,
    EditOp = 9, // "Op": named apart from the operation type
    Committed = 10,
    Rejected = 11,
    Base = 12,
    Sequence = 13,
    LockRequest = 14,
    LockGrant = 15,
    LockList = 16, // "LockTable": the table in its QXLK form
    ForceRelease = 17,
    Presence = 18,
    Publish = 19,
    Published = 20,
    ScriptDiag = 21,
    ReloadScripts = 22,
    Live = 23,
    PlayTest = 24,
    Settings = 25,
    Text = 26,
    Chunk = 27,
    Snapshot = 28,
    Park = 29,
    JumpIn = 30,
    Problem = 31,
    Editors = 32,
    ModProject = 33,
    ModFile = 34,
    ModLock = 35,
    PublishMod = 36,
};

// "player", "viewer", "editor", "host"; "?" for any other value.
std::string_view roleName(std::uint8_t role);
// "editing", "idle", "playing"; "?" for any other value.
std::string_view memberStateName(std::uint8_t state);

// A mod's caps as the session carries them.
inline constexpr std::uint32_t sessionModFileCap = 4u << 20;
inline constexpr std::uint64_t sessionModTotalCap = std::uint64_t{24} << 20;
inline constexpr std::size_t sessionModFileCountCap = 320;

struct SessionHello {
    std::uint32_t option = 0;
    std::uint32_t baseVersion = 0;
    bool othersMayEdit = false;
    std::uint8_t flags = 0; // 1 players can't die, 2 live view, 4 play-test, 8 auto publish, 16 creatures
    std::uint32_t memberId = 0;
    std::string mapName;
    bool operator==(const SessionHello&) const = default;
};

struct SessionJoin {
    std::uint32_t flags = 0; // bit 0: takes part in the session's mod
    bool operator==(const SessionJoin&) const = default;
};

struct SessionRosterEntry {
    std::uint32_t memberId = 0;
    std::uint8_t role = 0;
    std::uint8_t slot = 0;
    bool stockClient = false;
    std::string name;
    bool operator==(const SessionRosterEntry&) const = default;
};

struct SessionEditRequest {
    std::uint32_t memberId = 0;
    std::string name;
    std::string note;
    bool active = false;
    bool operator==(const SessionEditRequest&) const = default;
};

struct SessionAnswer {
    std::uint32_t memberId = 0;
    std::uint8_t answer = 0; // 0 deny, 1 approve, 2 approve always
    bool operator==(const SessionAnswer&) const = default;
};

struct SessionRole {
    std::uint8_t role = 0;
    std::string notice;
    bool operator==(const SessionRole&) const = default;
};

// Edits and documents are carried as their codecs' bytes.
struct SessionOp {
    std::uint32_t token = 0;
    std::vector<std::uint8_t> edit;
    std::uint32_t baseSequence = 0;
    bool operator==(const SessionOp&) const = default;
};

struct SessionCommitted {
    std::uint32_t sequence = 0;
    std::uint32_t author = 0;
    std::uint32_t token = 0;
    bool replayed = false;
    std::vector<std::uint8_t> edit;
    bool operator==(const SessionCommitted&) const = default;
};

struct SessionRejected {
    std::uint32_t token = 0;
    std::uint8_t reason = 1; // 1 held, 2 no rights, 3 unreadable, 4 play-test
    std::string text;
    bool operator==(const SessionRejected&) const = default;
};

struct SessionBase {
    std::uint32_t baseVersion = 0;
    std::vector<std::uint8_t> document;
    bool operator==(const SessionBase&) const = default;
};

struct SessionLock {
    std::uint32_t token = 0;
    ElementKeys keys;
    bool operator==(const SessionLock&) const = default;
};

struct SessionPresence {
    std::uint32_t memberId = 0;
    float x = 0;
    float y = 0;
    std::uint8_t tool = 0;
    float brushRadius = 0;
    std::uint8_t flag = 1;
    bool operator==(const SessionPresence&) const = default;
};

struct SessionPublished {
    std::uint32_t baseVersion = 0;
    std::uint32_t mapCheck = 0;
    std::string mapName;
    bool full = false;
    bool operator==(const SessionPublished&) const = default;
};

struct SessionDiagnostic {
    std::uint32_t line = 0;
    std::uint32_t column = 0;
    bool error = false;
    std::string message;
    bool operator==(const SessionDiagnostic&) const = default;
};

struct SessionScriptDiag {
    std::uint8_t source = 0;
    bool success = false;
    std::vector<SessionDiagnostic> diagnostics;
    std::string summary;
    bool operator==(const SessionScriptDiag&) const = default;
};

struct SessionLiveUnit {
    std::uint16_t objectId = 0;
    std::uint8_t flags = 0; // 1 a player (the player fields follow), 2 a stock client, 4 a player state bit
    std::uint8_t team = 0;
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::string name;
    std::uint16_t thingType = 0;
    std::uint8_t pose = 0;
    std::uint8_t extra = 255;
    // Players only. The two values are the host's 32-bit words, kept bit
    // for bit.
    std::uint8_t animation = 0;
    std::uint32_t playerValue1 = 0;
    std::uint32_t playerValue2 = 0;
    bool operator==(const SessionLiveUnit&) const = default;
};

struct SessionPlayTest {
    bool start = false;
    std::uint32_t modes = 256;
    bool playersCanDie = false;
    bool operator==(const SessionPlayTest&) const = default;
};

struct SessionSettings {
    bool othersMayEdit = false;
    std::uint8_t flags = 0;
    bool operator==(const SessionSettings&) const = default;
};

struct SessionSnapshot {
    std::uint32_t baseVersion = 0;
    std::uint32_t sequence = 0;
    std::uint32_t nextObjectId = 0;
    std::uint32_t nextPolygonKey = 0;
    std::uint32_t nextGroupKey = 0;
    std::vector<std::uint8_t> edit;
    bool operator==(const SessionSnapshot&) const = default;
};

struct SessionPark {
    std::uint8_t flags = 0;
    float x = 0;
    float y = 0;
    std::string text;
    bool operator==(const SessionPark&) const = default;
};

struct SessionProblem {
    std::uint32_t objectId = 0;
    bool present = false;
    std::string text;
    bool operator==(const SessionProblem&) const = default;
};

struct SessionEditorState {
    std::uint32_t memberId = 0;
    std::uint16_t objectId = 0;
    std::uint8_t state = 0;
    bool operator==(const SessionEditorState&) const = default;
};

struct SessionModFileInfo {
    std::string path;
    std::uint32_t size = 0;
    std::uint32_t publishedVersion = 0;
    std::uint32_t version = 0;
    std::uint32_t holder = 0;
    std::uint32_t savedBy = 0;
    bool operator==(const SessionModFileInfo&) const = default;
};

struct SessionModProject {
    std::string id;
    std::string name;
    std::vector<SessionModFileInfo> files;
    bool operator==(const SessionModProject&) const = default;
};

struct SessionModFile {
    std::string path;
    std::uint32_t version = 0;
    bool deleted = false;
    std::vector<std::uint8_t> data;
    bool operator==(const SessionModFile&) const = default;
};

struct SessionModLock {
    std::string path;
    std::uint8_t flags = 0; // 1 take (clear: release), 2 take over
    bool operator==(const SessionModLock&) const = default;
};

std::vector<std::uint8_t> encodeSessionHello(const SessionHello& m);
SessionHello decodeSessionHello(const std::uint8_t* data, std::size_t size);
std::vector<std::uint8_t> encodeSessionJoin(const SessionJoin& m);
// Shorter than 4 bytes reads as flags 0; bytes after the u32 are not read.
SessionJoin decodeSessionJoin(const std::uint8_t* data, std::size_t size);
std::vector<std::uint8_t> encodeSessionRoster(const std::vector<SessionRosterEntry>& m);
std::vector<SessionRosterEntry> decodeSessionRoster(const std::uint8_t* data, std::size_t size);
std::vector<std::uint8_t> encodeSessionEditRequest(const SessionEditRequest& m);
SessionEditRequest decodeSessionEditRequest(const std::uint8_t* data, std::size_t size);
std::vector<std::uint8_t> encodeSessionAnswer(const SessionAnswer& m);
SessionAnswer decodeSessionAnswer(const std::uint8_t* data, std::size_t size);
std::vector<std::uint8_t> encodeSessionRole(const SessionRole& m);
SessionRole decodeSessionRole(const std::uint8_t* data, std::size_t size);
std::vector<std::uint8_t> encodeSessionOp(const SessionOp& m);
SessionOp decodeSessionOp(const std::uint8_t* data, std::size_t size);
// An Op's token and the size its packed edit unpacks to, read without
// unpacking it (the reader's FormatError for a payload too short for them).
struct SessionOpHead {
    std::uint32_t token = 0;
    std::uint32_t editSize = 0;
};
SessionOpHead peekSessionOp(const std::uint8_t* data, std::size_t size);
std::vector<std::uint8_t> encodeSessionCommitted(const SessionCommitted& m);
SessionCommitted decodeSessionCommitted(const std::uint8_t* data, std::size_t size);
std::vector<std::uint8_t> encodeSessionRejected(const SessionRejected& m);
SessionRejected decodeSessionRejected(const std::uint8_t* data, std::size_t size);
std::vector<std::uint8_t> encodeSessionBase(const SessionBase& m);
SessionBase decodeSessionBase(const std::uint8_t* data, std::size_t size);
std::vector<std::uint8_t> encodeSessionLock(const SessionLock& m);
SessionLock decodeSessionLock(const std::uint8_t* data, std::size_t size);
std::vector<std::uint8_t> encodeSessionPresence(const SessionPresence& m);
SessionPresence decodeSessionPresence(const std::uint8_t* data, std::size_t size);
std::vector<std::uint8_t> encodeSessionPublished(const SessionPublished& m);
SessionPublished decodeSessionPublished(const std::uint8_t* data, std::size_t size);
std::vector<std::uint8_t> encodeSessionScriptDiag(const SessionScriptDiag& m);
SessionScriptDiag decodeSessionScriptDiag(const std::uint8_t* data, std::size_t size);
std::vector<std::uint8_t> encodeSessionLive(const std::vector<SessionLiveUnit>& m);
std::vector<SessionLiveUnit> decodeSessionLive(const std::uint8_t* data, std::size_t size);
std::vector<std::uint8_t> encodeSessionPlayTest(const SessionPlayTest& m);
SessionPlayTest decodeSessionPlayTest(const std::uint8_t* data, std::size_t size);
std::vector<std::uint8_t> encodeSessionSettings(const SessionSettings& m);
SessionSettings decodeSessionSettings(const std::uint8_t* data, std::size_t size);
std::vector<std::uint8_t> encodeSessionSnapshot(const SessionSnapshot& m);
SessionSnapshot decodeSessionSnapshot(const std::uint8_t* data, std::size_t size);
std::vector<std::uint8_t> encodeSessionPark(const SessionPark& m);
SessionPark decodeSessionPark(const std::uint8_t* data, std::size_t size);
std::vector<std::uint8_t> encodeSessionProblem(const SessionProblem& m);
SessionProblem decodeSessionProblem(const std::uint8_t* data, std::size_t size);
std::vector<std::uint8_t> encodeSessionEditors(const std::vector<SessionEditorState>& m);
std::vector<SessionEditorState> decodeSessionEditors(const std::uint8_t* data, std::size_t size);
std::vector<std::uint8_t> encodeSessionModProject(const SessionModProject& m);
SessionModProject decodeSessionModProject(const std::uint8_t* data, std::size_t size);
std::vector<std::uint8_t> encodeSessionModFile(const SessionModFile& m);
// The path is checked before the data is looked at.
SessionModFile decodeSessionModFile(const std::uint8_t* data, std::size_t size);
std::vector<std::uint8_t> encodeSessionModLock(const SessionModLock& m);
SessionModLock decodeSessionModLock(const std::uint8_t* data, std::size_t size);

// Payloads of one u32, one text or one element key.
std::vector<std::uint8_t> encodeSessionU32(std::uint32_t v);
std::uint32_t decodeSessionU32(const std::uint8_t* data, std::size_t size);
std::vector<std::uint8_t> encodeSessionText(std::string_view text);
std::string decodeSessionText(const std::uint8_t* data, std::size_t size);
std::vector<std::uint8_t> encodeSessionElement(const ElementKey& key);
ElementKey decodeSessionElement(const std::uint8_t* data, std::size_t size);

// A text naming a file of the session's mod: FormatError "session mod: a
// path outside the mod's folder" for a name a mod's folder can't hold.
std::string readModPath(ByteReader& r);

} // namespace qor::mapedit
