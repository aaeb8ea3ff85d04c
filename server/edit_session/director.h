#pragma once

// The host's side of a live edit session. The in-process host builds it from
// the session's configuration, binds it into the game host's options before
// the game host is made (setUpEditSession) and steps it right after every
// host frame with the same millisecond clock. It has no lock: its game-host
// hooks only queue raw messages or set a flag, and everything else runs in
// `step` on the host thread. It speaks to members only in session messages
// carried by game message 0xF6, every one in through the dispatch table and
// out through the paced sending of each member's queue.

#include "mapedit/document/map_document.h"
#include "mapedit/edits/edit.h"
#include "mapedit/session/id_remap.h"
#include "mapedit/session/lock_table.h"
#include "mapedit/session/session_messages.h"
#include "mapedit/session/session_packets.h"
#include "qor/core/burst_rate.h"
#include "qor/crypto/key_table.h"
#include "qor/things/thing_db.h"
#include "script/compile_result.h"
#include "script/debug_info.h"
#include "server/edit_session/script_compiles.h"
#include "server/edit_session/session_host.h"
#include "server/host/game_host.h"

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

namespace qor::server {

class EditSessionDirector {
public:
    struct Config {
        std::filesystem::path mapsFolder;
        std::string mapName;
        bool takingEditors = true;
        bool playersCantDie = true;
        bool liveView = true;
        bool liveCreatures = true;
        bool autoPublish = true;
        std::uint32_t playTestMode = 256;
        std::vector<std::string> alwaysEditors;
        std::function<void(const std::vector<std::string>&)> alwaysEditorsChanged;
        std::uint64_t snapshotLogBytes = 65536;
        std::uint64_t snapshotLogEntries = 2000;
        std::uint32_t helloNumber = 1;
        std::function<void(const std::string&)> log;
        std::uint32_t lockTimeoutMs = 60000;
        std::uint32_t requestTimeoutMs = 120000;
        std::uint32_t askAgainAfterMs = 60000;
        std::uint32_t liveIntervalMs = 100;
        std::uint32_t liveCreaturesIntervalMs = 250;
        std::uint64_t liveBacklogLimit = 32;
        std::uint32_t autoPublishQuietMs = 2000;
        std::uint32_t autoPublishMaxMs = 10000;
        std::uint32_t idleAfterMs = 30000;
        // The edit bytes a second the session's editors commit together,
        // shared out evenly: each commit goes to every member, and a
        // member's link carries some 500 KB a second, so what the editors
        // make stays well below what the host can send each member. A
        // member's op may take more than its share at once when nothing is
        // owed, by it or by the editors together, and is owed then; what a
        // member owes stays with its name and its address when it leaves
        // and joins again.
        std::int64_t editBytesPerSecond = std::int64_t{256} << 10;
        // The largest map a full publish makes: its session document goes
        // to every member who joins later, in one Base message.
        std::uint64_t publishByteLimit = mapedit::sessionMessageByteCap - 64;
        std::filesystem::path modFolder;
        std::uint64_t modStreamBacklogLimit = 24;
        // The key table the session's map file is read with (the installed one by default).
        StockKeys keys;
        // The game's texts: with them the map script's text keys are
        // checked as the editor's own check does (none: left unchecked).
        const qor::strings::StringTable* strings = nullptr;
    };

    enum Role : std::uint8_t { Player = 0, Viewer = 1, Editor = 2, Host = 3 };

    struct RenumberingEntry {
        std::uint32_t sequence = 0;
        mapedit::IdRemap remap;
    };

    // One file of the session's mod: as published in the mod folder and as
    // the session has it now, who holds its lock and who wrote it last, and
    // its ModFile message ready to send.
    struct ModFile {
        std::optional<std::vector<std::uint8_t>> published;
        std::uint32_t publishedRevision = 0;
        std::optional<std::vector<std::uint8_t>> current;
        std::uint32_t revision = 0;
        std::uint8_t holder = 0; // 0: free
        std::uint32_t lockedAt = 0;
        std::uint32_t writer = 0; // 0: the host's own reading
        std::vector<std::uint8_t> message;
    };

