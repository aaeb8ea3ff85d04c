#include "qorsdl/src/editor/core/element_locks.h"

#include "qorsdl/src/editor/edits/overload.h"

#include <variant>

namespace qorsdl::editor {
namespace {

ElementKey objectKey(const qor::mapedit::MapDocument& doc, std::uint32_t id) {
    return {0, static_cast<std::int32_t>(topOwner(doc, id)), 0, {}};
}

} // namespace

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
        case 6:
            return key.name.empty() || key.name == "*" ? "the script" : "script function " + key.name;
        default:
            return "element";
    }
}

std::uint32_t topOwner(const qor::mapedit::MapDocument& doc, std::uint32_t id) {
    // Bounded, so that a carrier loop in a damaged document ends.
    for (std::size_t depth = 0; depth <= doc.objects.size(); ++depth) {
        const auto it = doc.objects.find(id);
        if (it == doc.objects.end() || it->second.carrier == 0)
            break;
        id = it->second.carrier;
    }
    return id;
}

ElementKeys touchedElements(const qor::mapedit::MapDocument& doc, const qor::mapedit::Edit& edit) {
    ElementKeys keys;
    for (const auto& op : edit.ops) {
        std::visit(qor::mapedit::Overload{
                       [&](const qor::mapedit::WallsOp& o) {
                           for (const auto& c : o.changes)
                               keys.insert({1, c.cell.x, c.cell.y, {}});
                       },
                       [&](const qor::mapedit::TilesOp& o) {
                           for (const auto& c : o.changes)
                               keys.insert({2, c.x, c.y, {}});
                       },
                       [&](const qor::mapedit::AddObjectsOp& o) {
                           // A new object is nobody's yet; one put into a
                           // carrier changes that carrier.
                           for (const auto& e : o.objects)
                               if (e.object.carrier != 0)
                                   keys.insert(objectKey(doc, e.object.carrier));
                       },
                       [&](const qor::mapedit::RemoveObjectsOp& o) {
                           for (auto id : o.ids)
                               keys.insert(objectKey(doc, id));
                       },
                       [&](const qor::mapedit::ReplaceObjectsOp& o) {
                           for (const auto& e : o.objects)
                               keys.insert(objectKey(doc, e.id));
                       },
                       [&](const qor::mapedit::MoveObjectsOp& o) {
                           for (const auto& m : o.moves)
                               keys.insert(objectKey(doc, m.id));
                       },
                       [&](const qor::mapedit::WaypointsOp& o) {
                           for (const auto& c : o.changes)
                               if (!c.created)
                                   keys.insert({3, static_cast<std::int32_t>(c.id), 0, {}});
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

ElementKeys selectionKeys(const qor::mapedit::MapDocument& doc, const qor::mapedit::Selection& s) {
    ElementKeys keys;
    for (auto id : s.objects)
        keys.insert(objectKey(doc, id));
    for (const auto& c : s.walls)
        keys.insert({1, c.x, c.y, {}});
    for (const auto& t : s.tiles)
        keys.insert({2, t.x, t.y, {}});
    for (auto id : s.waypoints)
        keys.insert({3, static_cast<std::int32_t>(id), 0, {}});
    for (auto id : s.polygons)
        keys.insert({4, static_cast<std::int32_t>(id), 0, {}});
    return keys;
}

qor::mapedit::Selection dropLockedByOthers(const qor::mapedit::MapDocument& doc, const qor::mapedit::Selection& sel,
                                           const LockTable& table, std::uint32_t id, std::size_t* dropped) {
    qor::mapedit::Selection kept = sel;
    std::size_t count = 0;
    auto othersHold = [&](const ElementKey& key) {
        const auto holder = table.holder(key);
        return holder && *holder != id;
    };
    count += std::erase_if(kept.objects, [&](std::uint32_t o) { return othersHold(objectKey(doc, o)); });
    count += std::erase_if(kept.walls, [&](const qor::mapedit::Cell& c) { return othersHold({1, c.x, c.y, {}}); });
    count += std::erase_if(kept.tiles, [&](const qor::mapedit::FloorCell& t) { return othersHold({2, t.x, t.y, {}}); });
    count += std::erase_if(kept.waypoints, [&](std::uint32_t w) {
        return othersHold({3, static_cast<std::int32_t>(w), 0, {}});
    });
    count += std::erase_if(kept.polygons, [&](std::uint32_t p) {
        return othersHold({4, static_cast<std::int32_t>(p), 0, {}});
    });
    if (dropped)
        *dropped = count;
    return kept;
}

std::optional<std::uint32_t> LockTable::holder(const ElementKey& key) const {
    const auto it = locks.find(key);
    if (it == locks.end())
        return std::nullopt;
    return it->second.holder;
}

std::optional<std::pair<ElementKey, std::uint32_t>> LockTable::heldByOthers(std::uint32_t id,
                                                                            const ElementKeys& keys) const {
    for (const auto& key : keys) {
        const auto it = locks.find(key);
        if (it != locks.end() && it->second.holder != id)
            return std::pair{key, it->second.holder};
    }
    return std::nullopt;
}

ElementKeys LockTable::take(std::uint32_t id, const ElementKeys& keys, std::uint64_t time) {
    ElementKeys refused;
    for (const auto& key : keys) {
        auto [it, added] = locks.try_emplace(key, Lock{id, time});
        if (!added && it->second.holder != id)
            refused.insert(key);
        else
            it->second.time = time;
    }
    return refused;
}

ElementKeys LockTable::holdOnly(std::uint32_t id, const ElementKeys& keys, std::uint64_t time) {
    for (auto it = locks.begin(); it != locks.end();)
        it = it->second.holder == id && !keys.contains(it->first) ? locks.erase(it) : std::next(it);
    return take(id, keys, time);
}

void LockTable::release(std::uint32_t id, const ElementKeys& keys) {
    for (const auto& key : keys)
        if (const auto it = locks.find(key); it != locks.end() && it->second.holder == id)
            locks.erase(it);
}

void LockTable::releaseAll(std::uint32_t id) {
    for (auto it = locks.begin(); it != locks.end();)
        it = it->second.holder == id ? locks.erase(it) : std::next(it);
}

void LockTable::touch(std::uint32_t id, std::uint64_t time) {
    for (auto& [key, lock] : locks)
        if (lock.holder == id)
            lock.time = time;
}

} // namespace qorsdl::editor
