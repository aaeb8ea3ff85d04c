// Submitting edits, following the host's commits and staying in step.
#include "mapedit/edits/apply_edit.h"
#include "mapedit/edits/edit_codec.h"
#include "mapedit/session/annotate_edit.h"
#include "mapedit/session/id_remap.h"
#include "mapedit/session/session_client.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <utility>

namespace qor::mapedit {

namespace {

bool refuse(std::string* error, std::string text) {
    if (error)
        *error = std::move(text);
    return false;
}

} // namespace

std::optional<std::uint32_t> SessionClient::submit(const Edit& edit, Edit* inverseOut, std::string* error) {
    if (edit.empty())
        return refuse(error, "nothing to do"), std::nullopt;
    if (!inStep_)
        return refuse(error, "not in step with the session yet"), std::nullopt;
    if (role_ < 2)
        return refuse(error, "you can't edit in this session (ask the host: Request edit)"), std::nullopt;
    if (hello_ && (hello_->flags & 4) != 0)
        return refuse(error, "a play-test is running"), std::nullopt;
    if (const auto held = locks_.heldByOthers(myId(), touchedElements(*shown_, edit)))
        return refuse(error, elementName(held->first) + " is being edited by " + memberName(held->second)),
               std::nullopt;
    PendingOp op;
    try {
        op.inverse = apply(*shown_, edit);
    } catch (const std::exception& e) {
        return refuse(error, e.what()), std::nullopt;
    }
    // From here on the edit is on the shown document: anything that keeps
    // it from going out takes it back, so that nothing stays applied that
    // the host never hears of.
    std::vector<std::uint8_t> payload;
    try {
        op.made = stripAnnotations(edit);
        op.expected = encodeEdit(op.made, things_);
        op.sent = op.made;
        annotateFromInverse(op.sent, op.inverse);
        SessionOp message{nextToken_, encodeEdit(op.sent, things_), sequence_};
        if (message.edit.size() > sessionMessageByteCap)
            throw std::length_error("the change is too large to send");
        payload = encodeSessionOp(message);
        if (payload.size() > sessionMessageByteCap)
            throw std::length_error("the change is too large to send");
    } catch (const std::exception& e) {
        const std::string text = e.what();
        try {
            apply(*shown_, op.inverse);
        } catch (const std::exception& back) {
            // The inverse of an edit just applied applies; should it not,
            // the documents are in doubt and the host's copy is fetched.
            catchUp(std::string("Out of step with the host (") + back.what() + ")");
        }
        return refuse(error, text), std::nullopt;
    }
    op.token = nextToken_++;
    if (inverseOut)
        *inverseOut = op.inverse;
    sendReliable(SessionKind::EditOp, payload);
    const std::uint32_t token = op.token;
    pending_.push_back(std::move(op));
    ++docRevision_;
    return token;
}

void SessionClient::takeBackPending() {
    for (auto it = pending_.rbegin(); it != pending_.rend(); ++it)
        apply(*shown_, it->inverse);
}

bool SessionClient::takeBackOrCatchUp() {
    try {
        takeBackPending();
        return true;
    } catch (const std::exception& e) {
        catchUp(std::string("Out of step with the host (") + e.what() + ")");
        return false;
    }
}

void SessionClient::reapplyPending() {
    for (auto it = pending_.begin(); it != pending_.end();) {
        try {
            it->inverse = apply(*shown_, it->made);
            ++it;
        } catch (const std::exception& e) {
            SessionEvent dropped;
            dropped.kind = SessionEventKind::Dropped;
            dropped.a = it->token;
            dropped.text = e.what();
            event(std::move(dropped));
            it = pending_.erase(it);
        }
    }
}

void SessionClient::catchUp(const std::string& reason) {
    notice(reason + ": catching up again");
    pending_.clear();
    early_.clear();
    inStep_ = false;
    baseReceived_ = false;
    sendReliable(SessionKind::Join, encodeSessionJoin({1}));
}

void SessionClient::onEarlyCommitted(const SessionCommitted& m) {
    const auto open =
        std::find_if(pending_.begin(), pending_.end(), [](const PendingOp& op) { return op.committedAt == 0; });
    if (m.author != 0 && m.author == myId() && open != pending_.end() && open->token == m.token &&
        open->expected == m.edit) {
        // It stays applied where it is: the earlier commits, once in, go
        // under it as under any pending op, and the host applied it as made.
        open->committedAt = m.sequence;
        SessionEvent e;
        e.kind = SessionEventKind::OwnCommitted;
        e.a = m.token;
        e.b = m.author;
        e.edit = open->made;
        e.inverse = open->inverse;
        event(std::move(e));
        return;
    }
    if (early_.size() >= earlyCommitLimit) {
        catchUp("Too many of the host's commits came out of order");
        return;
    }
    early_.emplace(m.sequence, m);
}

void SessionClient::settleEarly() {
    for (;;) {
        if (!pending_.empty() && pending_.front().committedAt != 0 && pending_.front().committedAt <= sequence_ + 1) {
            sequence_ = std::max(sequence_, pending_.front().committedAt);
            pending_.pop_front();
            continue;
        }
        auto next = early_.find(sequence_ + 1);
        if (next == early_.end())
            return;
        const SessionCommitted m = std::move(next->second);
        early_.erase(next);
        onCommitted(m);
        if (!baseReceived_)
            return;
    }
}

void SessionClient::onCommitted(const SessionCommitted& m) {
    if (!baseReceived_)
        return;
    if (sequenceKnown_ && m.sequence > sequence_ + 1)
        return onEarlyCommitted(m);
    sequenceKnown_ = true;
    const std::uint32_t mine = myId();
    const bool oldestHasToken =
        m.author != 0 && m.author == mine && !pending_.empty() && pending_.front().token == m.token;
    if (oldestHasToken && pending_.front().expected == m.edit) {
        PendingOp op = std::move(pending_.front());
        pending_.pop_front();
        sequence_ = m.sequence;
        SessionEvent e;
        e.kind = SessionEventKind::OwnCommitted;
        e.a = m.token;
        e.b = m.author;
        e.edit = std::move(op.made);
        e.inverse = std::move(op.inverse);
        event(std::move(e));
        settleEarly();
        return;
    }
    // A commit that can't be read can't be skipped either: every later one
    // builds on it.
    Edit committed;
    try {
        committed = decodeEdit(m.edit.data(), m.edit.size(), things_);
    } catch (const std::exception& e) {
        catchUp(std::string("Out of step with the host (") + e.what() + ")");
        return;
    }
    if (!takeBackOrCatchUp())
        return;
    if (!oldestHasToken)
        for (const ElementKey& key : touchedElements(*shown_, committed))
            lastEditors_[key] = m.author;
    Edit inverse;
    try {
        inverse = apply(*shown_, committed);
    } catch (const std::exception& e) {
        catchUp(std::string("Out of step with the host (") + e.what() + ")");
        return;
    }
    sequence_ = m.sequence;
    SessionEvent e;
    e.a = m.token;
    e.b = m.author;
    if (oldestHasToken) {
        const IdRemap remap = remapFromCommit(pending_.front().sent, committed);
        pending_.pop_front();
        if (!remap.empty())
            for (PendingOp& later : pending_) {
                remapIds(later.made, remap);
                remapIds(later.sent, remap);
                // Bytes that can't be made match no commit: the op then
                // takes the road of one the host changed, which is sound.
                try {
                    later.expected = encodeEdit(stripAnnotations(later.made), things_);
                } catch (const std::exception&) {
                    later.expected.clear();
                }
            }
        e.kind = SessionEventKind::OwnCommitted;
        e.inverse = std::move(inverse);
    } else {
        e.kind = SessionEventKind::OtherCommitted;
    }
    e.edit = std::move(committed);
    reapplyPending();
    ++docRevision_;
    event(std::move(e));
    settleEarly();
}

void SessionClient::onRejected(const SessionRejected& m) {
    const auto refused = [&](const PendingOp& op) { return op.token == m.token; };
    if (std::any_of(pending_.begin(), pending_.end(), refused) && takeBackOrCatchUp()) {
        pending_.erase(std::find_if(pending_.begin(), pending_.end(), refused));
        reapplyPending();
        ++docRevision_;
    }
    SessionEvent e;
    e.kind = SessionEventKind::Rejected;
    e.a = m.token;
    e.text = m.text;
    event(std::move(e));
}

void SessionClient::onRole(const SessionRole& m) {
    const std::uint8_t old = role_;
    role_ = m.role;
    if (m.role != old && m.role < 2) {
        if (takeBackOrCatchUp()) {
            // What the host committed already stays.
            std::erase_if(pending_, [](const PendingOp& op) { return op.committedAt == 0; });
            reapplyPending();
            ++docRevision_;
        }
    }
    if (m.role != old || !m.notice.empty()) {
        SessionEvent e;
        e.kind = SessionEventKind::RoleChanged;
        e.text = m.notice;
        event(std::move(e));
    }
}

} // namespace qor::mapedit