    // What of the mod a member still has to receive.
    struct ModStream {
        bool projectPending = false;
        bool filesSent = false;
        std::vector<std::vector<std::uint8_t>> projectPackets;
        std::size_t projectIndex = 0;
        std::deque<std::string> fileQueue;
        std::set<std::string> queued;
        std::vector<std::vector<std::uint8_t>> filePackets;
        std::size_t fileIndex = 0;
    };

    struct ModLockRequest {
        std::string path;
        bool lock = false;
        bool force = false;
    };

    // A member's repeated Joins are answered once a second: one that comes
    // sooner waits for its turn, and those after it in the same wait add
    // nothing. A member's own client joins again only when it fell out of
    // step, and the catch-up it then gets brings it level.
    static constexpr std::uint32_t catchUpsPerSecond = 1;
    // What a member's queue may hold past its last catch-up before the
    // member is caught up afresh (each message counted with what keeping it
    // costs).
    static constexpr std::size_t outgoingRoomBytes = std::size_t{4} << 20;
    static constexpr std::size_t queuedMessageCost = 64;
    // A member's Park and JumpIn requests: a few at once, then four a second.
    static constexpr std::uint32_t movesAtOnce = 3;
    static constexpr std::uint32_t movesPerSecond = 4;
    static constexpr const char* movesRefused = "Wait a moment before moving your character again";
    // The element locks one member may hold, in keys and in the bytes of
    // their entries in the lock table.
    static constexpr std::size_t locksPerMember = 2048;
    static constexpr std::size_t lockBytesPerMember = std::size_t{64} << 10;
    // Lock table broadcasts that members' lock requests cause: four at
    // once, then two a second.
    static constexpr std::uint32_t lockTablesAtOnce = 4;
    static constexpr std::uint32_t lockTablesPerSecond = 2;

    struct Member {
        std::uint32_t joinNumber = 0;
        std::uint8_t role = Player;
        bool greeted = false;
        bool joined = false;
        bool stockClient = true;
        std::uint8_t colour = 0;
        std::string name;
        std::optional<std::string> pendingRequest;
        std::uint32_t requestedAt = 0;
        bool refused = false;
        std::uint32_t refusedAt = 0;
        bool parked = false;
        // Where the character stood when the session made it an observer.
        bool stoodAside = false;
        float stoodX = 0, stoodY = 0;
        std::uint32_t lastHeard = 0;
        std::vector<RenumberingEntry> renumberings;
        mapedit::ChunkAssembly reassembly;
        bool modCapable = false;
        ModStream modStream;
        std::deque<std::vector<std::uint8_t>> outgoing;
        // What `outgoing` holds (queuedMessageCost a message besides its
        // bytes), what was ever queued and what the last catch-up queued.
        std::size_t outgoingBytes = 0;
        // How many messages at the end of `outgoing` carry other members'
        // commits large enough to be chunked, which the member's own
        // answers go ahead of; and whether the member's client knows the
        // commits' sequence (not between a Base and the first commit or
        // Snapshot after it), without which nothing may go ahead.
        std::size_t othersCommitsAtEnd = 0;
        bool sequenceKnown = false;
        std::uint64_t queuedBytes = 0;
        std::uint64_t catchUpBytes = 0;
        BurstRate catchUps{1, catchUpsPerSecond};
        bool catchUpWanted = false;
        // The queue overflowed and was let go: the member is caught up
        // afresh at the step's next turn, and nothing is queued till then.
        bool behind = false;
        BurstRate moves{movesAtOnce, movesPerSecond};
        // Raw messages and bytes queued since the last step.
        std::size_t inCount = 0;
        std::size_t inBytes = 0;
        // The log's lines of the member's dropped messages: one a second,
        // with a count of those held back.
        BurstRate dropLines{1, 1};
        // When the member's Presence last refreshed its locks: all of one
        // frame's share the frame's time.
        std::uint64_t presenceTouchedAt = 0;
        // The objects the member's ops touched, and the bytes their edits
        // unpacked to, in the frame of `opFrameAt`.
        std::size_t opObjects = 0;
        std::size_t opBytes = 0;
        std::uint32_t opFrameAt = 0;
        // The edit bytes the member may still send (below zero: owed after
        // a large op), when they were last filled up, and since when the
        // member has had a share (kept by its name across its joins).
        std::int64_t editCredit = 0;
        std::uint32_t editCreditAt = 0;
        std::uint32_t editCreditSince = 0;
        bool editCreditStarted = false;
        std::uint32_t address = 0; // its peer's (0: none known)
        // The member's messages held for a later frame, in their order, and
        // their bytes.
        std::deque<mapedit::SessionMessage> held;
        std::size_t heldBytes = 0;
    };

