#pragma once

// A member's side of a live edit session. It joins when the host says Hello,
// applies its member's edits to the shown document at once and keeps them
// pending until the host commits them, puts them back on top of what others
// commit, catches up by joining again when its documents no longer match
// the host's, writes published maps where downloaded maps go, carries the
// session's mod files and hands the editor a list of events. No thread, no
// lock: the application and the editor call it on the main thread.

#include "mapedit/document/map_document.h"
#include "mapedit/edits/edit.h"
#include "mapedit/session/element_key.h"
#include "mapedit/session/lock_table.h"
#include "mapedit/session/session_messages.h"
#include "mapedit/session/session_packets.h"
#include "qor/crypto/key_table.h"
#include "qor/things/thing_db.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qor::mapedit {

enum class SessionEventKind : std::uint8_t {
    InStep = 0,
    OtherCommitted = 1,
    OwnCommitted = 2,
    Rejected = 3,
    Dropped = 4,
    RoleChanged = 5,
    EditRequest = 6,
    Published = 7,
    ScriptDiagnostics = 8,
    Notice = 9,
    LocksChanged = 10,
    LockAnswer = 11,
    Parked = 12,
    Problem = 13,
    ModProjectChanged = 14,
    ModFileChanged = 15,
};

// One record for every kind; each kind fills its own fields.
struct SessionEvent {
    SessionEventKind kind = SessionEventKind::Notice;
    std::uint32_t a = 0; // a token
    std::uint32_t b = 0; // an author
    std::string text;
    std::optional<Edit> edit;
    std::optional<Edit> inverse;
    std::uint32_t requester = 0;
    std::string requesterName;
    std::string note;
    bool asking = true;
    std::uint32_t version = 0;
    std::uint32_t checksum = 0;
    std::string mapName;
    bool mapChange = true;
    std::uint8_t diagnosticSource = 0;
    bool diagnosticSuccess = false;
    std::vector<SessionDiagnostic> diagnostics;
    std::string diagnosticText;
    ElementKeys keys;
    std::uint32_t problemId = 0;
    bool problemActive = true;
    std::string problemText;
};

struct EditRequest {
    std::uint32_t memberId = 0;
    std::string name;
    std::string note;
    bool asking = false;

    bool operator==(const EditRequest&) const = default;
};

// One own edit the host has not committed yet.
struct PendingOp {
    std::uint32_t token = 0;
    Edit made;                          // as the member made it, without annotations
    Edit inverse;                       // from its last application to the shown document
    Edit sent;                          // what the Op carried: made, annotated
    std::vector<std::uint8_t> expected; // op-codec bytes of made
    // The sequence the host committed it at, as it was made, when its answer
    // came ahead of earlier commits of others (0: not yet): it stays on top
    // of the shown document as a pending op does until they are in.
    std::uint32_t committedAt = 0;
};

struct ModFile {
    std::string path;
    std::uint32_t size = 0;
    std::uint32_t publishedVersion = 0;
    std::uint32_t version = 0; // 0: the host holds no bytes
    std::uint32_t holder = 0;
    std::uint32_t savedBy = 0;
    std::optional<std::vector<std::uint8_t>> bytes;
    std::uint32_t bytesVersion = 0;
    std::uint32_t updates = 0;
};

struct ModProject {
    std::string modId;
    std::string modName;
    std::map<std::string, ModFile> files;
};

struct ScriptDiagnostics {
    std::uint8_t source = 0;
    bool success = false;
    std::optional<std::vector<SessionDiagnostic>> diagnostics;
    std::optional<std::string> summary;
};

// What a session undo or redo did: the token of the op it sent (0 for
// none), or nothing left of the step, or why nothing was sent; and the
// elements it left as they are.
struct StepResult {
    std::uint32_t token = 0;
    bool sent = false;
    bool nothingLeft = false;
    std::string error;
    std::string leftMessage;
    std::uint64_t leftCount = 0;
};

struct HostProblem {
    std::uint32_t objectId = 0;
    bool present = false;
    std::string text;
};

class SessionClient {
    // The tests read some of the state through this.
    friend struct SessionClientTestAccess;

public:
    // One game message and whether it goes on the reliable channel.
    using SendBytes = std::function<void(std::vector<std::uint8_t>, bool reliable)>;

    // Notices kept; events kept while nobody takes them; bytes held during
    // a gesture before the client gives up and catches up.
    static constexpr std::size_t noticeCap = 200;
    static constexpr std::size_t eventCap = 10000;
    static constexpr std::size_t heldByteCap = sessionMessageByteCap;
    // Members are the game's players, whose ids fit one byte.
    static constexpr std::uint32_t memberIdCap = 255;

