// One object's list editors by record kind: a creature's spells and
// enchantments, a shopkeeper's goods, a glyph's spells and a reward
// marker's name lists. Every change is one edit of the record.

#include "qorsdl/src/editor/props/property_panel.h"

#include "qorsdl/src/editor/props/imgui_text.h"

#include "mapedit/fields/field_choices.h"
#include "mapedit/fields/field_options.h"
#include "qor/map/xfer_creatures.h"
#include "qor/map/xfer_monster_generator.h"
#include "qor/things/thing_db.h"
#include "qorsdl/src/imgui_host/theme.h"

#include <imgui.h>

#include <algorithm>

namespace qorsdl {

using qor::mapedit::DocObject;
namespace xf = qor::map::xfer;

namespace {

std::vector<xf::MonsterSpell>* spellsOf(DocObject& o) {
    if (auto* m = std::get_if<xf::Monster>(&o.xfer))
        return &m->spells;
    if (auto* n = std::get_if<xf::Npc>(&o.xfer))
        return &n->spells;
    return nullptr;
}

// The enchantments, where the record's version stores them.
xf::Buffs* buffsOf(DocObject& o) {
    if (auto* m = std::get_if<xf::Monster>(&o.xfer))
        return o.recordVersion > 61 ? &m->buffs : nullptr;
    if (auto* n = std::get_if<xf::Npc>(&o.xfer))
        return o.recordVersion > 60 ? &n->buffs : nullptr;
    return nullptr;
}

std::string& modifierSlot(xf::ModifierNames& m, int slot) {
    switch (slot) {
        case 0:
            return m.effectiveness;
        case 1:
            return m.material;
        case 2:
            return m.enchantment1;
        default:
            return m.enchantment2;
    }
}

} // namespace

void PropertyPanel::lists(std::uint32_t id) {
    const auto it = editor.document.objects.find(id);
    if (it == editor.document.objects.end())
        return;
    linkTools(id);
    const auto& x = it->second.xfer;
    if (std::holds_alternative<xf::Glyph>(x)) {
        glyphSpells(id);
    } else if (std::holds_alternative<xf::InvisibleLight>(x)) {
        lightKeys(id);
    } else if (std::holds_alternative<xf::RewardMarker>(x)) {
        rewardLists(id);
    } else if (const auto* m = std::get_if<xf::Monster>(&x)) {
        const bool hasShop = m->shop.has_value();
        monsterSpells(id);
        buffs(id);
        if (hasShop)
            shop(id);
    } else if (std::holds_alternative<xf::Npc>(x)) {
        monsterSpells(id);
        buffs(id);
    } else if (std::holds_alternative<xf::MonsterGenerator>(x)) {
        generator(id);
    }
}

void PropertyPanel::monsterSpells(std::uint32_t id) {
    DocObject object = editor.document.objects.at(id);
    const std::vector<xf::MonsterSpell>* spells = spellsOf(object);
    if (!spells)
        return;
    const std::vector<xf::MonsterSpell> list = *spells;
    if (!section("Spells (" + std::to_string(list.size()) + ")", "spells", ImGuiTreeNodeFlags_DefaultOpen))
        return;
    if (const auto* m = std::get_if<xf::Monster>(&object.xfer); m && m->fromType[3] != 0)
        props::colouredText(editor.themeColour(editor::paletteWarning),
                            "\"Spells from its type\" is ticked: the game uses its type's spells, not these.");
    const std::vector<std::string> names =
        qor::mapedit::fieldChoices(qor::mapedit::FieldKind::Spell, fieldContext, object.typeName, 0);
    const auto& flags = qor::mapedit::spellUseTable();
    const auto edit = [&](const std::string& label, const std::function<void(std::vector<xf::MonsterSpell>&)>& f) {
        editObject(id, label, [&](DocObject& o) { f(*spellsOf(o)); });
    };
    if (ImGui::BeginTable("##spells", 3, ImGuiTableFlags_SizingStretchProp | ImGuiTableFlags_RowBg)) {
        ImGui::TableSetupColumn("Spell", ImGuiTableColumnFlags_WidthStretch, 1.4f);
        ImGui::TableSetupColumn("Used for", ImGuiTableColumnFlags_WidthStretch, 2.0f);
        ImGui::TableSetupColumn("", ImGuiTableColumnFlags_WidthFixed, 22 * scale());
        ImGui::TableHeadersRow();
        for (std::size_t i = 0; i < list.size(); ++i) {
            ImGui::PushID(static_cast<int>(i));
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            ImGui::SetNextItemWidth(-FLT_MIN);
            std::string name = list[i].name;
            if (namePicker("##name", name, names, false, false))
                edit("Set spell", [&](auto& s) { s[i].name = name; });
            ImGui::TableNextColumn();
            for (std::size_t f = 0; f < flags.size(); ++f) {
                if (f > 0)
                    ImGui::SameLine();
                ImGui::PushID(static_cast<int>(f));
                bool on = (list[i].flags & flags[f].value) != 0;
                if (ImGui::Checkbox(flags[f].name.c_str(), &on)) {
                    const std::uint32_t mask = flags[f].value;
                    edit("Set spell use", [&](auto& s) { s[i].flags = on ? s[i].flags | mask : s[i].flags & ~mask; });
                }
                if (!flags[f].help.empty())
                    props::tooltip(flags[f].help);
                ImGui::PopID();
            }
            ImGui::TableNextColumn();
            const bool remove = ImGui::SmallButton("x");
            props::tooltip("Remove it.");
            ImGui::PopID();
            if (remove)
                edit("Remove spell", [&](auto& s) { s.erase(s.begin() + static_cast<std::ptrdiff_t>(i)); });
        }
        ImGui::EndTable();
    }
    // The map writer refuses more spells than the game has.
    if (list.size() >= xf::maxMonsterSpells)
        return;
    std::string added;
    ImGui::SetNextItemWidth(220 * scale());
    if (namePicker("##addspell", added, names, false, false) && !added.empty())
        edit("Add spell " + added, [&](auto& s) { s.push_back({added, 0x20000000}); });
    ImGui::SameLine();
    props::disabledText("add a spell (used for Attack)");
}

void PropertyPanel::buffs(std::uint32_t id) {
    DocObject object = editor.document.objects.at(id);
    const xf::Buffs* found = buffsOf(object);
    if (!found)
        return;
    const xf::Buffs record = *found;
    if (!section("Enchantments (" + std::to_string(record.entries.size()) + ")", "buffs", 0))
        return;
    props::disabledText("Enchantments it starts with (the game puts them on at the load's end).");
    const std::vector<std::string> names = qor::mapedit::enchantmentNames();
    const auto edit = [&](const std::string& label, const std::function<void(std::vector<xf::Buff>&)>& f) {
        editObject(id, label, [&](DocObject& o) { f(buffsOf(o)->entries); });
    };
    const auto nonNegative = [](std::int32_t v) { return static_cast<std::uint32_t>(std::max(v, 0)); };
    const auto shown = [](std::uint32_t v) {
        return static_cast<std::int32_t>(std::min<std::uint32_t>(v, 0x7FFFFFFF));
    };
    for (std::size_t i = 0; i < record.entries.size(); ++i) {
        const xf::Buff& b = record.entries[i];
        ImGui::PushID(static_cast<int>(i));
        ImGui::SetNextItemWidth(170 * scale());
        std::string name = b.name;
        if (namePicker("##e", name, names, false, false))
            edit("Set enchantment", [&](auto& e) { e[i].name = name; });
        ImGui::SameLine();
        if (const auto v = compactIntBox("##p", b.level, 60))
            edit("Set enchantment level",
                 [&](auto& e) { e[i].level = static_cast<std::uint8_t>(std::clamp(*v, 0, 255)); });
        props::tooltip("Its level.");
        ImGui::SameLine();
        if (const auto v = compactIntBox("##t", shown(b.frames), 80))
            edit("Set enchantment time", [&](auto& e) { e[i].frames = nonNegative(*v); });
        props::tooltip("Frames it lasts (30 a second; 0 for ever).");
        if (b.name == "ENCHANT_SHIELD" && record.version > 1) {
            ImGui::SameLine();
            if (const auto v = compactIntBox("##h", shown(b.shieldHealth), 70))
                edit("Set shield health", [&](auto& e) { e[i].shieldHealth = nonNegative(*v); });
            props::tooltip("The shield's health.");
        }
        ImGui::SameLine();
        const bool remove = ImGui::SmallButton("x");
        ImGui::PopID();
        if (remove)
            edit("Remove enchantment", [&](auto& e) { e.erase(e.begin() + static_cast<std::ptrdiff_t>(i)); });
    }
    // The map writer stores at most 255.
    if (record.entries.size() >= 255)
        return;
    std::string added;
    ImGui::SetNextItemWidth(200 * scale());
    if (namePicker("##addbuff", added, names, false, false) && !added.empty())
        edit("Add enchantment " + added, [&](auto& e) { e.push_back({added, 1, 0, 0}); });
    ImGui::SameLine();
    props::disabledText("add");
}

void PropertyPanel::shop(std::uint32_t id) {
    const DocObject object = editor.document.objects.at(id);
    const auto* monster = std::get_if<xf::Monster>(&object.xfer);
    if (!monster || !monster->shop)
        return;
    const std::vector<xf::Shop::Item> items = monster->shop->items;
    if (!section("Shop items (" + std::to_string(items.size()) + ")", "shop", ImGuiTreeNodeFlags_DefaultOpen))
        return;
    const auto edit = [&](const std::string& label, const std::function<void(std::vector<xf::Shop::Item>&)>& f) {
        editObject(id, label, [&](DocObject& o) { f(std::get<xf::Monster>(o.xfer).shop->items); });
    };
    const std::vector<std::string>& carriable = carriableTypeNames();
    const float s = scale();
    for (std::size_t i = 0; i < items.size(); ++i) {
        const xf::Shop::Item& item = items[i];
        ImGui::PushID(static_cast<int>(i));
        ImGui::Separator();
        if (!editor.objectTools || !editor.objectTools->typeIcon(editor, item.type, 24 * s))
            ImGui::Dummy(ImVec2(24 * s, 24 * s));
        ImGui::SameLine();
        if (const auto v = compactIntBox("##n", item.count, 46))
            edit("Set shop count", [&](auto& e) { e[i].count = static_cast<std::uint8_t>(std::clamp(*v, 1, 255)); });
        props::tooltip("How many it has (1-255).");
        ImGui::SameLine();
        ImGui::SetNextItemWidth(170 * s);
        std::string type = item.type;
        if (namePicker("##type", type, carriable, false, true))
            edit("Set shop item", [&](auto& e) {
                e[i].type = type;
                e[i].param.clear();
                e[i].modifiers = {};
            });
        ImGui::SameLine();
        if (ImGui::ArrowButton("##up", ImGuiDir_Up) && i > 0)
            edit("Move shop item", [&](auto& e) { std::swap(e[i], e[i - 1]); });
        ImGui::SameLine();
        if (ImGui::ArrowButton("##down", ImGuiDir_Down) && i + 1 < items.size())
            edit("Move shop item", [&](auto& e) { std::swap(e[i], e[i + 1]); });
        ImGui::SameLine();
        const bool remove = ImGui::SmallButton("x");
        const qor::things::ThingType* known = fieldContext.things ? fieldContext.things->find(item.type) : nullptr;
        const std::string xfer = known ? std::string(known->lastField("XFER").value_or("")) : std::string{};
        qor::mapedit::FieldKind bookKind{};
        bool book = true;
        if (xfer == "SpellRewardXfer")
            bookKind = qor::mapedit::FieldKind::Spell;
        else if (xfer == "AbilityRewardXfer")
            bookKind = qor::mapedit::FieldKind::Ability;
        else if (xfer == "FieldGuideXfer")
            bookKind = qor::mapedit::FieldKind::GuideCreature;
        else
            book = false;
        if (book) {
            ImGui::Indent();
            ImGui::SetNextItemWidth(200 * s);
            std::string param = item.param;
            if (namePicker("##param", param, qor::mapedit::fieldChoices(bookKind, fieldContext, item.type, 0), true,
                           false))
                edit("Set shop book", [&](auto& e) { e[i].param = param; });
            ImGui::Unindent();
        } else if (xfer == "WeaponXfer" || xfer == "ArmorXfer" || xfer == "AmmoXfer") {
            static constexpr std::array<const char*, 4> slotNames{"Effectiveness", "Material", "Enchantment 1",
                                                                  "Enchantment 2"};
            ImGui::Indent();
            for (int slot = 0; slot < 4; ++slot) {
                if (slot % 2 == 1)
                    ImGui::SameLine();
                ImGui::PushID(slot);
                ImGui::SetNextItemWidth(150 * s);
                xf::ModifierNames mods = item.modifiers;
                std::string& value = modifierSlot(mods, slot);
                if (namePicker(
                        "##mod", value,
                        qor::mapedit::fieldChoices(qor::mapedit::FieldKind::Modifier, fieldContext, item.type, slot),
                        true, false)) {
                    const std::string picked = value;
                    edit("Set shop item modifier", [&](auto& e) { modifierSlot(e[i].modifiers, slot) = picked; });
                }
                props::tooltip(slotNames[static_cast<std::size_t>(slot)]);
                ImGui::PopID();
            }
            ImGui::Unindent();
        }
        ImGui::PopID();
        if (remove)
            edit("Remove shop item", [&](auto& e) { e.erase(e.begin() + static_cast<std::ptrdiff_t>(i)); });
    }
    ImGui::Separator();
    if (items.size() >= 255)
        return;
    const auto addItem = [&](const std::string& type) {
        edit("Add shop item " + type, [&](auto& e) { e.push_back({1, type, {}, {}}); });
    };
    const std::string browser = editor.objectTools ? editor.objectTools->browserType(editor) : std::string{};
    if (!browser.empty() && std::binary_search(carriable.begin(), carriable.end(), browser)) {
        if (props::textButton("##browseradd", "Add " + browser, false))
            addItem(browser);
        ImGui::SameLine();
    }
    std::string added;
    ImGui::SetNextItemWidth(200 * s);
    if (namePicker("##addshop", added, carriable, false, true) && !added.empty())
        addItem(added);
    props::tooltip("Add an item to what it sells.");
}

void PropertyPanel::glyphSpells(std::uint32_t id) {
    const auto* glyph = std::get_if<xf::Glyph>(&editor.document.objects.at(id).xfer);
    if (!glyph)
        return;
    const std::vector<std::string> spells = glyph->spells;
    if (!section("Glyph spells (" + std::to_string(spells.size()) + ")", "glyph", ImGuiTreeNodeFlags_DefaultOpen))
        return;
    const std::vector<std::string> names =
        qor::mapedit::fieldChoices(qor::mapedit::FieldKind::Spell, fieldContext, "", 0);
    const auto edit = [&](const std::string& label, const std::function<void(std::vector<std::string>&)>& f) {
        editObject(id, label, [&](DocObject& o) { f(std::get<xf::Glyph>(o.xfer).spells); });
    };
    for (std::size_t i = 0; i < spells.size(); ++i) {
        ImGui::PushID(static_cast<int>(i));
        ImGui::SetNextItemWidth(220 * scale());
        std::string name = spells[i];
        if (namePicker("##s", name, names, false, false))
            edit("Set glyph spell", [&](auto& s) { s[i] = name; });
        ImGui::SameLine();
        const bool remove = ImGui::SmallButton("x");
        ImGui::PopID();
        if (remove)
            edit("Remove glyph spell", [&](auto& s) { s.erase(s.begin() + static_cast<std::ptrdiff_t>(i)); });
    }
    if (spells.size() > 5)
        props::colouredText(editor.themeColour(editor::paletteError),
                            "The game's glyph holds 5 spells: more run over its other data.");
    if (spells.size() > 4)
        return;
    std::string added;
    ImGui::SetNextItemWidth(220 * scale());
    if (namePicker("##add", added, names, false, false) && !added.empty())
        edit("Add glyph spell " + added, [&](auto& s) { s.push_back(added); });
}

void PropertyPanel::rewardLists(std::uint32_t id) {
    const auto* marker = std::get_if<xf::RewardMarker>(&editor.document.objects.at(id).xfer);
    if (!marker)
        return;
    const xf::RewardMarker record = *marker;
    if (!section("Reward lists", "rlists", ImGuiTreeNodeFlags_DefaultOpen))
        return;
    props::disabledText("Books come from these when \"Use the map's lists\" ticks their kind.");
    struct List {
        const char* title;
        std::vector<std::string> xf::RewardMarker::*member;
        qor::mapedit::FieldKind kind;
    };
    static constexpr std::array<List, 3> all{
        {{"Spells", &xf::RewardMarker::spells, qor::mapedit::FieldKind::Spell},
         {"Abilities", &xf::RewardMarker::abilities, qor::mapedit::FieldKind::Ability},
         {"Field guides", &xf::RewardMarker::guides, qor::mapedit::FieldKind::GuideCreature}}};
    for (const List& l : all) {
        ImGui::PushID(l.title);
        ImGui::TextUnformatted(l.title);
        const std::vector<std::string>& entries = record.*(l.member);
        const auto edit = [&](const std::string& label, const std::function<void(std::vector<std::string>&)>& f) {
            editObject(id, label, [&](DocObject& o) { f(std::get<xf::RewardMarker>(o.xfer).*(l.member)); });
        };
        for (std::size_t i = 0; i < entries.size(); ++i) {
            ImGui::PushID(static_cast<int>(i));
            ImGui::Bullet();
            ImGui::TextUnformatted(entries[i].c_str());
            ImGui::SameLine();
            const bool remove = ImGui::SmallButton("x");
            ImGui::PopID();
            if (remove)
                edit(std::string("Remove from ") + l.title,
                     [&](auto& s) { s.erase(s.begin() + static_cast<std::ptrdiff_t>(i)); });
        }
        std::string added;
        ImGui::SetNextItemWidth(200 * scale());
        if (namePicker("##add", added, qor::mapedit::fieldChoices(l.kind, fieldContext, "", 0), false, false) &&
            !added.empty() && std::find(entries.begin(), entries.end(), added) == entries.end())
            edit(std::string("Add to ") + l.title, [&](auto& s) { s.push_back(added); });
        ImGui::PopID();
    }
}

} // namespace qorsdl