    struct LogEntry {
        std::uint32_t member = 0;
        std::uint32_t opId = 0;
        std::vector<std::uint8_t> edit;
    };

    // A member's raw messages the step takes in one frame; the rest are
    // dropped with one log line.
    static constexpr std::size_t inMessagesPerFrame = 4096;
    static constexpr std::size_t inBytesPerFrame = std::size_t{8} << 20;
    // A member's queue waits while its reliable channel holds this many.
    static constexpr std::size_t backlogStop = 20;

    // What one op, and the map it makes, may hold. The game numbers its
    // live objects in 15 bits and hands out the numbers from 16384 on to
    // what it makes while it plays, so a map's own objects stay below them.
    // One op, and one member's ops in a frame, touch at most what the host
    // applies within a frame: objects and waypoints together (making an
    // object live is most of it).
    static constexpr std::size_t mapObjectLimit = 16383;
    // Waypoints are found by a search of the map's list: as many as objects.
    static constexpr std::size_t mapWaypointLimit = 16383;
    static constexpr std::size_t opObjectLimit = 2048;
    static constexpr std::size_t opByteLimit = std::size_t{4} << 20;
    // What every member's ops together apply in a frame: past it, the
    // frame's further ops wait for the next one (each member's messages in
    // their order), the oldest first.
    static constexpr std::size_t frameObjectLimit = opObjectLimit;
    static constexpr std::size_t frameByteLimit = opByteLimit;
    // A member's share is its own a while before it may go past it: a
    // member's first ops in this long are bounded by it. The shares of
    // members who left are kept by name and by address (at most this many,
    // the oldest dropped first), so that joining again, under any name,
    // renews nothing.
    static constexpr std::uint32_t editShareStandingMs = 1000;
    static constexpr std::size_t keptEditSharesLimit = 256;
    // A member's op past its share of Config::editBytesPerSecond is refused
    // with this.
    static constexpr const char* editBytesRefused =
        "the session is still sending your last edits to the others: try again in a moment";
    // The map's script, as source and compiled: a megabyte of source, some
    // 30,000 lines, compiles within a few frames.
    static constexpr std::size_t scriptSourceLimit = std::size_t{1} << 20;
    static constexpr std::size_t compiledScriptLimit = std::size_t{2} << 20;
    // Compiles of the map's script after edits, and one member's reload
    // requests, at most once in this long.
    static constexpr std::uint32_t scriptCompileSpacingMs = 1000;
    // The most problems a compile's report carries: the first ones by
    // position, the summary counting them all.
    static constexpr std::size_t reportedDiagnostics = 500;
    // What the editors other than the asker are told of a reload: its
    // summary and its first few items, each text cut short (some 2 KB).
    static constexpr std::size_t briefDiagnostics = 8;
    static constexpr std::size_t briefTextBytes = 200;
    // The asker's answer when an edit of the script came in while its
    // reload compiled.
    static constexpr const char* reloadOvertaken = "the script was changed while it compiled: reload it again";

    // std::runtime_error for a stock map's name; the map loader's errors.
    EditSessionDirector(const things::ThingDb& things, Config config);
    EditSessionDirector(const EditSessionDirector&) = delete;
    EditSessionDirector& operator=(const EditSessionDirector&) = delete;

