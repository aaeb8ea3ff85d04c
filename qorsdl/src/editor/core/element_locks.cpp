#include "qorsdl/src/editor/core/element_locks.h"

#include "qorsdl/src/editor/edits/overload.h"

#include <variant>

namespace qorsdl::editor {

std::string elementName(const ElementKey& key) {
    const std::string a = std::to_string(key.a);
    const std::string b = std::to_string(key.b);
    switch (key.kind) {
        case 0:
            return "object " + a;
        case 1:
            return "wall " + a + "," + b;
        case 2:
            return "tile " + a + "," + b;
        case 3:
            return "waypoint " + a;
        case 4:
            return "polygon #" + a;
        case 5:
            return "group #" + a;
        default:
            return key.name.empty() || key.name == "*" ? "the script" : "script function " + key.name;
    }
}

KeySet touchedElements(const qor::mapedit::MapDocument&, const qor::mapedit::Edit& edit) {
    KeySet keys;
    for (const auto& op : edit.ops) {
        std::visit(qor::mapedit::Overload{
                       [&](const qor::mapedit::WallsOp& o) {
                           for (const auto& c : o.changes)
                               keys.insert({1, c.cell.x, c.cell.y, {}});
                       },
                       [&](const qor::mapedit::TilesOp& o) {
                           for (const auto& c : o.changes)
                               keys.insert({2, static_cast<std::uint32_t>(c.x), static_cast<std::uint32_t>(c.y), {}});
                       },
                       [&](const qor::mapedit::AddObjectsOp& o) {
                           for (const auto& e : o.objects)
                               keys.insert({0, e.id, 0, {}});
                       },
                       [&](const qor::mapedit::RemoveObjectsOp& o) {
                           for (auto id : o.ids)
                               keys.insert({0, id, 0, {}});
                       },
                       [&](const qor::mapedit::ReplaceObjectsOp& o) {
                           for (const auto& e : o.objects)
                               keys.insert({0, e.id, 0, {}});
                       },
                       [&](const qor::mapedit::MoveObjectsOp& o) {
                           for (const auto& m : o.moves)
                               keys.insert({0, m.id, 0, {}});
                       },
                       [&](const qor::mapedit::WaypointsOp& o) {
                           for (const auto& c : o.changes)
                               keys.insert({3, c.id, 0, {}});
                       },
                       [&](const qor::mapedit::ScriptObjectOp&) {
                           keys.insert({6, 0, 0, "*"});
                       },
                       [&](const qor::mapedit::ScriptSourceOp&) {
                           keys.insert({6, 0, 0, "*"});
                       },
                       [](const auto&) {},
                   },
                   op);
    }
    return keys;
}

std::optional<std::uint32_t> LockTable::holder(const ElementKey& key) const {
    const auto it = locks.find(key);
    if (it == locks.end())
        return std::nullopt;
    return it->second.editor;
}

std::optional<std::pair<ElementKey, std::uint32_t>> LockTable::heldByOthers(std::uint32_t editor,
                                                                            const KeySet& keys) const {
    for (const auto& key : keys) {
        const auto it = locks.find(key);
        if (it != locks.end() && it->second.editor != editor)
            return std::pair{key, it->second.editor};
    }
    return std::nullopt;
}

KeySet LockTable::take(std::uint32_t editor, const KeySet& keys, std::uint64_t time) {
    KeySet refused;
    for (const auto& key : keys) {
        auto [it, added] = locks.try_emplace(key, Lock{editor, {}, time});
        if (!added && it->second.editor != editor)
            refused.insert(key);
        else
            it->second.time = time;
    }
    return refused;
}

KeySet LockTable::holdOnly(std::uint32_t editor, const KeySet& keys, std::uint64_t time) {
    for (auto it = locks.begin(); it != locks.end();)
        it = it->second.editor == editor && !keys.contains(it->first) ? locks.erase(it) : std::next(it);
    return take(editor, keys, time);
}

void LockTable::release(std::uint32_t editor, const KeySet& keys) {
    for (const auto& key : keys)
        if (const auto it = locks.find(key); it != locks.end() && it->second.editor == editor)
            locks.erase(it);
}

void LockTable::releaseAll(std::uint32_t editor) {
    for (auto it = locks.begin(); it != locks.end();)
        it = it->second.editor == editor ? locks.erase(it) : std::next(it);
}

void LockTable::touch(std::uint32_t editor, std::uint64_t time) {
    for (auto& [key, lock] : locks)
        if (lock.editor == editor)
            lock.time = time;
}

} // namespace qorsdl::editor
