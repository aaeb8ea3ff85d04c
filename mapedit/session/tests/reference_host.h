#pragma once

// The host's side of a session for the client tests: a reference of what
// the session director does with members' messages, over queues of packets.

#include "client_fixture.h"
#include "mapedit/edits/apply_edit.h"
#include "mapedit/session/freshen_ids.h"
#include "mapedit/session/id_remap.h"
#include "mapedit/session/section_merge.h"

#include <deque>
#include <map>
#include <set>

namespace qor::mapedit::testing {

using Packets = std::deque<Bytes>;

inline Packets packets(SessionKind kind, const Bytes& payload, std::uint32_t& counter) {
    Packets out;
    for (Bytes& p : sessionPackets(static_cast<std::uint8_t>(kind), payload.data(), payload.size(), counter))
        out.push_back(std::move(p));
    return out;
}

// The host's side as the session director does it: freshen, rebase through
// the member's stored renumberings, merge the polygon and group lists,
// strip, check locks, apply, broadcast.
class ReferenceHost {
public:
    explicit ReferenceHost(const MapDocument& base) : base_(base), working_(base) { history.push_back(base); }

    std::map<std::uint32_t, Packets> out;
    std::vector<MapDocument> history; // the working document after each sequence
    std::size_t rejected = 0;
    std::size_t renumbered = 0;

    const MapDocument& working() const { return working_; }

    void hello(std::uint32_t member) {
        say(member, SessionKind::Hello, encodeSessionHello({0, 1, true, 0, member, "estate"}));
    }

    void receive(std::uint32_t member, const Bytes& packet) {
        const auto m = assembleSessionMessage(in_[member], packet.data(), packet.size());
        if (!m)
            return;
        const std::uint8_t* data = m->payload.data();
        const std::size_t size = m->payload.size();
        switch (static_cast<SessionKind>(m->kind)) {
            case SessionKind::Join: {
                hello(member);
                say(member, SessionKind::Base, encodeSessionBase({1, encodeSessionDocument(base_, fixtureThings())}));
                for (SessionCommitted c : log_) {
                    c.replayed = true;
                    say(member, SessionKind::Committed, encodeSessionCommitted(c));
                }
                say(member, SessionKind::LockList, encodeLockTable(locks_));
                say(member, SessionKind::Sequence, encodeSessionU32(sequence_));
                say(member, SessionKind::Role, encodeSessionRole({2, {}}));
                members_.insert(member);
                break;
            }
            case SessionKind::EditOp:
                onOp(member, decodeSessionOp(data, size));
                break;
            case SessionKind::LockRequest: {
                const SessionLock request = decodeSessionLock(data, size);
                locks_.holdOnly(member, request.keys, 0);
                ElementKeys granted;
                for (const ElementKey& k : request.keys)
                    if (locks_.holder(k) == member)
                        granted.insert(k);
                say(member, SessionKind::LockGrant, encodeSessionLock({request.token, granted}));
                for (std::uint32_t to : members_)
                    say(to, SessionKind::LockList, encodeLockTable(locks_));
                break;
            }
            default:
                break;
        }
    }

private:
    void say(std::uint32_t member, SessionKind kind, const Bytes& payload) {
        for (Bytes& p : packets(kind, payload, counter_))
            out[member].push_back(std::move(p));
    }

    void reject(std::uint32_t member, std::uint32_t token, std::uint8_t reason, const std::string& text) {
        ++rejected;
        say(member, SessionKind::Rejected, encodeSessionRejected({token, reason, text}));
    }

    void onOp(std::uint32_t member, const SessionOp& op) {
        Edit edit;
        IdRemap fresh;
        try {
            edit = decodeEdit(op.edit.data(), op.edit.size(), fixtureThings());
            freshenIds(working_, edit, &fresh);
        } catch (const std::exception& e) {
            return reject(member, op.token, 3, e.what());
        }
        std::vector<RemapRecord>& records = records_[member];
        std::erase_if(records, [&](const RemapRecord& r) { return r.sequence <= op.baseSequence; });
        IdRemap earlier;
        for (const RemapRecord& r : records)
            earlier.absorb(r.remap);
        remapIds(edit, earlier);
        try {
            mergeSectionOps(working_, edit, MergeMode::Commit, &fresh);
        } catch (const std::exception& e) {
            return reject(member, op.token, 3, e.what());
        }
        const Edit stripped = stripAnnotations(std::move(edit));
        if (const auto held = locks_.heldByOthers(member, touchedElements(working_, stripped)))
            return reject(member, op.token, 1, elementName(held->first) + " is being edited by another editor");
        try {
            apply(working_, stripped);
        } catch (const std::exception& e) {
            return reject(member, op.token, 3, e.what());
        }
        ++sequence_;
        const SessionCommitted commit{sequence_, member, op.token, false, encodeEdit(stripped, fixtureThings())};
        log_.push_back(commit);
        history.push_back(working_);
        for (std::uint32_t to : members_)
            say(to, SessionKind::Committed, encodeSessionCommitted(commit));
        if (!fresh.empty()) {
            ++renumbered;
            records.push_back({sequence_, fresh});
        }
    }

    MapDocument base_;
    MapDocument working_;
    std::uint32_t sequence_ = 0;
    std::uint32_t counter_ = 0;
    std::vector<SessionCommitted> log_;
    std::map<std::uint32_t, std::vector<RemapRecord>> records_;
    std::map<std::uint32_t, ChunkAssembly> in_;
    std::set<std::uint32_t> members_;
    LockTable locks_;
};

} // namespace qor::mapedit::testing