    // One frame; true when the base version changed during it.
    bool step(GameHost& host, std::uint32_t now);
    bool step(SessionHost& host, std::uint32_t now);

    // What the message hook does: queues one raw 0xF6 game message.
    void queueIncoming(std::uint8_t player, std::span<const std::uint8_t> bytes);
    void mapLoadedHook() { mapLoaded_ = true; }

    // The session's map file.
    std::filesystem::path mapPath() const;
    std::uint32_t gameMode() const { return gameMode_; }

    // Dispatch and sending.
    void onMessage(SessionHost& host, std::uint8_t id, const mapedit::SessionMessage& message);
    // A Join: the member's join flags, then its catch-up now or in its turn.
    void onJoin(SessionHost& host, std::uint8_t id, const mapedit::SessionJoin& j);
    void sendTo(SessionHost& host, std::uint8_t id, mapedit::SessionKind kind,
                const std::vector<std::uint8_t>& payload);
    // Where queued messages go, and what the member's own answers may go
    // ahead of: last (a Base: last, and the client knows no sequence after
    // it; Sequenced: last, and it gives the sequence); Aside: last, what
    // the client takes in any order beside commits; OthersCommit: last, a
    // commit of another member's, which starts what answers go ahead of
    // when it is chunked; Answer: the member's own answer to its op, ahead
    // of those.
    enum class Place { Last, Base, Sequenced, Aside, OthersCommit, Answer };
    static Place placeOf(mapedit::SessionKind kind);
    void queueTo(SessionHost& host, std::uint8_t id, const std::vector<std::vector<std::uint8_t>>& messages,
                 Place place = Place::Last);
    void flushQueue(SessionHost& host, std::uint8_t id);
    void broadcast(SessionHost& host, mapedit::SessionKind kind, const std::vector<std::uint8_t>& payload,
                   std::uint16_t except = 0, bool editorsOnly = false);
    void announce(SessionHost& host, const std::string& text);
    void sendHello(SessionHost& host, std::uint8_t id);
    void sendHelloToAll(SessionHost& host);
    void sendRole(SessionHost& host, std::uint8_t id, const std::string& text);
    void sendPark(SessionHost& host, std::uint8_t id, const std::string& text);
    void withdrawRequest(SessionHost& host, std::uint8_t id, const std::string& name, const std::string& note);
    void closeRequest(SessionHost& host, std::uint8_t id, const std::string& text);

    // Members.
    void syncMembers(SessionHost& host);
    // Admits the member the first time and, every time, catches it up: the
    // handler of a Join once its turn came.
    void join(SessionHost& host, std::uint8_t id);
    void sendSnapshot(SessionHost& host, std::uint8_t id);
    std::vector<mapedit::SessionRosterEntry> rosterEntries() const;
    std::vector<mapedit::SessionEditorState> editorStates(SessionHost& host) const;
    void sendEditorsIfChanged(SessionHost& host);
    bool isHostMember(SessionHost& host, std::uint8_t id) const;

    // Edits and locks. An Op payload: one past the bounds is refused before
    // its edit is unpacked; the rest as applyOp. Throws the decoder's
    // FormatError.
    void applyOpPayload(SessionHost& host, std::uint8_t id, const std::uint8_t* payload, std::size_t size);
    void applyOp(SessionHost& host, std::uint8_t id, const mapedit::SessionOp& op);
    // Throws what applying throws; nothing changed then.
    void commit(SessionHost& host, const mapedit::Edit& edit, std::uint32_t member, std::uint32_t opId);
    void reject(SessionHost& host, std::uint8_t id, std::uint32_t opId, std::uint8_t reason, const std::string& text);
    static std::uint32_t outermostHolder(const mapedit::MapDocument& doc, std::uint32_t id);
    void onLock(SessionHost& host, std::uint8_t id, const mapedit::SessionLock& request);
    // At once, to every joined member.
    void broadcastLockTable(SessionHost& host);
    // The host's forced unlock: every lock on the element goes.
    void forceUnlock(SessionHost& host, const mapedit::ElementKey& key);
    // Presence goes to every other joined member unreliably, its locks refreshed.
    void relayPresence(SessionHost& host, std::uint8_t id, mapedit::SessionPresence presence);

