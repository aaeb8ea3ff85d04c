// The panel's life, its layout for one and for several objects, the
// selection header with the record versions, section headers, object labels
// and the one-object edit.

#include "qorsdl/src/editor/props/property_panel.h"

#include "qorsdl/src/editor/props/imgui_text.h"

#include "mapedit/commands/cp1252.h"
#include "mapedit/commands/field_edits.h"
#include "mapedit/commands/object_records.h"
#include "mapedit/document/thing_types.h"
#include "mapedit/fields/field_options.h"
#include "mapedit/placing/type_palette.h"
#include "qor/content/table_patches.h"
#include "qor/map/object_xfer.h"
#include "qor/map/xfer_registry.h"
#include "qor/tables/sound_set_db.h"
#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/imgui_host/theme.h"

#include <imgui.h>

#include <exception>
#include <map>

namespace qorsdl {

using qor::mapedit::DocObject;

PropertyPanel::PropertyPanel(MapEditor& owner) : editor(owner) {
    fieldContext.things = editor.context.things;
    // The object tools come before the panel and hold the game's table.
    fieldContext.modifiers = editor.objectTools ? editor.objectTools->modifierTable(editor) : nullptr;
    if (!editor.context.gameFolder.empty()) {
        try {
            // Read as the game reads it, the content packs' sound sets in.
            soundSets = std::make_unique<qor::things::SoundSetDb>(qor::things::loadSoundSetDb(
                editor.context.gameFolder / "soundset.bin", qor::content::tablePatch(qor::content::kSoundSetTable)));
            fieldContext.soundSets = soundSets.get();
        } catch (const std::exception&) {
            // Sound-set fields then show bare names.
        }
    }
}

PropertyPanel::~PropertyPanel() = default;

float PropertyPanel::scale() const {
    return editor.imgui ? editor.imgui->uiScale() * editor.imgui->displayScale() : 1.0f;
}

qor::mapedit::NewObjects* PropertyPanel::maker() const {
    return editor.objectTools ? editor.objectTools->newObjects(editor) : nullptr;
}

std::string PropertyPanel::objectLabel(const DocObject& object) const {
    std::string label = object.typeName + " #" + std::to_string(object.header.extent);
    if (object.header.details) {
        // The stored name may end in NULs, which the game pads with.
        const std::string& stored = object.header.details->scriptName;
        const std::string name = stored.substr(0, stored.find('\0'));
        if (!name.empty())
            label += " \"" + qor::mapedit::fromCp1252(name) + "\"";
    }
    return label;
}

bool PropertyPanel::editObject(std::uint32_t id, const std::string& label,
                               const std::function<void(DocObject&)>& change) {
    const auto it = editor.document.objects.find(id);
    if (it == editor.document.objects.end())
        return false;
    DocObject copy = it->second;
    try {
        change(copy);
        // A record the map writer refuses would make every later save fail.
        if (copy.xfer.index() != qor::map::rawBytesAlternative && fieldContext.things) {
            const qor::map::XferTypeInfo type = qor::mapedit::requireType(*fieldContext.things, copy.typeName);
            qor::map::ObjectXfer trial;
            trial.version = copy.recordVersion;
            trial.header = copy.header;
            (void)qor::map::writeXfer(copy.xfer, copy.recordVersion, type.bits(), trial.headerSize());
        }
    } catch (const std::exception& e) {
        editor.setStatus(label + ": " + e.what());
        return false;
    }
    return editor.apply(qor::mapedit::replaceObjects(editor.document, {{id, std::move(copy)}}, label));
}

bool PropertyPanel::section(const std::string& label, const std::string& id, int flags) {
    const std::array<ImGuiCol, 3> slots{ImGuiCol_Header, ImGuiCol_HeaderHovered, ImGuiCol_HeaderActive};
    for (std::size_t i = 0; i < slots.size(); ++i)
        ImGui::PushStyleColor(slots[i], editor.themeColour(editor::paletteListRowSelected + static_cast<int>(i)));
    const std::string shown = label + "###" + id;
    const bool open = ImGui::CollapsingHeader(shown.c_str(), flags);
    ImGui::PopStyleColor(3);
    if (!scrollRequest.empty() && label.starts_with(scrollRequest)) {
        ImGui::SetScrollHereY(0.0f);
        scrollRequest.clear();
    }
    return open;
}

namespace {

// Older than the versions the game writes now, so "Bring up to date" offers.
bool olderRecord(const DocObject& o, const qor::mapedit::TypePalette* palette) {
    if (o.xfer.index() == qor::map::rawBytesAlternative || !palette)
        return false;
    const auto* entry = palette->find(o.typeName);
    if (!entry)
        return false;
    return o.recordVersion < qor::mapedit::newestRecordVersion(entry->xfer) || o.header.version < 0x40;
}

} // namespace

void PropertyPanel::bringUpToDate(const std::vector<std::uint32_t>& ids) {
    if (!fieldContext.things)
        return;
    std::vector<qor::mapedit::ObjectEntry> records;
    for (std::uint32_t id : ids) {
        const DocObject& o = editor.document.objects.at(id);
        if (o.xfer.index() == qor::map::rawBytesAlternative)
            continue;
        try {
            records.push_back({id, qor::mapedit::bringUpToDate(o, *fieldContext.things)});
        } catch (const std::exception&) {
            // Left as it is: the record can't be written at the new versions.
        }
    }
    editor.apply(qor::mapedit::replaceObjects(editor.document, records, "Bring records up to date"));
}

void PropertyPanel::selectionHeader(const std::vector<std::uint32_t>& ids) {
    const qor::mapedit::TypePalette* palette = editor.objectTools ? editor.objectTools->typePalette(editor) : nullptr;
    const auto& objects = editor.document.objects;
    if (ids.size() == 1) {
        const DocObject& o = objects.at(ids.front());
        const float side = 40 * scale();
        if (!editor.objectTools || !editor.objectTools->typeIcon(editor, o.typeName, side))
            ImGui::Dummy(ImVec2(side, side));
        ImGui::SameLine();
        ImGui::BeginGroup();
        ImGui::TextUnformatted(objectLabel(o).c_str());
        const auto* entry = palette ? palette->find(o.typeName) : nullptr;
        const std::string versions = std::string(entry ? entry->folder : "?") + "  |  " + (entry ? entry->xfer : "?") +
                                     " v0x" + props::hex(o.recordVersion) + "  |  header v0x" +
                                     props::hex(o.header.version);
        props::disabledText(versions);
        ImGui::EndGroup();
    } else {
        std::map<std::string, std::size_t> counts;
        for (std::uint32_t id : ids)
            ++counts[objects.at(id).typeName];
        ImGui::TextUnformatted((std::to_string(ids.size()) + " objects").c_str());
        std::string list;
        for (const auto& [type, count] : counts)
            list += (list.empty() ? "" : ", ") + std::to_string(count) + " " + type;
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextUnformatted(list.c_str());
        ImGui::PopTextWrapPos();
        if (counts.size() > 1) {
            int index = 0;
            for (const auto& [type, count] : counts) {
                if (index > 0)
                    ImGui::SameLine();
                ImGui::PushID(index++);
                const bool pressed = props::textButton("##only", "Only " + type, true);
                ImGui::PopID();
                if (pressed) {
                    qor::mapedit::Selection only;
                    for (std::uint32_t id : ids)
                        if (objects.at(id).typeName == type)
                            only.objects.insert(id);
                    editor.select(std::move(only));
                    headerEnded = true;
                    return;
                }
            }
        }
        props::disabledText("Fields they share; a mixed value shows \"-\". An edit applies to all as one op.");
    }
    bool older = false;
    for (std::uint32_t id : ids)
        older = older || olderRecord(objects.at(id), palette);
    if (older) {
        if (ImGui::SmallButton("Bring up to date"))
            bringUpToDate(ids);
        props::tooltip(
            "The record is an older version: the fields newer versions add (shown only when stored) aren't "
            "in it. This writes it at the versions the game writes now, the new fields at their fresh "
            "values.");
    }
}

bool PropertyPanel::properties(MapEditor&, const qor::mapedit::Selection& selection) {
    if (selection.objects.empty() || !selection.walls.empty() || !selection.tiles.empty() ||
        !selection.waypoints.empty() || !selection.polygons.empty())
        return false;
    draw(selection);
    return true;
}

void PropertyPanel::draw(const qor::mapedit::Selection& selection) {
    std::vector<std::uint32_t> ids;
    for (std::uint32_t id : selection.objects)
        if (editor.document.objects.contains(id))
            ids.push_back(id);
    if (ids.empty())
        return;
    headerEnded = false;
    selectionHeader(ids);
    // "Only" changed the selection: the rest waits for the next frame.
    if (headerEnded)
        return;
    const DocObject first = editor.document.objects.at(ids.front());
    if (first.xfer.index() == qor::map::rawBytesAlternative) {
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextUnformatted(("This record is older than the game's typed layouts (xfer version 0x" +
                                props::hex(first.recordVersion) +
                                "): its type data is kept as stored bytes and can't be edited.")
                                   .c_str());
        ImGui::PopTextWrapPos();
    }
    const std::vector<qor::mapedit::SharedField>& fields = selectionFields(ids);
    const Apply apply = selectionApply(ids);
    const bool one = ids.size() == 1;
    std::optional<std::array<float, 2>> anchor;
    if (one)
        anchor = std::array<float, 2>{first.header.x, first.header.y};
    fieldTable(fields, apply, first, anchor, !one, "sel");
    if (!one) {
        ImGui::Dummy(ImVec2(0, 4 * scale()));
        props::disabledText("Lists (inventory, spells, shop, templates...) edit one object at a time.");
        return;
    }
    refreshLinkedFrom();
    linkedFromSection(linkedFromIndex.toObject(editor.document, ids.front()), "linkedFrom");
    lists(ids.front());
    inventory(ids.front());
}

bool PropertyPanel::linkedFromWaypoint(MapEditor&, std::uint32_t waypoint, const char* id) {
    refreshLinkedFrom();
    std::vector<qor::mapedit::Link> links;
    for (const qor::mapedit::Link& l : linkedFromIndex.toWaypoint(waypoint))
        if (l.sourceKind != qor::mapedit::LinkFromWaypoint)
            links.push_back(l);
    linkedFromSection(links, id);
    return true;
}

const std::vector<qor::mapedit::SharedField>& PropertyPanel::selectionFields(const std::vector<std::uint32_t>& ids) {
    const std::array<std::uint64_t, 3> now{editor.history.revision, editor.documentGeneration,
                                           editor.sessionChangesSeen};
    if (editor.previewShown || !keptFieldsRevision || *keptFieldsRevision != now || keptFieldIds != ids) {
        keptFields = qor::mapedit::sharedFields(editor.document, ids, fieldContext);
        keptFieldIds = ids;
        keptFieldsRevision = now;
        if (editor.previewShown)
            keptFieldsRevision.reset();
    }
    return keptFields;
}

void PropertyPanel::refreshLinkedFrom() {
    const std::array<std::uint64_t, 3> now{editor.history.revision, editor.documentGeneration,
                                           editor.sessionChangesSeen};
    if (linkedFromRevision && *linkedFromRevision == now)
        return;
    linkedFromIndex.rebuild(editor.document);
    linkedFromRevision = now;
}

} // namespace qorsdl
