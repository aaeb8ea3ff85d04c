// The inventory of a map object and of a generator's template monster, the
// row that adds an item, and the monster generator's template lists. Every
// change is one edit built by the document's commands; a template's
// changes are edits of its scratch document carried over to the generator.

#include "qorsdl/src/editor/props/property_panel.h"

#include "qorsdl/src/editor/props/imgui_text.h"

#include "mapedit/commands/generator_templates.h"
#include "mapedit/commands/inventory_edits.h"
#include "mapedit/commands/new_objects.h"
#include "qor/map/xfer_monster_generator.h"

#include <imgui.h>

#include <algorithm>
#include <exception>

namespace qorsdl {

using qor::mapedit::DocObject;
using qor::mapedit::Edit;
using qor::mapedit::MapDocument;
namespace xf = qor::map::xfer;

namespace {

bool worn(const DocObject& o) {
    return o.header.details && (o.header.details->flags & qor::mapedit::equippedFlag) != 0;
}

Edit removal(const MapDocument& doc, std::uint32_t item) {
    Edit e;
    e.label = "Remove " + doc.objects.at(item).typeName + " from the inventory";
    e.ops.push_back(qor::mapedit::RemoveObjectsOp{{item}});
    return e;
}

std::vector<qor::mapedit::SharedField> withoutKey(std::vector<qor::mapedit::SharedField> fields,
                                                  const std::string& key) {
    std::erase_if(fields, [&](const qor::mapedit::SharedField& f) { return f.field.key == key; });
    return fields;
}

} // namespace

bool PropertyPanel::TemplateRef::applyToTemplate(const std::function<Edit(const MapDocument&)>& change) const {
    MapEditor& e = panel.editor;
    if (!panel.fieldContext.things)
        return false;
    try {
        const qor::mapedit::TemplateKey key{generator, variant, slot};
        const auto scratch = qor::mapedit::templateDocument(e.document, key, *panel.fieldContext.things);
        if (!scratch)
            return false;
        const Edit inner = change(*scratch);
        return e.apply(qor::mapedit::editTemplate(e.document, key, inner, *panel.fieldContext.things));
    } catch (const std::exception& x) {
        e.setStatus(x.what());
        return false;
    }
}

void PropertyPanel::addItemRow(const std::function<void(const std::string&)>& add) {
    const std::string browser = editor.objectTools ? editor.objectTools->browserType(editor) : std::string{};
    if (!browser.empty()) {
        if (props::textButton("##browseradd", "Add " + browser, false))
            add(browser);
        props::tooltip("Adds the Content Browser's selected type (or drag a thumbnail onto the list).");
        ImGui::SameLine();
    }
    std::string picked;
    ImGui::SetNextItemWidth(200 * scale());
    if (namePicker("##additem", picked, carriableTypeNames(), false, true) && !picked.empty())
        add(picked);
    props::tooltip("Add an item by name.");
    if (const auto dropped = thingDropTarget("drop an item here"))
        add(*dropped);
}

void PropertyPanel::inventory(std::uint32_t id) {
    const auto holder = editor.document.objects.find(id);
    if (holder == editor.document.objects.end())
        return;
    const std::vector<std::uint32_t> items = editor.document.carriedBy(id);
    const std::size_t n = items.size();
    if (!section("Inventory (" + std::to_string(n) + ")", "inv", n > 0 ? ImGuiTreeNodeFlags_DefaultOpen : 0))
        return;
    if (!holder->second.header.details)
        props::disabledText("(adding an item gives it the header details that hold an inventory)");
    const float s = scale();
    const auto run = [&](const std::function<Edit()>& build) {
        try {
            editor.apply(build());
        } catch (const std::exception& x) {
            editor.setStatus(x.what());
        }
    };
    for (std::size_t p = 0; p < n; ++p) {
        const std::uint32_t item = items[p];
        const auto found = editor.document.objects.find(item);
        if (found == editor.document.objects.end())
            continue;
        const DocObject o = found->second;
        ImGui::PushID(static_cast<int>(item));
        if (!editor.objectTools || !editor.objectTools->typeIcon(editor, o.typeName, 24 * s))
            ImGui::Dummy(ImVec2(24 * s, 24 * s));
        ImGui::SameLine();
        const bool open = openItems.contains(item);
        const float start = ImGui::GetCursorPosX();
        const float width = std::max(ImGui::GetContentRegionAvail().x - 215 * s, 60.0f);
        if (ImGui::Selectable("##sel", open, ImGuiSelectableFlags_AllowOverlap, ImVec2(width, 0))) {
            if (open)
                openItems.erase(item);
            else
                openItems.insert(item);
        }
        props::tooltip("Click: its own fields, here.");
        ImGui::SameLine(start);
        ImGui::TextUnformatted(objectLabel(o).c_str());
        ImGui::SameLine(start + width + ImGui::GetStyle().ItemSpacing.x);
        bool wearing = worn(o);
        if (ImGui::Checkbox("Worn", &wearing))
            run([&] { return qor::mapedit::setEquipped(editor.document, item, wearing, maker()); });
        props::tooltip("Worn (EQUIPPED): a creature wears or wields it.");
        ImGui::SameLine();
        if (ImGui::ArrowButton("##up", ImGuiDir_Up) && p > 0)
            run([&] { return qor::mapedit::moveToSlot(editor.document, item, p - 1); });
        ImGui::SameLine();
        if (ImGui::ArrowButton("##dn", ImGuiDir_Down) && p + 1 < n)
            run([&] { return qor::mapedit::moveToSlot(editor.document, item, p + 1); });
        ImGui::SameLine();
        if (ImGui::SmallButton("Clone"))
            run([&] { return qor::mapedit::cloneItem(editor.document, item); });
        ImGui::SameLine();
        if (ImGui::SmallButton("x")) {
            editor.apply(removal(editor.document, item));
            openItems.erase(item);
            ImGui::PopID();
            break;
        }
        if (open && editor.document.objects.contains(item)) {
            ImGui::Indent();
            const auto fields =
                withoutKey(qor::mapedit::sharedFields(editor.document, {item}, fieldContext), "header.position");
            fieldTable(fields, selectionApply({item}), editor.document.objects.at(item), std::nullopt, false,
                       "item" + std::to_string(item));
            lists(item);
            if (editor.document.objects.contains(item) && !editor.document.carriedBy(item).empty())
                inventory(item);
            ImGui::Unindent();
        }
        ImGui::PopID();
    }
    if (n < qor::mapedit::maxInventoryItems)
        addItemRow([&](const std::string& type) {
            run([&] {
                return qor::mapedit::addToInventory(editor.document, qor::mapedit::requireMaker(maker()), id, type);
            });
        });
}

void PropertyPanel::templateInventory(std::uint32_t g, std::uint64_t v, std::uint64_t s) {
    if (!fieldContext.things)
        return;
    const TemplateRef ref{*this, g, v, s};
    std::optional<MapDocument> scratch;
    try {
        scratch = qor::mapedit::templateDocument(editor.document, {g, v, s}, *fieldContext.things);
    } catch (const std::exception&) {
    }
    if (!scratch || !scratch->objects.contains(1)) {
        props::disabledText("(its items' records can't be read: they're kept as stored)");
        return;
    }
    const std::vector<std::uint32_t> items = scratch->carriedBy(1);
    const std::size_t n = items.size();
    const std::string tag = std::to_string(v) + "_" + std::to_string(s);
    ImGui::PushID(("tinv" + tag).c_str());
    ImGui::SeparatorText(("Inventory (" + std::to_string(n) + ")").c_str());
    props::tooltip(
        "What this monster carries. Each monster the generator makes gets copies of these (an NPC wears the worn "
        "ones).");
    if (!scratch->objects.at(1).header.details && n == 0)
        props::disabledText("(adding an item gives it the header details that hold an inventory)");
    const float sc = scale();
    const auto iv = static_cast<std::int32_t>(v), is = static_cast<std::int32_t>(s);
    const auto changed = [&](const std::function<Edit(const MapDocument&)>& change) {
        if (!ref.applyToTemplate(change))
            return false;
        // The rebuilt template numbers its items afresh.
        std::erase_if(openTemplateItems, [&](const auto& t) { return std::get<0>(t) == iv && std::get<1>(t) == is; });
        return true;
    };
    for (std::size_t p = 0; p < n; ++p) {
        const std::uint32_t item = items[p];
        const DocObject o = scratch->objects.at(item);
        ImGui::PushID(static_cast<int>(item));
        if (!editor.objectTools || !editor.objectTools->typeIcon(editor, o.typeName, 24 * sc))
            ImGui::Dummy(ImVec2(24 * sc, 24 * sc));
        ImGui::SameLine();
        const std::tuple<std::int32_t, std::int32_t, std::uint32_t> key{iv, is, item};
        const bool open = openTemplateItems.contains(key);
        const float start = ImGui::GetCursorPosX();
        const float width = std::max(ImGui::GetContentRegionAvail().x - 215 * sc, 60.0f);
        if (ImGui::Selectable("##sel", open, ImGuiSelectableFlags_AllowOverlap, ImVec2(width, 0))) {
            if (open)
                openTemplateItems.erase(key);
            else
                openTemplateItems.insert(key);
        }
        props::tooltip("Click: its own fields, here.");
        ImGui::SameLine(start);
        std::string label = objectLabel(o);
        if (const std::size_t k = scratch->carriedBy(item).size(); k > 0)
            label += " (+" + std::to_string(k) + ")";
        ImGui::TextUnformatted(label.c_str());
        ImGui::SameLine(start + width + ImGui::GetStyle().ItemSpacing.x);
        bool wearing = worn(o);
        bool done = false;
        if (ImGui::Checkbox("Worn", &wearing))
            done = changed([&](const MapDocument& d) { return qor::mapedit::setEquipped(d, item, wearing, maker()); });
        props::tooltip("Worn (EQUIPPED): the monster wears or wields it (an NPC the generator makes wears it too).");
        ImGui::SameLine();
        if (ImGui::ArrowButton("##up", ImGuiDir_Up) && p > 0 && !done)
            done = changed([&](const MapDocument& d) { return qor::mapedit::moveToSlot(d, item, p - 1); });
        ImGui::SameLine();
        if (ImGui::ArrowButton("##dn", ImGuiDir_Down) && p + 1 < n && !done)
            done = changed([&](const MapDocument& d) { return qor::mapedit::moveToSlot(d, item, p + 1); });
        ImGui::SameLine();
        if (ImGui::SmallButton("Clone") && !done)
            done = changed([&](const MapDocument& d) { return qor::mapedit::cloneItem(d, item); });
        ImGui::SameLine();
        if (ImGui::SmallButton("x") && !done)
            done = changed([&](const MapDocument& d) { return removal(d, item); });
        if (!done && open) {
            ImGui::Indent();
            const auto fields =
                withoutKey(qor::mapedit::sharedFields(*scratch, {item}, fieldContext), "header.position");
            const Apply apply = [this, ref, item, changed](const qor::mapedit::FieldDesc& d,
                                                           const qor::mapedit::FieldValue& value, std::uint64_t mask) {
                changed([&](const MapDocument& doc) { return fieldEditOf(doc, {item}, d, value, mask); });
            };
            fieldTable(fields, apply, o, std::nullopt, false, "titem" + tag + "_" + std::to_string(item));
            ImGui::Unindent();
        }
        ImGui::PopID();
        if (done)
            break;
    }
    if (n < qor::mapedit::maxInventoryItems)
        addItemRow([&](const std::string& type) {
            changed([&](const MapDocument& d) {
                return qor::mapedit::addToInventory(d, qor::mapedit::requireMaker(maker()), 1, type);
            });
        });
    ImGui::PopID();
}

void PropertyPanel::addGeneratorMonster(std::uint32_t id, std::size_t variant, const std::string& type) {
    try {
        const qor::mapedit::GeneratorTemplate made =
            qor::mapedit::templateOfType(qor::mapedit::requireMaker(maker()), type);
        editObject(id, "Add generator monster " + type, [&](DocObject& o) {
            auto& groups = std::get<xf::MonsterGenerator>(o.xfer).groups;
            if (groups.size() < xf::maxGeneratorSlots)
                groups.resize(xf::maxGeneratorSlots);
            groups[variant].push_back(made);
        });
    } catch (const std::exception& x) {
        editor.setStatus(x.what());
    }
}

void PropertyPanel::setTemplateField(std::uint32_t g, std::size_t v, std::size_t s,
                                     const qor::mapedit::FieldDesc& field, const qor::mapedit::FieldValue& value,
                                     std::uint64_t mask) {
    const auto it = editor.document.objects.find(g);
    if (it == editor.document.objects.end() || !fieldContext.things || !field.set)
        return;
    const auto* gen = std::get_if<xf::MonsterGenerator>(&it->second.xfer);
    if (!gen || v >= gen->groups.size() || s >= gen->groups[v].size())
        return;
    const qor::mapedit::GeneratorTemplate old = gen->groups[v][s];
    std::optional<DocObject> record = qor::mapedit::decodeTemplate(old, *fieldContext.things);
    if (!record)
        return;
    qor::mapedit::FieldValue set = value;
    if (field.kind == qor::mapedit::FieldKind::Flags && field.get) {
        const auto now = static_cast<std::uint64_t>(field.get(*record).i);
        set.i = static_cast<std::int64_t>((mask & static_cast<std::uint64_t>(value.i)) | (now & ~mask));
    }
    try {
        field.set(*record, set);
        const qor::mapedit::GeneratorTemplate made =
            qor::mapedit::templateFromObject(*record, *fieldContext.things, &old);
        editObject(g, "Set generator monster's " + field.label,
                   [&](DocObject& o) { std::get<xf::MonsterGenerator>(o.xfer).groups[v][s] = made; });
    } catch (const std::exception& x) {
        editor.setStatus("Set generator monster's " + field.label + ": " + x.what());
    }
}

void PropertyPanel::generator(std::uint32_t id) {
    const auto it = editor.document.objects.find(id);
    if (it == editor.document.objects.end())
        return;
    const auto* found = std::get_if<xf::MonsterGenerator>(&it->second.xfer);
    if (!found || !section("Monsters", "gen", ImGuiTreeNodeFlags_DefaultOpen))
        return;
    const xf::MonsterGenerator gen = *found;
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(
        "Up to 4 monsters a variant, one picked at random each spawn. Outside quests the game uses "
        "variant 1; a quest picks a variant at random each time the map loads.");
    ImGui::PopTextWrapPos();
    const std::vector<std::string> monsters = typeNamesOfClass(2);
    const auto known = [&](const std::string& type) {
        return std::find(monsters.begin(), monsters.end(), type) != monsters.end();
    };
    if (!ImGui::BeginTabBar("##variants"))
        return;
    const float s = scale();
    for (std::size_t v = 0; v < xf::maxGeneratorSlots; ++v) {
        const std::vector<qor::mapedit::GeneratorTemplate> group =
            v < gen.groups.size() ? gen.groups[v] : std::vector<qor::mapedit::GeneratorTemplate>{};
        const std::string tab =
            "Variant " + std::to_string(v + 1) + " (" + std::to_string(group.size()) + ")###v" + std::to_string(v);
        if (!ImGui::BeginTabItem(tab.c_str()))
            continue;
        for (std::size_t i = 0; i < group.size(); ++i) {
            const qor::mapedit::GeneratorTemplate& t = group[i];
            ImGui::PushID(static_cast<int>(i));
            if (!editor.objectTools || !editor.objectTools->typeIcon(editor, t.typeName, 28 * s))
                ImGui::Dummy(ImVec2(28 * s, 28 * s));
            ImGui::SameLine();
            ImGui::SetNextItemWidth(170 * s);
            std::string type = t.typeName;
            if (namePicker("##type", type, monsters, false, false) && type != t.typeName) {
                try {
                    const qor::mapedit::GeneratorTemplate made =
                        qor::mapedit::templateOfType(qor::mapedit::requireMaker(maker()), type);
                    editObject(id, "Set generator monster to " + type,
                               [&](DocObject& o) { std::get<xf::MonsterGenerator>(o.xfer).groups[v][i] = made; });
                } catch (const std::exception& x) {
                    editor.setStatus(x.what());
                }
            }
            ImGui::SameLine();
            const std::pair<std::int32_t, std::int32_t> key{static_cast<std::int32_t>(v), static_cast<std::int32_t>(i)};
            const bool open = openTemplates.contains(key);
            if (ImGui::SmallButton(open ? "Hide" : "Fields")) {
                if (open)
                    openTemplates.erase(key);
                else
                    openTemplates.insert(key);
            }
            props::tooltip("Its monster's own fields, here (the template the generator copies).");
            ImGui::SameLine();
            const bool remove = ImGui::SmallButton("x");
            if (open && fieldContext.things) {
                const std::optional<DocObject> record = qor::mapedit::decodeTemplate(t, *fieldContext.things);
                if (!record) {
                    props::disabledText("(its record can't be read)");
                } else {
                    MapDocument scratch;
                    scratch.objects[1] = *record;
                    auto fields = qor::mapedit::sharedFields(scratch, {1}, fieldContext);
                    std::erase_if(fields, [](const qor::mapedit::SharedField& f) { return f.field.group == "Header"; });
                    ImGui::Indent();
                    templateInventory(id, v, i);
                    ImGui::SeparatorText("Fields");
                    const Apply apply = [this, id, v, i](const qor::mapedit::FieldDesc& d,
                                                         const qor::mapedit::FieldValue& value, std::uint64_t mask) {
                        setTemplateField(id, v, i, d, value, mask);
                    };
                    fieldTable(fields, apply, *record, std::nullopt, false,
                               "tpl" + std::to_string(v) + "_" + std::to_string(i));
                    ImGui::Unindent();
                }
            }
            ImGui::PopID();
            if (remove) {
                editObject(id, "Remove generator monster", [&](DocObject& o) {
                    auto& g = std::get<xf::MonsterGenerator>(o.xfer).groups[v];
                    g.erase(g.begin() + static_cast<std::ptrdiff_t>(i));
                });
                break;
            }
        }
        if (group.size() < xf::maxGeneratorTemplates) {
            const std::string browser = editor.objectTools ? editor.objectTools->browserType(editor) : std::string{};
            if (!browser.empty() && known(browser)) {
                if (props::textButton("##browseradd", "Add " + browser, false))
                    addGeneratorMonster(id, v, browser);
                ImGui::SameLine();
            }
            std::string added;
            ImGui::SetNextItemWidth(200 * s);
            if (namePicker("##add", added, monsters, false, false) && !added.empty())
                addGeneratorMonster(id, v, added);
            props::tooltip("Add a monster to this variant.");
            if (const auto dropped = thingDropTarget("drop a monster here"); dropped && known(*dropped))
                addGeneratorMonster(id, v, *dropped);
        }
        ImGui::EndTabItem();
    }
    ImGui::EndTabBar();
}

} // namespace qorsdl