    // Rights and settings.
    void requestEdit(SessionHost& host, std::uint8_t id, const std::string& note);
    void answer(SessionHost& host, const mapedit::SessionAnswer& a);
    void grant(SessionHost& host, std::uint8_t id, bool always);
    void revoke(SessionHost& host, std::uint8_t id, const std::string& reason);
    void applySettings(SessionHost& host, bool takingEditors, std::uint8_t switchBits);

    // The session's mod: its file table, saves and deletions from members,
    // the mod publish into the mod folder.
    bool carriesMod() const { return !modId_.empty(); }
    // A ModFile payload: a path the mod's folder can't hold is refused at
    // once; the rest as receiveModFile. Throws the decoder's FormatError.
    void receiveModFilePayload(SessionHost& host, std::uint8_t id, const std::uint8_t* payload, std::size_t size);
    void receiveModFile(SessionHost& host, std::uint8_t id, const mapedit::SessionModFile& file);
    bool publishMod(SessionHost& host);
    void queueModFile(const std::string& path, std::optional<std::uint8_t> only = std::nullopt);
    void refuseModFile(SessionHost& host, std::uint8_t id, const std::string& path, const std::string& reason);
    void announceToModMembers(SessionHost& host, const std::string& text);
    static std::vector<std::uint8_t> encodeModFile(const std::string& path, const ModFile& file);

    // The mod's project, streaming and file locks.
    // Below 256: every member; 256 + id: that member only.
    void markModProjectDirty(unsigned target);
    void releaseModLocks(std::uint8_t id);
    void setModLock(SessionHost& host, std::uint8_t id, const ModLockRequest& request);
    void streamModFiles(SessionHost& host);
    ModFile* findModFile(const std::string& path);

    // Live objects: brings the running world in line with the working copy
    // for each outermost object of `touched` (movedOnly: those only moved);
    // false only when every one is drawn by the clients from their own map.
    bool updateLiveObjects(SessionHost& host, const std::set<std::uint32_t>& touched,
                           const std::set<std::uint32_t>& movedOnly);
    // Once a step: remakes the waiting objects whose live object is free
    // again, as many as one op may touch.
    void retryWaitingObjects(SessionHost& host);
    // What makes objects live in one pass: the working copy's contents by
    // carrier and the document the objects are written from.
    struct LivePlacement;
    bool makeLive(SessionHost& host, std::uint32_t id, LivePlacement& placement);
    void restoreScriptIds(SessionHost& host, std::uint32_t id, std::uint32_t old,
                          const std::vector<std::pair<std::string, std::uint32_t>>& saved);
    // Sets (non-empty text) or withdraws the session problem of an object.
    void setProblem(SessionHost& host, std::uint32_t id, const std::string& text);
    // Drops the waits for a full publish of edits that were undone since.
    void pruneFullPublishWaits();

    // Publishing: a full publish (a map change) when mapChange is set, else
    // objects only; false after a failure, already announced.
    bool publish(SessionHost& host, bool mapChange);
    // At the end of every step: the live publish after quiet or the longest wait.
    void autoPublish(SessionHost& host);

    // Play-test rounds: started by the host (the game-mode bits of
    // modeFlags, or the session's mode without any), ended by the host or
    // by the game's end of round. A start with unpublished work publishes
    // it first; false when a round runs already or that publish failed.
    bool startPlayTest(SessionHost& host, std::uint32_t modeFlags, bool playersCanDie);
    void endPlayTest(SessionHost& host);
    std::uint32_t playTestMode() const { return playTestMode_; }

