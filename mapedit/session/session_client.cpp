#include "mapedit/session/session_client.h"

#include "mapedit/session/roster_changes.h"

#include "qor/core/byte_writer.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace qor::mapedit {

SessionClient::SessionClient(const things::ThingDb& things, SendBytes sendBytes, std::filesystem::path downloadFolder,
                             StockKeys keys, std::filesystem::path ownMapsFolder)
    : things_(things),
      sendBytes_(std::move(sendBytes)),
      downloadFolder_(std::move(downloadFolder)),
      ownMapsFolder_(std::move(ownMapsFolder)),
      keys_(std::move(keys)) {}

void SessionClient::send(std::uint8_t kind, const std::vector<std::uint8_t>& payload) {
    for (auto& packet : sessionPackets(kind, payload.data(), payload.size(), chunkCounter_))
        sendBytes_(std::move(packet), true);
}

void SessionClient::sendReliable(SessionKind kind, const std::vector<std::uint8_t>& payload) {
    send(static_cast<std::uint8_t>(kind), payload);
}

void SessionClient::join() {
    sendReliable(SessionKind::Join, encodeSessionJoin({1}));
    joinSent_ = true;
}

void SessionClient::askToEdit(const std::string& note) {
    sendReliable(SessionKind::AskToEdit, encodeSessionText(note));
}

void SessionClient::answerEditRequest(std::uint32_t memberId, std::uint8_t answer) {
    std::erase_if(editRequests_, [&](const EditRequest& r) { return r.memberId == memberId; });
    sendReliable(SessionKind::Answer, encodeSessionAnswer({memberId, answer}));
}

void SessionClient::revokeEdit(std::uint32_t memberId) {
    sendReliable(SessionKind::Revoke, encodeSessionU32(memberId));
}

ElementKeys SessionClient::requestLocks(const ElementKeys& wanted) {
    ElementKeys refused = locks_.holdOnly(myId(), wanted, now_);
    SessionLock request;
    for (const ElementKey& key : wanted)
        if (!refused.contains(key))
            request.keys.insert(key);
    request.token = ++lockRequests_;
    sendReliable(SessionKind::LockRequest, encodeSessionLock(request));
    return refused;
}

void SessionClient::unlockElement(const ElementKey& key) {
    sendReliable(SessionKind::ForceRelease, encodeSessionElement(key));
}

void SessionClient::takeOver(const ElementKey& key) {
    sendReliable(SessionKind::ForceRelease, encodeSessionElement(key));
    locks_.locks.erase(key);
    ElementKeys wanted = locks_.heldBy(myId());
    wanted.insert(key);
    requestLocks(wanted);
}

void SessionClient::setPresence(std::uint8_t tool, std::uint8_t shown, float x, float y, float brushRadius) {
    myPresence_ = SessionPresence{myId(), x, y, tool, brushRadius, shown};
    presenceSet_ = true;
}

void SessionClient::sendPresence(std::uint32_t now) {
    now_ = now;
    if (!presenceSet_ || role_ < 2 || static_cast<std::uint32_t>(now - presenceSentAt_) <= 99)
        return;
    const auto same = [](const SessionPresence& a, const SessionPresence& b) {
        return a.x == b.x && a.y == b.y && a.tool == b.tool && a.brushRadius == b.brushRadius && a.flag == b.flag;
    };
    if (presenceSent_ && same(myPresence_, sentPresence_))
        return;
    sentPresence_ = myPresence_;
    presenceSent_ = true;
    presenceSentAt_ = now;
    const auto payload = encodeSessionPresence(myPresence_);
    for (auto& packet : sessionPackets(static_cast<std::uint8_t>(SessionKind::Presence), payload.data(), payload.size(),
                                       chunkCounter_))
        sendBytes_(std::move(packet), false);
}

void SessionClient::publish(bool mapChange) {
    sendReliable(SessionKind::Publish, encodeSessionU32(mapChange ? 0 : 1));
}

void SessionClient::reloadScript(bool hot) {
    sendReliable(SessionKind::ReloadScripts, encodeSessionU32(hot ? 0 : 1));
}

void SessionClient::playTest(bool start, std::uint32_t modeBits, bool playersCanDie) {
    sendReliable(SessionKind::PlayTest, encodeSessionPlayTest({start, modeBits, playersCanDie}));
}

void SessionClient::setSettings(bool othersMayEdit, std::uint8_t flags) {
    sendReliable(SessionKind::Settings, encodeSessionSettings({othersMayEdit, flags}));
}

