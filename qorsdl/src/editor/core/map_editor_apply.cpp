// The one road of every change, selecting with its locks, and who holds what.

#include "qorsdl/src/editor/core/map_editor.h"

#include <exception>
#include <set>

namespace qorsdl {

bool MapEditor::apply(const qor::mapedit::Edit& edit) {
    if (edit.empty())
        return false;
    ui->settleGestures(*this);
    const auto touched = qor::mapedit::touchedElements(document, edit);
    if (const auto held = lockTable.heldByOthers(ownEditorId, touched)) {
        setStatus(edit.label + " refused: " + qor::mapedit::elementName(held->first) + " is being edited by " +
                  editorName(held->second));
        return false;
    }
    const std::uint64_t before = absolutePosition();
    if (session) {
        qor::mapedit::Edit inverse;
        std::string reason;
        const auto id = session->submit(edit, inverse, reason);
        if (!id) {
            setStatus(edit.label + " refused: " + reason);
            return false;
        }
        history.record(edit, std::move(inverse));
        pendingOps[*id] = before;
        sessionChangesSeen = session->changes();
    } else {
        try {
            history.apply(document, edit);
        } catch (const std::exception& e) {
            setStatus(edit.label + " failed: " + e.what());
            return false;
        }
    }
    ui->refreshViews(*this, edit);
    stepSelections.erase(stepSelections.upper_bound(before), stepSelections.end());
    stepSelections[before] = selection;
    lockTable.touch(ownEditorId, now());
    selection.prune(document);
    lastChangeTicks = now();
    setStatus(editNote.empty() ? edit.label : edit.label + " (" + editNote + ")");
    editNote.clear();
    return true;
}

void MapEditor::select(qor::mapedit::Selection chosen, bool quiet) {
    chosen.prune(document);
    // An object counts as its outermost carrier.
    std::size_t skipped = 0;
    chosen = qor::mapedit::dropLockedByOthers(document, chosen, lockTable, ownEditorId, &skipped);
    qor::mapedit::ElementKeys wanted = qor::mapedit::selectionKeys(document, chosen);
    wanted.insert(heldElements.begin(), heldElements.end());
    const qor::mapedit::ElementKeys refused = lockTable.holdOnly(ownEditorId, wanted, now());
    if (!refused.empty()) {
        const auto gone = [&](qor::mapedit::ElementKey key) { return refused.contains(key); };
        std::erase_if(chosen.objects, [&](std::uint32_t id) {
            return gone({0, static_cast<std::int32_t>(document.topOwner(id)), 0, {}});
        });
        std::erase_if(chosen.walls, [&](const qor::mapedit::Cell& c) { return gone({1, c.x, c.y, {}}); });
        std::erase_if(chosen.tiles, [&](const qor::mapedit::FloorCell& t) { return gone({2, t.x, t.y, {}}); });
        std::erase_if(chosen.waypoints, [&](std::uint32_t id) {
            return gone({3, static_cast<std::int32_t>(id), 0, {}});
        });
        std::erase_if(chosen.polygons, [&](std::uint32_t id) {
            return gone({4, static_cast<std::int32_t>(id), 0, {}});
        });
        for (const auto& key : refused)
            heldElements.erase(key);
        skipped += refused.size();
    }
    selection = std::move(chosen);
    sendLocks();
    if (skipped > 0 && !quiet)
        setStatus(std::to_string(skipped) + (skipped == 1 ? " item" : " items") + " skipped: being edited by others");
}

bool MapEditor::holdElement(const qor::mapedit::ElementKey& key, bool hold) {
    if (hold) {
        if (heldElements.contains(key))
            return true;
        if (const auto other = heldByOther(key)) {
            setStatus(qor::mapedit::elementName(key) + " is being edited by " + editorName(*other));
            return false;
        }
        if (!lockTable.take(ownEditorId, {key}, now()).empty())
            return false;
        heldElements.insert(key);
    } else {
        if (!heldElements.contains(key))
            return true;
        heldElements.erase(key);
        lockTable.release(ownEditorId, {key});
    }
    sendLocks();
    return true;
}

std::optional<std::uint32_t> MapEditor::heldByOther(const qor::mapedit::ElementKey& key) const {
    const auto holder = lockTable.holder(key);
    if (holder && *holder != ownEditorId)
        return holder;
    return std::nullopt;
}

std::string MapEditor::editorName(std::uint32_t id) const {
    if (session)
        return session->memberName(id);
    return id == 0 ? "the host" : "editor " + std::to_string(id);
}

void MapEditor::sendLocks() {
    if (!session)
        return;
    qor::mapedit::ElementKeys wanted = qor::mapedit::selectionKeys(document, selection);
    wanted.insert(heldElements.begin(), heldElements.end());
    session->setWantedLocks(wanted);
}

} // namespace qorsdl
