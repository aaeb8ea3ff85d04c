// An editor's Op on the host: rights, fresh ids, the member's renumberings,
// the rebase, the lock check, then the commit that every member hears of.
#include "server/edit_session/director.h"

#include "qorsdl/src/editor/edits/apply_edit.h"
#include "qorsdl/src/editor/edits/edit_codec.h"
#include "qorsdl/src/editor/session/element_key.h"
#include "qorsdl/src/editor/session/freshen_ids.h"
#include "qorsdl/src/editor/session/section_merge.h"

#include <type_traits>
#include <variant>

namespace qor::server {

using mapedit::SessionKind;

namespace {

// Whether the edit makes anything that takes a number: only then can the
// working document already use one of its numbers.
bool createsNumbered(const mapedit::Edit& edit) {
    for (const mapedit::Op& op : edit.ops) {
        if (std::holds_alternative<mapedit::AddObjectsOp>(op))
            return true;
        if (const auto* w = std::get_if<mapedit::WaypointsOp>(&op))
            for (const auto& change : w->changes)
                if (change.created)
                    return true;
    }
    return false;
}

} // namespace

void EditSessionDirector::reject(SessionHost& host, std::uint8_t id, std::uint32_t opId, std::uint8_t reason,
                                 const std::string& text) {
    sendTo(host, id, SessionKind::Rejected, mapedit::encodeSessionRejected({opId, reason, text}));
}

void EditSessionDirector::applyOp(SessionHost& host, std::uint8_t id, const mapedit::SessionOp& op) {
    Member& m = members_.at(id);
    if (m.role < Editor)
        return reject(host, id, op.token, 2, "You can't edit in this session");
    if (playTest_)
        return reject(host, id, op.token, 4, "A play-test is running");
    mapedit::Edit edit;
    try {
        edit = mapedit::decodeEdit(op.edit.data(), op.edit.size(), things_);
    } catch (const std::exception& e) {
        return reject(host, id, op.token, 3, e.what());
    }
    // Whatever fails from here to the commit is the sender's op failing: it
    // hears so, and nothing of the session has changed.
    mapedit::IdRemap fresh;
    try {
        if (createsNumbered(edit))
            mapedit::freshenIds(working_, edit, &fresh);
        std::erase_if(m.renumberings, [&](const RenumberingEntry& r) { return r.sequence <= op.baseSequence; });
        if (!m.renumberings.empty()) {
            mapedit::IdRemap earlier;
            for (const RenumberingEntry& r : m.renumberings)
                earlier.absorb(r.remap);
            mapedit::remapIds(edit, earlier);
        }
        mapedit::mergeSectionOps(working_, edit, mapedit::MergeMode::Commit, &fresh);
        edit = mapedit::stripAnnotations(std::move(edit));
        if (const auto held = locks_.heldByOthers(id, mapedit::touchedElements(working_, edit))) {
            auto holder = members_.find(static_cast<std::uint8_t>(held->second));
            const std::string name =
                held->second <= 255 && holder != members_.end() ? holder->second.name : "another editor";
            return reject(host, id, op.token, 1, mapedit::elementName(held->first) + " is being edited by " + name);
        }
        commit(host, edit, id, op.token);
    } catch (const std::exception& e) {
        return reject(host, id, op.token, 3, e.what());
    }
    if (!fresh.empty())
        if (Member* again = member(id))
            again->renumberings.push_back({newestSequence(), fresh});
}

std::uint32_t EditSessionDirector::outermostHolder(const mapedit::MapDocument& doc, std::uint32_t id) {
    for (int looked = 0; looked < 64; ++looked) {
        auto it = doc.objects.find(id);
        if (it == doc.objects.end())
            return 0;
        if (it->second.carrier == 0)
            return id;
        id = it->second.carrier;
    }
    return 0;
}

void EditSessionDirector::commit(SessionHost& host, const mapedit::Edit& edit, std::uint32_t memberId,
                                 std::uint32_t opId) {
    std::set<std::uint32_t> touched, movedOnly, changedOtherwise;
    bool objectOps = false;
    bool setsScript = false;
    for (const mapedit::Op& op : edit.ops) {
        std::visit(
            [&](const auto& o) {
                using T = std::decay_t<decltype(o)>;
                if constexpr (std::is_same_v<T, mapedit::RemoveObjectsOp>) {
                    objectOps = true;
                    for (std::uint32_t id : o.ids)
                        if (const std::uint32_t top = outermostHolder(working_, id)) {
                            touched.insert(top);
                            changedOtherwise.insert(top);
                        }
                } else if constexpr (std::is_same_v<T, mapedit::ReplaceObjectsOp>) {
                    objectOps = true;
                    for (const auto& entry : o.objects)
                        if (const std::uint32_t top = outermostHolder(working_, entry.id)) {
                            touched.insert(top);
                            changedOtherwise.insert(top);
                        }
                } else if constexpr (std::is_same_v<T, mapedit::MoveObjectsOp>) {
                    objectOps = true;
                    for (const auto& move : o.moves)
                        if (const std::uint32_t top = outermostHolder(working_, move.id)) {
                            touched.insert(top);
                            (top == move.id ? movedOnly : changedOtherwise).insert(top);
                        }
                } else if constexpr (std::is_same_v<T, mapedit::AddObjectsOp>) {
                    objectOps = true;
                } else if constexpr (std::is_same_v<T, mapedit::ScriptSourceOp>) {
                    setsScript = true;
                }
            },
            op);
    }

    // Encoded first: an edit that can't be written changes nothing.
    std::vector<std::uint8_t> bytes = mapedit::encodeEdit(edit, things_);
    mapedit::apply(working_, edit);

    for (const mapedit::Op& op : edit.ops)
        if (const auto* add = std::get_if<mapedit::AddObjectsOp>(&op))
            for (const auto& entry : add->objects)
                if (const std::uint32_t top = outermostHolder(working_, entry.id)) {
                    touched.insert(top);
                    changedOtherwise.insert(top);
                }
    for (std::uint32_t id : changedOtherwise)
        movedOnly.erase(id);

    const std::uint32_t sequence = newestSequence() + 1;
    broadcast(host, SessionKind::Committed, mapedit::encodeSessionCommitted({sequence, memberId, opId, false, bytes}));
    logBytes_ += bytes.size();
    log_.push_back({memberId, opId, std::move(bytes)});
    if (memberId != 0)
        locks_.touch(memberId, sessionClock());

    const bool live = touched.empty() || updateLiveObjects(host, touched, movedOnly);
    pruneFullPublishWaits();
    if (objectOps && live) {
        if (!dirty_)
            firstChange_ = now_;
        dirty_ = true;
        lastChange_ = now_;
    }
    if (setsScript)
        checkScript(host);
}

} // namespace qor::server
