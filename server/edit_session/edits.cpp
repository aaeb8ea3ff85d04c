// An editor's Op on the host: rights, fresh ids, the member's renumberings,
// the rebase, the lock check, then the commit that every member hears of.
#include "server/edit_session/director.h"

#include "mapedit/edits/apply_edit.h"
#include "mapedit/edits/edit_codec.h"
#include "mapedit/session/element_key.h"
#include "mapedit/session/freshen_ids.h"
#include "mapedit/session/section_merge.h"
#include "mapedit/session/session_document.h"

#include <algorithm>
#include <stdexcept>
#include <string>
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

// What an edit costs the host: the entries of its object ops, which its
// live update, lock check and commit grow with, and its waypoint changes,
// each looked for in the map's list; and what it adds to the map and takes.
struct EditCounts {
    std::size_t objects = 0;
    std::size_t waypoints = 0;
    std::size_t adds = 0;
    std::size_t removes = 0;
};

EditCounts countsOf(const mapedit::Edit& edit) {
    EditCounts n;
    for (const mapedit::Op& op : edit.ops) {
        if (const auto* a = std::get_if<mapedit::AddObjectsOp>(&op)) {
            n.objects += a->objects.size();
            n.adds += a->objects.size();
        } else if (const auto* r = std::get_if<mapedit::RemoveObjectsOp>(&op)) {
            n.objects += r->ids.size();
            n.removes += r->ids.size();
        } else if (const auto* p = std::get_if<mapedit::ReplaceObjectsOp>(&op)) {
            n.objects += p->objects.size();
        } else if (const auto* m = std::get_if<mapedit::MoveObjectsOp>(&op)) {
            n.objects += m->moves.size();
        } else if (const auto* w = std::get_if<mapedit::WaypointsOp>(&op)) {
            n.waypoints += w->changes.size();
        }
    }
    return n;
}

std::string tooMany(std::size_t n, const char* what) {
    return "an edit of " + std::to_string(n) + " " + what + " is more than the session takes at once (" +
           std::to_string(EditSessionDirector::opObjectLimit) + " at most): make it in parts";
}

// The first refusal of the map's script bounds, else empty.
std::string scriptRefusal(const mapedit::Edit& edit) {
    for (const mapedit::Op& op : edit.ops) {
        if (const auto* s = std::get_if<mapedit::ScriptSourceOp>(&op);
            s && s->source && s->source->size() > EditSessionDirector::scriptSourceLimit)
            return "the map's script is " + std::to_string(s->source->size()) + " bytes: a map's script may have " +
                   std::to_string(EditSessionDirector::scriptSourceLimit) + " at most";
        if (const auto* o = std::get_if<mapedit::ScriptObjectOp>(&op);
            o && o->script.bytes.size() > EditSessionDirector::compiledScriptLimit)
            return "the map's compiled script is " + std::to_string(o->script.bytes.size()) +
                   " bytes: a map's compiled script may have " +
                   std::to_string(EditSessionDirector::compiledScriptLimit) + " at most";
    }
    return {};
}

std::string tooManyBytes(std::size_t bytes) {
    return "an edit of " + std::to_string(bytes) + " bytes is more than the session takes at once (" +
           std::to_string(EditSessionDirector::opByteLimit) + " at most): make it in parts";
}

std::string mapFullRefusal(std::size_t objects) {
    return "the map would hold " + std::to_string(objects) + " objects: the game holds " +
           std::to_string(EditSessionDirector::mapObjectLimit) + " of a map's own at most";
}

constexpr const char* stillBusy = "the session is still busy with your last edits: try again in a moment";