    // The members' characters in the running game: standing aside (as an
    // observer) and coming back, at a clicked spot or where it stood aside;
    // jumping in beside another player. Each request gets one Park reply.
    void park(SessionHost& host, std::uint8_t id, const mapedit::SessionPark& request);
    void joinBeside(SessionHost& host, std::uint8_t id, std::uint32_t target);
    // Puts the member's character at the spot, or the nearest free one
    // within six cells; false with the reason when it can't.
    bool placeCharacter(SessionHost& host, std::uint8_t id, std::string& reason, float x, float y);
    // The positions of every character (and every creature, with
    // liveCreatures) to the joined members that have room for them.
    void sendLive(SessionHost& host);
    // A spot lies on the map: 23 <= x, y < 5865, the outermost ring of
    // cells being no spot.
    static bool onTheMap(float x, float y);
    // The Live message's size limits.
    static constexpr std::size_t liveUnitLimit = 400;
    static constexpr std::size_t liveByteLimit = 10560;

    // The map's script: the compile report after an edit that sets it, to
    // editors and host, at once or, within the spacing of the last one,
    // once the spacing has passed (every step asks); a reload request, hot
    // or restarting. Each compiles beside the host's thread, one at a time
    // (reloads first); every step takes a finished one's result and starts
    // the next.
    void checkScript();
    void checkScriptWhenDue();
    void reloadScripts(SessionHost& host, std::uint8_t id, std::uint32_t restart);
    void serviceScriptCompiles(SessionHost& host);

    // State, for the host's own code and for tests.
    const Config& config() const { return config_; }
    const std::map<std::uint8_t, Member>& members() const { return members_; }
    const mapedit::MapDocument& base() const { return base_; }
    const mapedit::MapDocument& working() const { return working_; }
    const std::vector<LogEntry>& log() const { return log_; }
    std::uint32_t newestSequence() const { return logOffset_ + static_cast<std::uint32_t>(log_.size()); }
    std::uint32_t version() const { return version_; }
    const mapedit::LockTable& locks() const { return locks_; }
    std::uint32_t now() const { return now_; }
    // The clock widened by the times it wrapped: what lock times are kept in.
    std::uint64_t sessionClock() const { return std::uint64_t{wraps_} << 32 | now_; }
    bool playTest() const { return playTest_; }
    bool dirty() const { return dirty_; }
    const std::string& modId() const { return modId_; }
    const std::string& modName() const { return modName_; }
    const std::map<std::string, ModFile>& modFiles() const { return modFiles_; }
    std::map<std::uint32_t, std::string> problems() const {
        std::map<std::uint32_t, std::string> out;
        for (const auto& [id, p] : problems_)
            out.emplace(id, p.text);
        return out;
    }

private:
    friend struct EditSessionDirectorTestAccess;
    struct Incoming {
        std::uint8_t player = 0;
        std::vector<std::uint8_t> bytes;
    };
    struct Problem {
        std::string text;
    };