void SessionClient::park(bool standAside, bool comeBackAtPoint, float x, float y) {
    const auto flags = static_cast<std::uint8_t>((standAside ? 1 : 0) | (comeBackAtPoint ? 2 : 0));
    sendReliable(SessionKind::Park, encodeSessionPark({flags, x, y, {}}));
}

void SessionClient::jumpIn(std::uint16_t objectId) {
    sendReliable(SessionKind::JumpIn, encodeSessionU32(objectId));
}

void SessionClient::readMessages(const std::uint8_t* bytes, std::size_t size) {
    if (hold_) {
        // A gesture that never ends must not hold the host's traffic in
        // memory without bound: past the cap the held messages go, and so
        // do the documents' claim to match the host's.
        if (heldBytes_ + size > heldByteCap) {
            held_.clear();
            heldBytes_ = 0;
            assembly_ = {};
            catchUp("Too many session messages during a gesture");
            return;
        }
        held_.emplace_back(bytes, bytes + size);
        heldBytes_ += size;
        return;
    }
    std::optional<SessionMessage> whole = assembleSessionMessage(assembly_, bytes, size);
    if (!whole)
        return;
    try {
        onMessage(*whole);
    } catch (const std::exception& e) {
        notice(std::string("A session message couldn't be read: ") + e.what());
    }
}

void SessionClient::setHold(bool hold) {
    hold_ = hold;
    if (hold || held_.empty())
        return;
    std::vector<std::vector<std::uint8_t>> list = std::move(held_);
    held_.clear();
    heldBytes_ = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        // A handler may set the hold again (an editor reacting to an event):
        // what is left waits, in order, ahead of anything newer.
        if (hold_) {
            std::vector<std::vector<std::uint8_t>> rest;
            for (std::size_t j = i; j < list.size(); ++j) {
                heldBytes_ += list[j].size();
                rest.push_back(std::move(list[j]));
            }
            for (auto& later : held_)
                rest.push_back(std::move(later));
            held_ = std::move(rest);
            return;
        }
        readMessages(list[i].data(), list[i].size());
    }
}

void SessionClient::notice(const std::string& text) {
    notices_.push_back(text);
    while (notices_.size() > noticeCap)
        notices_.pop_front();
    SessionEvent e;
    e.kind = SessionEventKind::Notice;
    e.text = text;
    event(std::move(e));
}

void SessionClient::event(SessionEvent e) {
    events_.push_back(std::move(e));
    while (events_.size() > eventCap)
        events_.pop_front();
}

std::vector<SessionEvent> SessionClient::takeEvents() {
    std::vector<SessionEvent> out(std::make_move_iterator(events_.begin()), std::make_move_iterator(events_.end()));
    events_.clear();
    return out;
}

std::string SessionClient::memberName(std::uint32_t id) const {
    for (const SessionRosterEntry& r : roster_)
        if (r.memberId == id)
            return r.name;
    if (id == 0)
        return "the host";
    return "editor " + std::to_string(id);
}

bool SessionClient::inRoster(std::uint32_t id) const {
    return std::any_of(roster_.begin(), roster_.end(), [id](const SessionRosterEntry& r) { return r.memberId == id; });
}

std::uint32_t SessionClient::lastEditor(const ElementKey& key) const {
    const auto it = lastEditors_.find(key);
    return it == lastEditors_.end() ? 0 : it->second;
}

void SessionClient::onMessage(const SessionMessage& message) {
    dispatch(message);
}

// The client's handler of each kind it reads, its payload read already.
struct SessionClient::Reader {
    SessionClient& c;

    template <SessionKind K>
    using Tag = SessionKindTag<K>;