    // Published maps are written into `downloadFolder` (none when empty),
    // where the game looks for the maps it would otherwise download; the
    // member's own maps in `ownMapsFolder` are read, never written over.
    // `keys` enciphers and reads published maps (the installed table by default).
    SessionClient(const things::ThingDb& things, SendBytes sendBytes, std::filesystem::path downloadFolder,
                  StockKeys keys = {}, std::filesystem::path ownMapsFolder = {});
    SessionClient(const SessionClient&) = delete;
    SessionClient& operator=(const SessionClient&) = delete;

    // Outgoing messages.
    void send(std::uint8_t kind, const std::vector<std::uint8_t>& payload);
    void join();
    void askToEdit(const std::string& note);
    void answerEditRequest(std::uint32_t memberId, std::uint8_t answer);
    void revokeEdit(std::uint32_t memberId);
    // The op's token, or none with the refusal or error in `error`. The
    // inverse on the shown document goes to `inverse` when given.
    std::optional<std::uint32_t> submit(const Edit& edit, Edit* inverse = nullptr, std::string* error = nullptr);
    // Undo (the step's inverse, then its edit) or redo (the step's edit,
    // then its inverse) of a history step: sends what others left alone
    // since and describes the rest.
    StepResult undoOrRedo(const Edit& edit, const Edit& prior);
    // Holds exactly `wanted` in the local copy; returns what others hold.
    ElementKeys requestLocks(const ElementKeys& wanted);
    void unlockElement(const ElementKey& key);
    void takeOver(const ElementKey& key);
    void setPresence(std::uint8_t tool, std::uint8_t shown, float x, float y, float brushRadius);
    void sendPresence(std::uint32_t now);
    void publish(bool mapChange);
    void reloadScript(bool hot);
    void playTest(bool start, std::uint32_t modeBits, bool playersCanDie);
    void setSettings(bool othersMayEdit, std::uint8_t flags);
    void park(bool standAside, bool comeBackAtPoint, float x, float y);
    void jumpIn(std::uint16_t objectId);

    // Mod files: each sends nothing without a known project.
    void saveModFile(const std::string& path, const std::uint8_t* data, std::size_t length);
    void deleteModFile(const std::string& path);
    void lockModFile(const std::string& path, bool take, bool takeOver);
    void publishMod();
    bool modFilesComplete() const;

    // Receiving: one 0xF6 game message as the game client delivered it.
    void readMessages(const std::uint8_t* bytes, std::size_t size);
    void readMessages(const std::vector<std::uint8_t>& bytes) { readMessages(bytes.data(), bytes.size()); }
    void setHold(bool hold);
    // One whole session message; throws what its reader or handler throws.
    void onMessage(const SessionMessage& message);

    void notice(const std::string& text);
    std::string memberName(std::uint32_t id) const;
    bool inRoster(std::uint32_t id) const;
    std::uint32_t lastEditor(const ElementKey& key) const;
    // The events since the last call, oldest first.
    std::vector<SessionEvent> takeEvents();
    const std::deque<SessionEvent>& events() const { return events_; }

    // Which document the client keeps current: the editor's (attached) or
    // its own working copy (none). The state moves over with it.
    void setShownDocument(MapDocument* doc);
    const MapDocument& shown() const { return *shown_; }
    const MapDocument& working() const { return working_; }
    const MapDocument& published() const { return published_; }

    // State the editor's session panel reads.
    bool helloReceived() const { return hello_.has_value(); }
    const std::optional<SessionHello>& hello() const { return hello_; }
    std::uint32_t myId() const { return hello_ ? hello_->memberId : 0; }
    std::uint32_t publishedVersion() const { return publishedVersion_; }
    std::uint8_t role() const { return role_; }
    bool joinSent() const { return joinSent_; }
    bool inStep() const { return inStep_; }
    bool baseReceived() const { return baseReceived_; }
    bool hold() const { return hold_; }
    std::uint64_t docRevision() const { return docRevision_; }
    std::uint32_t sequence() const { return sequence_; }
    std::uint32_t nextToken() const { return nextToken_; }
    const std::deque<PendingOp>& pending() const { return pending_; }
    const LockTable& locks() const { return locks_; }
    const std::vector<SessionRosterEntry>& roster() const { return roster_; }
    const std::map<std::uint32_t, SessionPresence>& presences() const { return presences_; }
    const std::vector<SessionLiveUnit>& liveUnits() const { return liveUnits_; }
    std::uint32_t liveRevision() const { return liveRevision_; }
    const std::vector<SessionEditorState>& editors() const { return editors_; }
    const std::vector<EditRequest>& editRequests() const { return editRequests_; }
    const ScriptDiagnostics& scriptDiagnostics() const { return scriptDiagnostics_; }
    const std::deque<std::string>& notices() const { return notices_; }
    const std::map<std::uint32_t, HostProblem>& problems() const { return problems_; }
    const std::optional<ModProject>& modProject() const { return modProject_; }
    std::uint64_t modRevision() const { return modRevision_; }
    std::uint32_t now() const { return now_; }

private:
    void event(SessionEvent e);
    void sendReliable(SessionKind kind, const std::vector<std::uint8_t>& payload);
    // Reads a message of a kind the client reads, by the table's reader,
    // and hands it to Reader's handler of the kind.
    struct Reader;
    void dispatch(const SessionMessage& message);