    void logLine(const std::string& text) const;
    void rebuildObjectMap(SessionHost& host);
    // A copy of the base with these objects in place of its own.
    mapedit::MapDocument baseWithObjects(std::map<std::uint32_t, mapedit::DocObject> objects);
    void expireLocks(SessionHost& host);
    // The lock table that members' requests changed, once a frame at most
    // and lockTablesPerSecond.
    void sendChangedLockTable(SessionHost& host);
    // A dropped message of the member, paced into the log.
    void logDropped(Member& m, const std::string& text);
    void logHeldDrops(Member& m);
    // Between messages, where the session's state is whole: the members
    // behind and the repeated Joins whose turn came, caught up.
    void catchUpWaiting(SessionHost& host);
    // Whether the member's Park or JumpIn is answered now; a refusal is
    // sent when it isn't.
    bool moveInTurn(SessionHost& host, std::uint8_t id);
    std::uint8_t sessionFlags() const;
    Member* member(std::uint8_t id);
    void sendCommittedLog(SessionHost& host, std::uint8_t id);
    // The checked Snapshot payload of the working copy now; none when the
    // compact snapshot gives none or, `differs` set, not the working copy.
    std::optional<std::vector<std::uint8_t>> checkedSnapshot(bool& differs);
    // Whether the log has grown to where it is cut; what stands for the
    // log up to now when it is (none when it can't be made), kept as the
    // Snapshot of its sequence: an op refused after it was made leaves it
    // standing for the next.
    bool logDueForTrim() const;
    std::optional<std::vector<std::uint8_t>> logCheckpoint();
    // The refusal of an op past the bounds (empty: none); counts its
    // objects into the member's share of the frame.
    std::string opBoundsRefusal(Member& m, const mapedit::Edit& edit);
    // Whether the member's op of about `bytes` may go now: it fits in the
    // member's share of editBytesPerSecond filled up to now, or it is
    // larger and nobody owes anything (neither the member, which has had
    // its share for a while, nor the session as a whole).
    bool editBytesLeft(Member& m, std::uint64_t bytes);
    void chargeEditBytes(Member& m, std::uint64_t bytes);
    // Fills the member's and the session's credit up to now; the share.
    std::int64_t fillEditShare(Member& m);
    // A leaving member's share, kept by its name until it joins again.
    void keepEditShare(const Member& m);
    // Whether a message of the member waits for a later frame: the member
    // has some waiting already, or it is an op and the frame's share of
    // every member's ops is spent. Holds it when it does.
    bool holdForLaterFrame(std::uint8_t id, Member& m, mapedit::SessionMessage& message);
    void takeMessage(SessionHost& host, std::uint8_t id, const mapedit::SessionMessage& message);
    // Throws when `bytes` more would make the map pass what a full publish
    // may make (counted by the commit once it is made).
    void checkMapBytes(std::uint64_t bytes);
    void carryMod();
    void dropModFile(std::map<std::string, ModFile>::iterator it);
    std::vector<std::uint8_t> modProjectPayload();
    std::string memberNameOr(std::uint32_t id, const std::string& otherwise) const;
    void dropLive(SessionHost& host, std::uint32_t id);
    ServerObject* characterOf(SessionHost& host, std::uint8_t id);
    void unparkPlayersInPlay(SessionHost& host);
    void startNextCompile(SessionHost& host);
    void finishReload(SessionHost& host, const ScriptCompiles::Done& done);
    // A reload's report: in full to the member who asked, in brief to the
    // other editors and the host.
    void sendReloadReport(SessionHost& host, std::uint8_t asker, const mapedit::SessionScriptDiag& full,
                          const mapedit::SessionScriptDiag& brief);

    const things::ThingDb& things_;
    Config config_;
    std::map<std::uint8_t, Member> members_;
    mapedit::MapDocument base_;
    mapedit::MapDocument working_;
    std::vector<std::uint8_t> baseSnapshot_;
    std::uint32_t version_ = 1;
    std::vector<LogEntry> log_;
    std::uint32_t logOffset_ = 0;
    std::uint64_t logBytes_ = 0;
    std::vector<std::uint8_t> basePayload_;
    std::vector<std::uint8_t> snapshotPayload_;
    std::uint32_t snapshotFor_ = 0;
    // The Snapshot of the commits cut off the log's front (empty: none cut
    // since the base), and the length the log may grow to before the next
    // try when a cut couldn't be made.
    std::vector<std::uint8_t> logCheckpoint_;
    std::size_t trimRetryAt_ = 0;
    // At most the working copy's size as a session document (0: not known
    // yet), and when it was last measured.
    std::uint64_t mapBytes_ = 0;
    bool mapBytesMeasured_ = false;
    std::uint32_t mapBytesMeasuredAt_ = 0;
    mapedit::LockTable locks_;
    std::map<std::uint32_t, std::uint32_t> objectMap_;
    std::set<std::uint32_t> remakeWaits_;
    std::set<std::uint32_t> fullPublishWaits_;
    std::set<std::uint32_t> liveFailuresLogged_;
    std::optional<script::DebugInfo> heldDebugInfo_;
    bool baselineLookedUp_ = false;
    std::map<std::uint8_t, std::uint32_t> lastReloadAt_;
    struct WaitingReload {
        std::uint8_t member = 0;
        std::uint32_t restart = 0;
    };
    std::deque<WaitingReload> reloadsWaiting_;
    ScriptCompiles compiles_;
    // The names the map script's arguments are checked against, made from
    // the game's data on the first compile: the editor's check uses the same.
    std::optional<script::NameLists> scriptNames_;
    mapedit::MapScriptInputs scriptInputs(const mapedit::MapDocument& doc);
    bool scriptCheckDue_ = false;
    bool scriptChecked_ = false;
    std::uint32_t lastScriptCheckAt_ = 0;
    bool publishFailed_ = false;
    std::uint32_t playTestMode_ = 256;
    std::uint32_t lastPublishFailure_ = 0;
    std::deque<Incoming> incoming_;