    void operator()(Tag<SessionKind::Hello>, SessionHello m) {
        c.publishedVersion_ = m.baseVersion;
        c.hello_ = std::move(m);
    }
    void operator()(Tag<SessionKind::Roster>, std::vector<SessionRosterEntry> m) {
        // The session log says who came and went (a member whose program was
        // killed included, once the host drops it), from the second roster
        // on: the first only says who was there.
        if (c.rosterKnown_)
            for (const std::string& line : rosterChanges(c.roster_, m))
                c.notice(line);
        c.rosterKnown_ = true;
        c.roster_ = std::move(m);
        // A member gone from the game leaves no marker behind: its last
        // presence goes with it.
        std::erase_if(c.presences_, [this](const auto& p) { return !c.inRoster(p.first); });
    }
    void operator()(Tag<SessionKind::EditRequest>, SessionEditRequest m) {
        if (m.memberId > memberIdCap)
            return;
        std::erase_if(c.editRequests_, [&](const EditRequest& r) { return r.memberId == m.memberId; });
        if (m.active)
            c.editRequests_.push_back({m.memberId, m.name, m.note, true});
        SessionEvent e;
        e.kind = SessionEventKind::EditRequest;
        e.requester = m.memberId;
        e.requesterName = std::move(m.name);
        e.note = std::move(m.note);
        e.asking = m.active;
        c.event(std::move(e));
    }
    void operator()(Tag<SessionKind::Role>, const SessionRole& m) { c.onRole(m); }
    void operator()(Tag<SessionKind::Committed>, const SessionCommitted& m) { c.onCommitted(m); }
    void operator()(Tag<SessionKind::Rejected>, const SessionRejected& m) { c.onRejected(m); }
    void operator()(Tag<SessionKind::Base>, const SessionBase& m) { c.onBase(m); }
    void operator()(Tag<SessionKind::Sequence>, std::uint32_t sequence) {
        c.sequence_ = sequence;
        c.sequenceKnown_ = c.baseReceived_;
        c.inStep_ = c.baseReceived_;
        SessionEvent e;
        e.kind = SessionEventKind::InStep;
        c.event(std::move(e));
    }
    void operator()(Tag<SessionKind::LockGrant>, SessionLock m) {
        SessionEvent e;
        e.kind = SessionEventKind::LockAnswer;
        e.a = m.token;
        e.keys = std::move(m.keys);
        c.event(std::move(e));
    }
    void operator()(Tag<SessionKind::LockList>, LockTable table) {
        c.locks_ = std::move(table);
        SessionEvent e;
        e.kind = SessionEventKind::LocksChanged;
        c.event(std::move(e));
    }
    void operator()(Tag<SessionKind::Presence>, const SessionPresence& m) {
        // One that comes after its member left (presences travel
        // unreliably, overtaking the roster) is a ghost.
        if (m.memberId <= memberIdCap && (c.roster_.empty() || c.inRoster(m.memberId)))
            c.presences_[m.memberId] = m;
    }
    void operator()(Tag<SessionKind::Published>, const SessionPublished& m) { c.onPublished(m); }
    void operator()(Tag<SessionKind::ScriptDiag>, SessionScriptDiag m) {
        c.scriptDiagnostics_.source = m.source;
        c.scriptDiagnostics_.success = m.success;
        c.scriptDiagnostics_.diagnostics = m.diagnostics;
        c.scriptDiagnostics_.summary = m.summary;
        SessionEvent e;
        e.kind = SessionEventKind::ScriptDiagnostics;
        e.diagnosticSource = m.source;
        e.diagnosticSuccess = m.success;
        e.diagnostics = std::move(m.diagnostics);
        e.diagnosticText = std::move(m.summary);
        c.event(std::move(e));
    }
    void operator()(Tag<SessionKind::Live>, std::vector<SessionLiveUnit> units) {
        c.liveUnits_ = std::move(units);
        ++c.liveRevision_;
    }
    void operator()(Tag<SessionKind::Text>, const std::string& text) { c.notice(text); }
    void operator()(Tag<SessionKind::Snapshot>, const SessionSnapshot& m) { c.onSnapshot(m); }
    void operator()(Tag<SessionKind::Park>, SessionPark m) {
        SessionEvent e;
        e.kind = SessionEventKind::Parked;
        e.text = std::move(m.text);
        c.event(std::move(e));
    }
    void operator()(Tag<SessionKind::Problem>, SessionProblem m) {
        if (m.present)
            c.problems_[m.objectId] = {m.objectId, true, m.text};
        else
            c.problems_.erase(m.objectId);
        SessionEvent e;
        e.kind = SessionEventKind::Problem;
        e.problemId = m.objectId;
        e.problemActive = m.present;
        e.problemText = std::move(m.text);
        c.event(std::move(e));
    }
    void operator()(Tag<SessionKind::Editors>, std::vector<SessionEditorState> editors) {
        c.editors_ = std::move(editors);
    }
    void operator()(Tag<SessionKind::ModProject>, const SessionModProject& m) { c.onModProject(m); }
    void operator()(Tag<SessionKind::ModFile>, const SessionModFile& m) { c.onModFile(m); }
};

void SessionClient::dispatch(const SessionMessage& message) {
    dispatchSessionMessage<sessionClientReads>(message.kind, message.payload.data(), message.payload.size(),
                                               Reader{*this});
}

} // namespace qor::mapedit
