// How an object of the map is drawn wearing what it carries.

#include "qorsdl/src/editor/object_tools/object_tools.h"

#include "qorsdl/src/draw/thing_art.h"
#include "qorsdl/src/editor/core/map_editor.h"

namespace qorsdl {

namespace {

constexpr std::uint32_t equippedFlag = 0x100;

} // namespace

RecordLook ObjectTools::lookOf(const qor::mapedit::DocObject& object,
                               const std::vector<const qor::mapedit::DocObject*>& items) const {
    if (!tables_.art || !tables_.modifiers || !editor.context.things)
        return {};
    const TypeArt* art = tables_.art->byName(object.typeName);
    if (!art)
        return {};
    std::vector<LookItem> described;
    described.reserve(items.size());
    for (const qor::mapedit::DocObject* item : items) {
        LookItem d;
        d.typeName = item->typeName;
        d.equipped = item->header.details && (item->header.details->flags & equippedFlag) ? 1 : 0;
        const qor::map::xfer::ModifierNames* names = nullptr;
        if (const auto* w = std::get_if<qor::map::xfer::Weapon>(&item->xfer))
            names = &w->modifiers;
        else if (const auto* a = std::get_if<qor::map::xfer::Armor>(&item->xfer))
            names = &a->modifiers;
        else if (const auto* m = std::get_if<qor::map::xfer::Ammo>(&item->xfer))
            names = &m->modifiers;
        if (names)
            d.modifiers = std::array<std::string, 4>{names->effectiveness, names->material, names->enchantment1,
                                                     names->enchantment2};
        described.push_back(std::move(d));
    }
    return objectLook(*art, &object.xfer, described, *editor.context.things, *tables_.modifiers);
}

} // namespace qorsdl