    // What every member's ops applied in this frame, and the members whose
    // messages wait, in the order they began to.
    std::size_t frameObjects_ = 0;
    std::size_t frameBytes_ = 0;
    std::deque<std::uint8_t> holding_;

    // What the editors together may still commit (editBytesPerSecond,
    // filled a second at a time), and the shares of members who left.
    struct KeptEditShare {
        std::int64_t credit = 0;
        std::uint32_t at = 0;
        std::uint32_t since = 0;
    };
    std::int64_t sessionEditCredit_ = 0;
    std::uint32_t sessionEditCreditAt_ = 0;
    bool sessionEditCreditStarted_ = false;
    std::map<std::string, KeptEditShare> keptEditShares_;

    std::uint32_t now_ = 0;
    std::uint32_t wraps_ = 0;
    bool clockStarted_ = false;
    std::uint32_t chunkCounter_ = 0;
    bool playTest_ = false;
    std::uint32_t gameMode_ = 256;
    bool mapLoaded_ = true;
    std::uint32_t lastLive_ = 0;
    bool dirty_ = false;
    std::uint32_t firstChange_ = 0;
    std::uint32_t lastChange_ = 0;
    std::vector<mapedit::SessionRosterEntry> rosterSent_;
    std::vector<mapedit::SessionEditorState> editorsSent_;
    std::map<std::uint32_t, Problem> problems_;

    std::string modId_;
    std::string modName_;
    std::map<std::string, ModFile> modFiles_;
    std::uint32_t modRevisions_ = 0;
    std::size_t lockedModFiles_ = 0;
    std::vector<std::uint8_t> modProjectCache_;
    std::size_t liveMessages_ = 0;
    bool lockTableChanged_ = false;
    BurstRate lockTables_{lockTablesAtOnce, lockTablesPerSecond};
};

// The names and script ids of what a world object carries, depth first:
// each carried object in its holder's order, followed at once by its own.
std::vector<std::pair<std::string, std::uint32_t>> contentScriptIds(const World& world, const ServerObject& object);
// Removes a live object with all it carries; a door that leaves takes its
// wall along unless the base map has one there.
void removeLiveObject(World& world, const mapedit::MapDocument& base, ServerObject& object);
// Whether both documents have the object alike, with all it carries (a chain
// deeper than 64 counts as different), or neither has it.
bool sameObject(const mapedit::MapDocument& a, const mapedit::MapDocument& b, std::uint32_t id, int depth);

// The ScriptDiag of one compile: reload 1 when it answers a reload request;
// its first `entries` problems, their texts whole (textBytes 0) or cleaned
// and cut to textBytes.
mapedit::SessionScriptDiag compileReport(const script::CompileResult& result, std::uint8_t reload,
                                         std::size_t entries = EditSessionDirector::reportedDiagnostics,
                                         std::size_t textBytes = 0);

// Binds the director into the options of the game host about to be made;
// returns the session's map file, the game host's map.
std::filesystem::path setUpEditSession(EditSessionDirector& director, GameHost::Options& options,
                                       const std::string& name);

// The director's game mode for a map's game-type flags.
std::uint32_t sessionGameMode(std::uint32_t mapGameTypes);

} // namespace qor::server