// At most the bytes the edit adds to the map: none for removing and moving
// objects, the difference for the script's source and compiled form, which
// replace what the map has, and twice the edit's own bytes for the rest.
std::uint64_t mapGrowthBound(const mapedit::MapDocument& doc, const mapedit::Edit& edit, std::size_t encoded) {
    std::uint64_t replaced = 0, grown = 0;
    bool other = false;
    std::uint64_t source = doc.scriptSource ? doc.scriptSource->size() : 0;
    std::uint64_t compiled = doc.scriptObject.bytes.size();
    for (const mapedit::Op& op : edit.ops) {
        if (const auto* s = std::get_if<mapedit::ScriptSourceOp>(&op)) {
            const std::uint64_t size = s->source ? s->source->size() : 0;
            replaced += size;
            grown += size > source ? size - source : 0;
            source = size;
        } else if (const auto* o = std::get_if<mapedit::ScriptObjectOp>(&op)) {
            const std::uint64_t size = o->script.bytes.size();
            replaced += size;
            grown += size > compiled ? size - compiled : 0;
            compiled = size;
        } else if (!std::holds_alternative<mapedit::RemoveObjectsOp>(op) &&
                   !std::holds_alternative<mapedit::MoveObjectsOp>(op)) {
            other = true;
        }
    }
    if (other)
        grown += 2 * (encoded > replaced ? encoded - replaced : 0);
    return grown;
}

// How often the working copy is measured at most: a measure writes the
// whole map.
constexpr std::uint32_t mapMeasureSpacingMs = 10000;

// A member's share of a frame starts afresh in each frame.
void inFrame(EditSessionDirector::Member& m, std::uint32_t now) {
    if (m.opFrameAt != now) {
        m.opFrameAt = now;
        m.opObjects = 0;
        m.opBytes = 0;
    }
}

} // namespace

std::string EditSessionDirector::opBoundsRefusal(Member& m, const mapedit::Edit& edit) {
    if (std::string refusal = scriptRefusal(edit); !refusal.empty())
        return refusal;
    // Many ops in one frame cost the host what one large op would; what was
    // read counts, refused or not.
    const EditCounts n = countsOf(edit);
    const std::size_t cost = n.objects + n.waypoints;
    inFrame(m, now_);
    const std::size_t before = m.opObjects;
    m.opObjects += std::min(cost, opObjectLimit);
    frameObjects_ += std::min(cost, opObjectLimit);
    if (n.objects > opObjectLimit)
        return tooMany(n.objects, "objects");
    if (n.waypoints > opObjectLimit)
        return tooMany(n.waypoints, "waypoints");
    if (before + cost > opObjectLimit)
        return stillBusy;
    // An edit that adds more than it removes, past the map's bound, is
    // refused before it is applied (the commit checks the count it makes).
    if (n.adds > n.removes && working_.objects.size() + n.adds - n.removes > mapObjectLimit)
        return mapFullRefusal(working_.objects.size() + n.adds - n.removes);
    return {};
}

void EditSessionDirector::checkMapBytes(std::uint64_t bytes) {
    if (mapBytes_ == 0)
        mapBytes_ = baseSnapshot_.size();
    const std::uint64_t limit = config_.publishByteLimit;
    if (mapBytes_ + bytes > limit &&
        (!mapBytesMeasured_ || std::uint32_t(now_ - mapBytesMeasuredAt_) >= mapMeasureSpacingMs)) {
        // The count only grows; the map itself may have taken less.
        mapBytesMeasured_ = true;
        mapBytesMeasuredAt_ = now_;
        mapBytes_ = mapedit::encodeSessionDocument(working_, things_).size();
    }
    if (mapBytes_ + bytes > limit)
        throw std::runtime_error("the map would take more than " + std::to_string(limit) +
                                 " bytes, more than the session can send a member who joins");
}

