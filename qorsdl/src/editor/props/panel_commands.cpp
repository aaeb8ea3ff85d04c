// The panel's commands and the one road of a field change for a whole
// selection: by the field's kind of apply, one edit for all the objects.

#include "qorsdl/src/editor/props/property_panel.h"

#include "mapedit/commands/field_edits.h"
#include "mapedit/commands/new_objects.h"
#include "mapedit/commands/object_extents.h"
#include "mapedit/commands/object_records.h"
#include "qorsdl/src/editor/core/map_editor.h"

#include <exception>
#include <limits>

namespace qorsdl {

void PropertyPanel::registerCommands(MapEditor& e) {
    const auto anySelected = [&e] { return !e.selection.objects.empty(); };
    e.registry.add({"object.resetData",
                    "Reset Type Data",
                    "Tools",
                    {},
                    "The selected objects' type data back to what the game gives a new one (monster.bin's "
                    "numbers...): the old editor's Load Defaults.",
                    [this, &e] {
                        if (e.selection.objects.empty())
                            return;
                        try {
                            e.apply(qor::mapedit::resetTypeData(e.document, qor::mapedit::requireMaker(maker()),
                                                                e.selection.objects));
                        } catch (const std::exception& x) {
                            e.setStatus(std::string("Reset type data: ") + x.what());
                        }
                    },
                    anySelected,
                    {}});
    e.registry.add(
        {"object.changeType",
         "Change Type to the Browser's",
         "Tools",
         {},
         "Changes the selected objects to the Content Browser's type, with the new type's fresh data.",
         [this] { changeSelectionType(); },
         [this, &e] { return !e.selection.objects.empty() && e.objectTools && !e.objectTools->browserType(e).empty(); },
         {}});
    e.registry.add({"extents.reorder",
                    "Reorder Extents",
                    "Tools",
                    {},
                    "Renumbers every object 1, 2, 3... in record order, rewriting every link (teleporters, "
                    "elevators, movers) and object group member to match (the old command broke groups).",
                    [&e] {
                        try {
                            e.apply(qor::mapedit::reorderExtents(e.document, 1));
                        } catch (const std::exception& x) {
                            e.setStatus(std::string("Reorder extents: ") + x.what());
                        }
                    },
                    {},
                    {}});
}

void PropertyPanel::changeSelectionType() {
    const std::string type = editor.objectTools ? editor.objectTools->browserType(editor) : std::string{};
    if (type.empty() || editor.selection.objects.empty())
        return;
    try {
        editor.apply(qor::mapedit::changeType(editor.document, qor::mapedit::requireMaker(maker()),
                                              editor.selection.objects, type));
    } catch (const std::exception& x) {
        editor.setStatus(std::string("Change type: ") + x.what());
    }
}

qor::mapedit::Edit PropertyPanel::fieldEditOf(const qor::mapedit::MapDocument& doc,
                                              const std::vector<std::uint32_t>& ids, const qor::mapedit::FieldDesc& d,
                                              const qor::mapedit::FieldValue& v, std::uint64_t mask) {
    qor::mapedit::Edit edit;
    switch (d.applyAs) {
        case 2:
            if (ids.size() != 1)
                return {};
            if (v.i < 0 || v.i > std::numeric_limits<std::uint32_t>::max())
                throw std::invalid_argument("map editor: an extent is a number from 1 to 4294967295");
            edit = qor::mapedit::setExtent(doc, ids.front(), static_cast<std::uint32_t>(v.i));
            break;
        case 3: {
            const bool on = v.i != 0;
            edit.label = on ? "Add header details" : "Remove header details";
            for (std::uint32_t id : ids) {
                if (!doc.objects.contains(id))
                    continue;
                qor::mapedit::Edit one = qor::mapedit::setHeaderDetails(doc, id, on, maker());
                edit.ops.insert(edit.ops.end(), one.ops.begin(), one.ops.end());
            }
            break;
        }
        case 1:
            edit = qor::mapedit::changeType(doc, qor::mapedit::requireMaker(maker()), {ids.begin(), ids.end()}, v.s);
            break;
        default:
            edit = qor::mapedit::setFieldOnObjects(doc, ids, d.key, v, fieldContext, mask);
            break;
    }
    return edit;
}

PropertyPanel::Apply PropertyPanel::selectionApply(std::vector<std::uint32_t> ids) {
    return [this, ids = std::move(ids)](const qor::mapedit::FieldDesc& d, const qor::mapedit::FieldValue& v,
                                        std::uint64_t mask) {
        if (d.applyAs == 2 && ids.size() != 1)
            return;
        try {
            editor.apply(fieldEditOf(editor.document, ids, d, v, mask));
        } catch (const std::exception& x) {
            editor.setStatus(d.label + ": " + x.what());
        }
    };
}

} // namespace qorsdl
