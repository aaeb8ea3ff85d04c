// Fields that name a waypoint, a world point or an object by its extent,
// each with a Pick button that takes the answer from the map; the link
// tools of teleporters and elevators; the list of who names an object.

#include "qorsdl/src/editor/props/property_panel.h"

#include "qorsdl/src/editor/props/imgui_text.h"
#include "qorsdl/src/editor/props/step_values.h"

#include "mapedit/commands/cp1252.h"
#include "mapedit/commands/object_records.h"
#include "qor/map/xfer_fixtures.h"
#include "qorsdl/src/imgui_host/theme.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

namespace qorsdl {

using qor::mapedit::DocObject;
using qor::mapedit::FieldValue;
using qor::mapedit::SharedField;

namespace {

constexpr auto allBits = ~std::uint64_t{0};

const qor::map::Waypoint* findWaypoint(const qor::mapedit::MapDocument& doc, std::uint32_t id) {
    const auto& points = doc.wayPoints.waypoints;
    const auto w = std::find_if(points.begin(), points.end(), [&](const auto& p) { return p.id == id; });
    return w == points.end() ? nullptr : &*w;
}

// The first object, in id order, that has the extent.
const DocObject* objectWithExtent(const qor::mapedit::MapDocument& doc, std::int64_t extent) {
    for (const auto& [id, o] : doc.objects)
        if (o.header.extent == extent)
            return &o;
    return nullptr;
}

std::pair<double, double> idRange(const SharedField& f) {
    if (f.field.min == 0 && f.field.max == 0)
        return {0, 4294967295.0};
    return {f.field.min, f.field.max};
}

std::int64_t wholeOf(double v) {
    return static_cast<std::int64_t>(std::clamp(v, -9.2e18, 9.2e18));
}

// The link member of a teleporter, an elevator or its shaft.
std::uint32_t* linkOf(DocObject& o) {
    if (auto* t = std::get_if<qor::map::xfer::Transporter>(&o.xfer))
        return &t->target;
    if (auto* e = std::get_if<qor::map::xfer::Elevator>(&o.xfer))
        return &e->link;
    if (auto* s = std::get_if<qor::map::xfer::ElevatorShaft>(&o.xfer))
        return &s->link;
    return nullptr;
}

} // namespace

bool PropertyPanel::boxWidth(std::initializer_list<const char*> buttons) {
    // The small buttons' room on the line, as wide as their labels draw.
    // Where the number would be too narrow to read beside them, it takes the
    // whole line and they go under it.
    const ImGuiStyle& style = ImGui::GetStyle();
    float room = 0;
    for (const char* label : buttons)
        room += style.ItemSpacing.x + ImGui::CalcTextSize(label).x + 2 * style.FramePadding.x;
    // A table's column before its first layout has next to no room: the
    // line is kept as it was.
    const float avail = ImGui::GetContentRegionAvail().x;
    const float least = 90 * scale();
    const bool fits = avail - room >= least || avail < room;
    ImGui::SetNextItemWidth(fits ? std::max(avail - room, least) : avail);
    return fits;
}

void PropertyPanel::pickButton(bool sameLine, std::int32_t kind, const std::string& prompt,
                               std::optional<std::array<float, 2>> anchor, const SharedField& field,
                               std::function<void(const MapEditor::PickResult&)> picked) {
    if (sameLine)
        ImGui::SameLine();
    if (ImGui::SmallButton("Pick")) {
        MapEditor::PickRequest request;
        request.prompt = prompt;
        request.callback = std::move(picked);
        request.snapPoint = kind == 0;
        if (anchor) {
            request.anchor = *anchor;
            request.showLine = true;
        }
        request.tag = field.field.key;
        editor.pick(kind, std::move(request));
    }
    props::tooltip("Pick it on the map (right click or Escape cancels).");
}

void PropertyPanel::waypointField(const SharedField& field, const Apply& apply,
                                  std::optional<std::array<float, 2>> anchor) {
    const bool besideBox = boxWidth({"Pick", "Go"});
    const auto [lo, hi] = idRange(field);
    if (const auto n = numberBox("##v", field, true, static_cast<double>(field.value.i), lo, hi)) {
        FieldValue v = field.value;
        v.i = wholeOf(*n);
        apply(field.field, v, allBits);
    }
    pickButton(besideBox, 2, "Click the waypoint for " + field.field.label, anchor, field,
               [field, apply](const MapEditor::PickResult& r) {
                   if (!r.hasWaypoint)
                       return;
                   FieldValue v = field.value;
                   v.i = r.waypointId;
                   apply(field.field, v, allBits);
               });
    ImGui::SameLine();
    const std::int64_t value = field.value.i;
    const qor::map::Waypoint* w =
        value > 0 && value <= 0xFFFFFFFF ? findWaypoint(editor.document, static_cast<std::uint32_t>(value)) : nullptr;
    if (ImGui::SmallButton("Go") && w)
        editor.showArea(w->x, w->y, w->x, w->y);
    if (field.mixed || value == 0)
        return;
    if (!w)
        props::colouredText(editor.themeColour(editor::paletteError), "no waypoint " + std::to_string(value));
    else if (!w->name.empty())
        props::disabledText("\"" + qor::mapedit::fromCp1252(w->name) + "\"");
}

void PropertyPanel::pointField(const SharedField& field, const Apply& apply,
                               std::optional<std::array<float, 2>> anchor) {
    const bool besideBox = boxWidth({"Pick", "Go"});
    // The pair is kept while either box is being typed into and applied
    // once both are left. Each is read as typed only then: a box emptied or
    // holding no number keeps the coordinate it had.
    PointEdit& edit = pointEdits[ImGui::GetID("##v")];
    const std::array<double, 2> had = {field.value.f, field.value.g};
    if (!edit.active)
        for (std::size_t i = 0; i < 2; ++i) {
            char shown[48];
            std::snprintf(shown, sizeof shown, "%.1f", had[i]);
            edit.text[i] = shown;
        }
    focusRequested(field.field.key);
    const ImGuiStyle& style = ImGui::GetStyle();
    const float each = std::max(1.0f, (ImGui::CalcItemWidth() - style.ItemInnerSpacing.x) / 2);
    ImGui::BeginGroup();
    ImGui::PushID("##v");
    for (std::size_t i = 0; i < 2; ++i) {
        if (i > 0)
            ImGui::SameLine(0, style.ItemInnerSpacing.x);
        ImGui::SetNextItemWidth(each);
        std::string& text = edit.text[i];
        ImGui::PushID(static_cast<int>(i));
        // No character filter: one would drop the letters of "zz9" and leave
        // a 9 that was never meant; the whole text is read once it is left.
        if (ImGui::InputText("##c", text.data(), text.capacity() + 1, ImGuiInputTextFlags_CallbackResize,
                             props::growString, &text)) {
            edit.dirty = true;
            edit.typed[i] = true;
        }
        ImGui::PopID();
    }
    ImGui::PopID();
    ImGui::EndGroup();
    edit.active = ImGui::IsItemActive();
    if (!edit.active && edit.dirty) {
        edit.dirty = false;
        const std::array<bool, 2> typedInto = edit.typed;
        edit.typed = {false, false};
        FieldValue v = field.value;
        bool kept = false;
        for (std::size_t i = 0; i < 2; ++i) {
            if (!typedInto[i])
                continue;
            const std::optional<double> typed = props::readNumber(edit.text[i]);
            kept = kept || !typed;
            (i == 0 ? v.f : v.g) = typed ? std::clamp(*typed, 0.0, 5887.0) : had[i];
            // A point off the map is stored at its edge: the user hears so.
            if (const auto note =
                    typed ? props::clampedNote(field.field.label + (i == 0 ? " x" : " y"), *typed, false, 0, 5887)
                          : std::nullopt) {
                editor.setStatus(*note);
                editor.editNote = *note;
            }
        }
        if (kept)
            sayKeptOldValue(field);
        if (v.f != field.value.f || v.g != field.value.g)
            apply(field.field, v, allBits);
    }
    pickButton(besideBox, 0, "Click the point for " + field.field.label, anchor, field,
               [field, apply](const MapEditor::PickResult& r) {
                   FieldValue v = field.value;
                   v.f = r.point[0];
                   v.g = r.point[1];
                   apply(field.field, v, allBits);
               });
    ImGui::SameLine();
    if (ImGui::SmallButton("Go") && std::isfinite(field.value.f) && std::isfinite(field.value.g)) {
        const auto x = static_cast<float>(field.value.f), y = static_cast<float>(field.value.g);
        editor.showArea(x, y, x, y);
    }
}

void PropertyPanel::extentField(const SharedField& field, const Apply& apply,
                                std::optional<std::array<float, 2>> anchor) {
    const bool besideBox = boxWidth({"Pick", "Go"});
    const auto [lo, hi] = idRange(field);
    if (const auto n = numberBox("##v", field, true, static_cast<double>(field.value.i), lo, hi)) {
        FieldValue v = field.value;
        v.i = wholeOf(*n);
        apply(field.field, v, allBits);
    }
    pickButton(besideBox, 1, "Click the object for " + field.field.label, anchor, field,
               [this, field, apply](const MapEditor::PickResult& r) {
                   if (!r.hasObject)
                       return;
                   const auto o = editor.document.objects.find(r.objectId);
                   if (o == editor.document.objects.end())
                       return;
                   FieldValue v = field.value;
                   v.i = o->second.header.extent;
                   apply(field.field, v, allBits);
               });
    ImGui::SameLine();
    const std::int64_t value = field.value.i;
    const DocObject* named = value != 0 ? objectWithExtent(editor.document, value) : nullptr;
    if (ImGui::SmallButton("Go") && named)
        editor.showArea(named->header.x, named->header.y, named->header.x, named->header.y);
    if (field.mixed || value == 0)
        return;
    if (!named)
        props::colouredText(editor.themeColour(editor::paletteError), "no object has extent " + std::to_string(value));
    else
        props::disabledText(objectLabel(*named));
}

bool PropertyPanel::linkTo(std::uint32_t source, std::uint32_t partner, bool teleportersOnly) {
    auto& objects = editor.document.objects;
    const auto s = objects.find(source);
    const auto p = objects.find(partner);
    if (source == partner || s == objects.end() || p == objects.end())
        return false;
    if (teleportersOnly && !std::holds_alternative<qor::map::xfer::Transporter>(s->second.xfer))
        return false;
    DocObject from = s->second;
    std::uint32_t* fromLink = linkOf(from);
    if (!fromLink)
        return false;
    *fromLink = p->second.header.extent;
    std::vector<qor::mapedit::ObjectEntry> records{{source, std::move(from)}};
    std::string label = "Link";
    if (linkBothWays && (!teleportersOnly || std::holds_alternative<qor::map::xfer::Transporter>(p->second.xfer))) {
        DocObject to = p->second;
        if (std::uint32_t* back = linkOf(to)) {
            *back = s->second.header.extent;
            records.push_back({partner, std::move(to)});
            label = "Link both ways";
        }
    }
    return editor.apply(qor::mapedit::replaceObjects(editor.document, records, label));
}

void PropertyPanel::linkTools(std::uint32_t id) {
    const auto it = editor.document.objects.find(id);
    if (it == editor.document.objects.end())
        return;
    const DocObject& o = it->second;
    const char* prompt = nullptr;
    if (std::holds_alternative<qor::map::xfer::Transporter>(o.xfer))
        prompt = "Click the teleporter it leads to";
    else if (std::holds_alternative<qor::map::xfer::Elevator>(o.xfer))
        prompt = "Click its elevator shaft";
    else if (std::holds_alternative<qor::map::xfer::ElevatorShaft>(o.xfer))
        prompt = "Click its elevator";
    if (!prompt)
        return;
    ImGui::SeparatorText("Link");
    ImGui::Checkbox("Link both ways", &linkBothWays);
    props::tooltip(
        "Picking the partner also links it back to this one (a teleporter pair, an elevator and its shaft).");
    ImGui::SameLine();
    if (ImGui::Button("Pick the partner...")) {
        MapEditor::PickRequest request;
        request.prompt = prompt;
        request.anchor = {o.header.x, o.header.y};
        request.showLine = true;
        request.tag = "link";
        request.callback = [this, id](const MapEditor::PickResult& picked) {
            if (picked.hasObject)
                linkTo(id, picked.objectId, false);
        };
        editor.pick(1, std::move(request));
    }
}

std::string PropertyPanel::elementName(const qor::mapedit::Link& link) const {
    const auto& doc = editor.document;
    std::string name;
    if (link.sourceKind == qor::mapedit::LinkFromGroup) {
        const auto at = std::find(doc.groupIds.begin(), doc.groupIds.end(), link.source);
        const auto index = static_cast<std::size_t>(at - doc.groupIds.begin());
        if (at == doc.groupIds.end() || index >= doc.groupData.groups.size())
            return "?";
        name = "Group \"" + qor::mapedit::fromCp1252(doc.groupData.groups[index].name) + "\"";
    } else if (link.sourceKind == qor::mapedit::LinkFromWaypoint) {
        name = "Waypoint " + std::to_string(link.source);
        if (const qor::map::Waypoint* w = findWaypoint(doc, link.source); w && !w->name.empty())
            name += " \"" + qor::mapedit::fromCp1252(w->name) + "\"";
    } else {
        const auto o = doc.objects.find(link.source);
        if (o == doc.objects.end())
            return "?";
        name = objectLabel(o->second);
        if (o->second.carrier != 0)
            if (const auto c = doc.objects.find(o->second.carrier); c != doc.objects.end())
                name += " in " + objectLabel(c->second);
    }
    return name + " (" + link.label + ")";
}

void PropertyPanel::goToLink(const qor::mapedit::Link& link, bool add) {
    if (link.sourceKind == qor::mapedit::LinkFromGroup) {
        if (editor.markerTools && editor.markerTools->openGroup(editor, link.source) && ImGui::GetCurrentContext())
            ImGui::SetWindowFocus("Groups");
        return;
    }
    qor::mapedit::Selection chosen = add ? editor.selection : qor::mapedit::Selection{};
    std::array<float, 2> at{0, 0};
    if (link.sourceKind == qor::mapedit::LinkFromWaypoint) {
        const qor::map::Waypoint* w = findWaypoint(editor.document, link.source);
        if (!w)
            return;
        chosen.waypoints.insert(link.source);
        at = {w->x, w->y};
    } else {
        // A carried object is reached through its outermost carrier; each
        // carrier is visited once, so a carrying cycle leaves all as it is.
        std::uint32_t top = link.source;
        std::set<std::uint32_t> seen;
        while (true) {
            const auto it = editor.document.objects.find(top);
            if (it == editor.document.objects.end() || !seen.insert(top).second)
                return;
            if (it->second.carrier == 0)
                break;
            top = it->second.carrier;
        }
        const DocObject& o = editor.document.objects.at(top);
        chosen.objects.insert(top);
        at = {o.header.x, o.header.y};
    }
    editor.select(std::move(chosen));
    editor.viewCentre = at;
    editor.viewPlaced = true;
    editor.focusPoint = at;
    editor.focusStart = editor.now();
    editor.focusActive = true;
}

void PropertyPanel::linkedFromSection(const std::vector<qor::mapedit::Link>& links, const std::string& idText) {
    if (links.empty())
        return;
    if (!section("Linked from (" + std::to_string(links.size()) + ")", idText, ImGuiTreeNodeFlags_DefaultOpen))
        return;
    if (!ImGui::BeginTable(idText.c_str(), 2, ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingStretchProp))
        return;
    ImGui::TableSetupColumn("from", ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableSetupColumn("go", ImGuiTableColumnFlags_WidthFixed);
    // A copy: Go to changes the selection and may rebuild the index.
    const std::vector<qor::mapedit::Link> rows = links;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const qor::mapedit::Link& link = rows[i];
        const bool group = link.sourceKind == qor::mapedit::LinkFromGroup;
        ImGui::PushID(static_cast<int>(i));
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        ImGui::AlignTextToFramePadding();
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextUnformatted(elementName(link).c_str());
        ImGui::PopTextWrapPos();
        props::tooltip(group ? std::string("This one is a member of the group.")
                             : "Its \"" + std::string(link.label) + "\" names this one (" + link.role + ").");
        ImGui::TableNextColumn();
        const bool go = ImGui::SmallButton("Go to");
        props::tooltip(group ? "Open the group in the Groups panel (its members highlighted on the map)."
                             : "Select it and centre the view on it (Shift: add it to the selection).");
        ImGui::PopID();
        if (go)
            goToLink(link, ImGui::GetIO().KeyShift);
    }
    ImGui::EndTable();
}

} // namespace qorsdl