void EditSessionDirector::applyOpPayload(SessionHost& host, std::uint8_t id, const std::uint8_t* payload,
                                         std::size_t size) {
    // A packed edit may unpack to many times its bytes: its size is read
    // first, and what one member's ops unpack to in a frame is bounded.
    const mapedit::SessionOpHead head = mapedit::peekSessionOp(payload, size);
    Member& m = members_.at(id);
    if (m.role < Editor || playTest_)
        return applyOp(host, id, {head.token, {}, 0}); // refused without its edit
    if (head.editSize > opByteLimit)
        return reject(host, id, head.token, 3, tooManyBytes(head.editSize));
    inFrame(m, now_);
    if (m.opBytes + head.editSize > opByteLimit || m.opObjects >= opObjectLimit)
        return reject(host, id, head.token, 3, stillBusy);
    if (!editBytesLeft(m, head.editSize))
        return reject(host, id, head.token, 3, editBytesRefused);
    m.opBytes += head.editSize;
    frameBytes_ += head.editSize;
    applyOp(host, id, mapedit::decodeSessionOp(payload, size));
}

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
    // Read only what the host can apply: the bytes first, the rest once read.
    if (op.edit.size() > opByteLimit)
        return reject(host, id, op.token, 3, tooManyBytes(op.edit.size()));
    mapedit::Edit edit;
    try {
        edit = mapedit::decodeEdit(op.edit.data(), op.edit.size(), things_);
    } catch (const std::exception& e) {
        return reject(host, id, op.token, 3, e.what());
    }
    if (const std::string refusal = opBoundsRefusal(m, edit); !refusal.empty())
        return reject(host, id, op.token, 3, refusal);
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

    // Checked and encoded first: an edit past the bounds or that can't be
    // written changes nothing.
    if (const std::string refusal = scriptRefusal(edit); !refusal.empty())
        throw std::runtime_error(refusal);
    std::vector<std::uint8_t> bytes = mapedit::encodeEdit(edit, things_);
    const std::uint64_t growth = mapGrowthBound(working_, edit, bytes.size());
    if (growth != 0)
        checkMapBytes(growth);
    // What stands for the log so far, made before the edit changes the
    // working copy, once the log has grown to where it is cut.
    std::optional<std::vector<std::uint8_t>> checkpoint;
    if (logDueForTrim())
        checkpoint = logCheckpoint();
    const std::size_t objectsBefore = working_.objects.size();
    const std::size_t waypointsBefore = working_.wayPoints.waypoints.size();
    const std::uint32_t counters[3] = {working_.nextObjectId, working_.nextPolygonId, working_.nextGroupId};
    mapedit::Edit inverse = mapedit::apply(working_, edit);
    const std::size_t objectsAfter = working_.objects.size();
    const std::size_t waypointsAfter = working_.wayPoints.waypoints.size();
    const bool tooManyObjects = objectsAfter > mapObjectLimit && objectsAfter > objectsBefore;
    if (tooManyObjects || (waypointsAfter > mapWaypointLimit && waypointsAfter > waypointsBefore)) {
        mapedit::apply(working_, inverse);
        working_.nextObjectId = counters[0];
        working_.nextPolygonId = counters[1];
        working_.nextGroupId = counters[2];
        throw std::runtime_error(tooManyObjects ? mapFullRefusal(objectsAfter)
                                                : "the map would hold " + std::to_string(waypointsAfter) +
                                                      " waypoints: the session takes " +
                                                      std::to_string(mapWaypointLimit) + " at most");
    }
    inverse = {};
    mapBytes_ += growth;
    if (checkpoint) {
        // The commits up to here travel to joiners as this one snapshot.
        logOffset_ += static_cast<std::uint32_t>(log_.size());
        log_.clear();
        logBytes_ = 0;
        trimRetryAt_ = 0;
        logCheckpoint_ = std::move(*checkpoint);
    }

    for (const mapedit::Op& op : edit.ops)
        if (const auto* add = std::get_if<mapedit::AddObjectsOp>(&op))
            for (const auto& entry : add->objects)
                if (const std::uint32_t top = outermostHolder(working_, entry.id)) {
                    touched.insert(top);
                    changedOtherwise.insert(top);
                }
    for (std::uint32_t id : changedOtherwise)
        movedOnly.erase(id);

    // What every member is sent is charged to its author's share.
    if (memberId <= 255)
        if (Member* author = member(static_cast<std::uint8_t>(memberId)))
            chargeEditBytes(*author, bytes.size());
    const std::uint32_t sequence = newestSequence() + 1;
    {
        // Every joined member hears of it, its author as the answer to its op.
        const std::vector<std::uint8_t> payload =
            mapedit::encodeSessionCommitted({sequence, memberId, opId, false, bytes});
        const auto messages = mapedit::sessionPackets(static_cast<std::uint8_t>(SessionKind::Committed), payload.data(),
                                                      payload.size(), chunkCounter_);
        std::vector<std::uint8_t> ids;
        for (const auto& [id, m] : members_)
            if (m.joined)
                ids.push_back(id);
        for (std::uint8_t id : ids)
            queueTo(host, id, messages, id == memberId ? Place::Answer : Place::OthersCommit);
    }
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
    if (setsScript) {
        scriptCheckDue_ = true;
        checkScriptWhenDue();
    }
}

} // namespace qor::server