    // Edits and staying in step.
    void onCommitted(const SessionCommitted& m);
    // A commit ahead of the next sequence: the member's own op committed as
    // made is answered at once, anything else waits for the commits before it.
    void onEarlyCommitted(const SessionCommitted& m);
    // Once the commits before them are in: the ops answered early leave the
    // pending list, and the commits that waited are taken in turn.
    void settleEarly();
    void onRejected(const SessionRejected& m);
    void onRole(const SessionRole& m);
    void takeBackPending();
    void reapplyPending();
    void catchUp(const std::string& reason);
    // Takes the pending ops back; when one fails to, the documents are in
    // doubt: catches up and gives false.
    bool takeBackOrCatchUp();

    // Documents.
    void onBase(const SessionBase& m);
    void onSnapshot(const SessionSnapshot& m);
    void onPublished(const SessionPublished& m);
    void writePublishedMap(const SessionPublished& m);
    // Whether a copy in either folder already has the published check value.
    bool holdsPublishedMap(const std::string& name, std::uint32_t check) const;

    // Mods.
    void onModProject(const SessionModProject& m);
    void onModFile(const SessionModFile& m);

    const things::ThingDb& things_;
    SendBytes sendBytes_;
    std::filesystem::path downloadFolder_;
    std::filesystem::path ownMapsFolder_;
    // The maps this client wrote: the only ones it writes over among the
    // member's own.
    std::set<std::string> writtenMaps_;
    StockKeys keys_;
    ChunkAssembly assembly_;
    bool hold_ = false;
    std::vector<std::vector<std::uint8_t>> held_;
    std::size_t heldBytes_ = 0;
    std::uint32_t chunkCounter_ = 0;
    std::optional<SessionHello> hello_;
    std::uint32_t publishedVersion_ = 0;
    std::uint8_t role_ = 0;
    bool joinSent_ = false;
    bool inStep_ = false;
    bool baseReceived_ = false;
    MapDocument working_;
    MapDocument* shown_ = &working_;
    MapDocument published_;
    std::uint64_t docRevision_ = 0;
    std::uint32_t sequence_ = 0;
    // Whether sequence_ is the host's (a Base gives none until the next
    // Snapshot or commit), and the commits that came ahead of it, at most
    // earlyCommitLimit.
    bool sequenceKnown_ = false;
    std::map<std::uint32_t, SessionCommitted> early_;
    static constexpr std::size_t earlyCommitLimit = 256;
    std::uint32_t nextToken_ = 1;
    std::uint32_t lockRequests_ = 0;
    std::deque<PendingOp> pending_;
    LockTable locks_;
    std::vector<SessionRosterEntry> roster_;
    bool rosterKnown_ = false;
    std::map<std::uint32_t, SessionPresence> presences_;
    std::vector<SessionLiveUnit> liveUnits_;
    std::uint32_t liveRevision_ = 0;
    std::vector<SessionEditorState> editors_;
    std::vector<EditRequest> editRequests_;
    ScriptDiagnostics scriptDiagnostics_;
    std::deque<std::string> notices_;
    std::deque<SessionEvent> events_;
    SessionPresence myPresence_;
    bool presenceSet_ = false;
    SessionPresence sentPresence_;
    bool presenceSent_ = false;
    std::uint32_t presenceSentAt_ = 0;
    std::uint32_t now_ = 0;
    std::map<std::uint32_t, HostProblem> problems_;
    std::map<ElementKey, std::uint32_t> lastEditors_;
    std::optional<ModProject> modProject_;
    std::uint64_t modRevision_ = 0;
};

} // namespace qor::mapedit
