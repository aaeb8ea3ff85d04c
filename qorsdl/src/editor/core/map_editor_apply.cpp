// The one road of every change, selecting with its locks, and who holds what.

#include "qorsdl/src/editor/core/map_editor.h"

#include <exception>

namespace qorsdl {

bool MapEditor::apply(const qor::mapedit::Edit& edit) {
    if (edit.empty())
        return false;
    ui->settleGestures(*this);
    const auto touched = editor::touchedElements(document, edit);
    if (const auto held = lockTable.heldByOthers(ownEditorId, touched)) {
        setStatus(edit.label + " refused: " + editor::elementName(held->first) + " is being edited by " +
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
    setStatus(edit.label);
    return true;
}

void MapEditor::select(editor::Selection chosen, bool quiet) {
    chosen.prune(document);
    std::size_t skipped = 0;
    // An object counts as its outermost carrier.
    for (auto it = chosen.objects.begin(); it != chosen.objects.end();) {
        std::uint32_t top = *it;
        for (int depth = 0; depth < 64; ++depth) {
            const auto found = document.objects.find(top);
            if (found == document.objects.end() || found->second.carrier == 0)
                break;
            top = found->second.carrier;
        }
        if (top != *it && heldByOther({0, top, 0, {}})) {
            it = chosen.objects.erase(it);
            ++skipped;
        } else {
            ++it;
        }
    }
    editor::KeySet wanted = editor::selectionKeys(chosen);
    wanted.insert(heldElements.begin(), heldElements.end());
    const editor::KeySet refused = lockTable.holdOnly(ownEditorId, wanted, now());
    for (const auto& key : refused) {
        bool removed = false;
        switch (key.kind) {
            case 0:
                removed = chosen.objects.erase(key.a) > 0;
                break;
            case 1:
                removed = chosen.walls.erase({static_cast<std::uint8_t>(key.a), static_cast<std::uint8_t>(key.b)}) > 0;
                break;
            case 2:
                removed = chosen.tiles.erase({static_cast<int>(key.a), static_cast<int>(key.b)}) > 0;
                break;
            case 3:
                removed = chosen.waypoints.erase(key.a) > 0;
                break;
            case 4:
                removed = chosen.polygons.erase(key.a) > 0;
                break;
            default:
                break;
        }
        removed = heldElements.erase(key) > 0 || removed;
        skipped += removed ? 1 : 0;
    }
    selection = std::move(chosen);
    sendLocks();
    if (skipped > 0 && !quiet)
        setStatus(std::to_string(skipped) + (skipped == 1 ? " item" : " items") + " skipped: being edited by others");
}

bool MapEditor::holdElement(const editor::ElementKey& key, bool hold) {
    if (hold) {
        if (heldElements.contains(key))
            return true;
        if (const auto other = heldByOther(key)) {
            setStatus(editor::elementName(key) + " is being edited by " + editorName(*other));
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

std::optional<std::uint32_t> MapEditor::heldByOther(const editor::ElementKey& key) const {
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
    editor::KeySet wanted = editor::selectionKeys(selection);
    wanted.insert(heldElements.begin(), heldElements.end());
    session->setWantedLocks(wanted);
}

} // namespace qorsdl
