// The record panel's form for an object type: its lines with their values,
// locks and reach, "Add a line...", and the new types of the pack, with the
// "New type" dialog that makes one.
#include "qorcontent/packs/field_checks.h"
#include "qorcontent/textures/image_drawing.h"
#include "qorcontent/views/content_panels.h"
#include "qorcontent/views/record_forms.h"
#include "qorcontent/views/workspace.h"

#include "qor/content/table_patch.h"
#include "qor/content/thing_patch_apply.h"
#include "qor/content/thing_patch_rules.h"
#include "qor/core/ascii_case.h"
#include "qorsdl/src/imgui_host/theme.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <cfloat>

namespace videotools::gui {

namespace {

constexpr std::size_t kNameBytes = 63;

std::string cut(std::string text, std::size_t bytes) {
    if (text.size() <= bytes)
        return text;
    std::size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    text.resize(end);
    return text;
}

std::string trimmedCopy(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return std::string(text);
}

bool isMonster(const qor::things::ThingType& type) {
    const auto at = std::find(qor::things::classNames.begin(), qor::things::classNames.end(), "MONSTER");
    if (at == qor::things::classNames.end())
        return false;
    return (type.classBits() >> (at - qor::things::classNames.begin())) & 1;
}

std::string thingScopeText(const content::FieldDoc& doc) {
    const content::Scope scope = content::scopeOf(doc);
    return fmt::format("{}: {}", content::scopeName(scope), content::scopeHelp(scope));
}

} // namespace

bool RecordPanel::thingForm(const content::RecordRef& key) {
    if (key.kind != content::RecordKind::Type)
        return false;
    Workspace& w = *workspace;
    content::PackEditor& pack = w.pack;
    const auto& palette = qorsdl::editor::palette();
    const ImGuiStyle& style = ImGui::GetStyle();
    const qor::things::ThingDb* db = pack.workingContent();
    if (!pack.stockThings || !db || key.id >= db->types.size()) {
        ImGui::TextColored(palette.colours[0], "thing.bin didn't load.");
        return true;
    }
    // Copies: an edit in this frame rebuilds the working database.
    const qor::things::ThingType type = db->types[key.id];
    const bool isNew = pack.isNewType(type.name);
    const qor::things::ThingType* own =
        key.id < pack.stockThings->types.size() ? &pack.stockThings->types[key.id] : nullptr;
    const int number = static_cast<int>(key.id) + 1;

    if (isNew) {
        const auto made = std::find_if(pack.newTypes.begin(), pack.newTypes.end(),
                                       [&](const content::NewType& t) { return t.name == type.name; });
        const std::string like = made == pack.newTypes.end() ? "?" : made->like;
        ImGui::TextColored(palette.colours[1], "Type %d: new in this pack, made like %s.", number, like.c_str());
        ImGui::SameLine();
        if (ImGui::SmallButton("Remove this new type")) {
            const std::string problem = pack.removeNewType(type.name);
            if (!problem.empty())
                w.session->fail(problem);
            return true;
        }
        ImGui::TextDisabled(
            "It goes after thing.bin's types. Its CLASS, XFER, FLAGS, COLLIDE and MENUICON are its "
            "own to choose.\nA game hosted with this pack lets in only QoR Core games with the same "
            "pack (stock players can't join it).");
        if (isMonster(type)) {
            const qor::content::TableText* monsters = pack.tableFor(1);
            if (monsters && !qor::content::findTableRecord(*monsters, type.name, {}))
                ImGui::TextColored(palette.colours[5],
                                   "monster.bin has no %s: as a monster it has only its own lines' numbers (no "
                                   "strength, speed\nor spells of monster.bin's). A record for it in the pack's "
                                   "monster.patch gives it some.",
                                   type.name.c_str());
        }
    } else {
        ImGui::TextDisabled("Type %d: its number in thing.bin, which maps and the network use (types are never moved).",
                            number);
        ImGui::SameLine();
        if (ImGui::SmallButton("New type like this...")) {
            newTypeName = cut(type.name + "2", kNameBytes);
            newTypeLike = type.name;
            ImGui::OpenPopup("New type");
        }
        ImGui::SetItemTooltip("A new type for this pack: a copy of %s that chooses its own lines, CLASS too.",
                              type.name.c_str());
    }
    newTypePopup();

    if (pack.folder.empty())
        ImGui::TextColored(palette.colours[5],
                           "Changes go into a content pack: pick one at the top (or make one) before you save.");

    const std::vector<std::string> keys = thingFormKeys(type, pack.thingEdits);
    const ImGuiTableFlags flags =
        ImGuiTableFlags_Resizable | ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerV | ImGuiTableFlags_ScrollY;
    const float playRoom = ImGui::CalcTextSize("Play").x + 2 * style.FramePadding.x + style.ItemSpacing.x;
    if (ImGui::BeginTable("thingForm", 4, flags, ImVec2(-FLT_MIN, -1.6f * ImGui::GetFrameHeightWithSpacing()))) {
        ImGui::TableSetupScrollFreeze(0, 1);
        ImGui::TableSetupColumn("Field", ImGuiTableColumnFlags_WidthFixed,
                                ImGui::CalcTextSize("LIGHTINTENSITY__").x + 8);
        ImGui::TableSetupColumn("Value", ImGuiTableColumnFlags_WidthStretch);
        ImGui::TableSetupColumn("Read by", ImGuiTableColumnFlags_WidthFixed, ImGui::CalcTextSize("server").x + 12);
        ImGui::TableSetupColumn("", ImGuiTableColumnFlags_WidthFixed,
                                ImGui::CalcTextSize("Revert").x + ImGui::CalcTextSize("Remove").x + 24);
        ImGui::TableHeadersRow();
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const std::string& rowKey = keys[i];
            const content::FieldDoc* doc = content::findThingFieldDoc(rowKey);
            const content::ThingEdit* change = pack.findThingEdit(type.name, rowKey);
            const std::optional<std::string> current = qor::content::imageKeyValue(type, rowKey);
            const std::optional<std::string> game =
                own ? qor::content::imageKeyValue(*own, rowKey) : std::optional<std::string>();
            const bool locked = !isNew && qor::content::isFixedTypeKey(rowKey);
            const bool menuIcon = qor::equalsIgnoringCase(rowKey, "MENUICON");
            const bool imageRow = menuIcon || qor::equalsIgnoringCase(rowKey, "PRETTYIMAGE");
            const bool isDraw = qor::equalsIgnoringCase(rowKey, "DRAW");
            // A new type chooses its own pictures: its image rows always show.
            if (imageRow && !isNew && !current && !game && !change)
                continue;
            ImGui::PushID(static_cast<int>(i));
            ImGui::TableNextRow();

            ImGui::TableNextColumn();
            ImGui::AlignTextToFramePadding();
            if (change)
                ImGui::TextColored(palette.colours[9], "%s *", rowKey.c_str());
            else if (doc)
                ImGui::TextUnformatted(rowKey.c_str());
            else
                ImGui::TextColored(palette.colours[7], "%s", rowKey.c_str());
            if (ImGui::IsItemHovered()) {
                if (doc) {
                    const content::Scope scope = content::scopeOf(*doc);
                    const std::string tip = fmt::format("{}\n\nReach: {}. {}", doc->help, content::scopeName(scope),
                                                        content::scopeHelp(scope));
                    ImGui::SetTooltip("%s", tip.c_str());
                } else {
                    ImGui::SetTooltip("QoR Core doesn't read this key.");
                }
            }

            ImGui::TableNextColumn();
            if (change && !change->value) {
                ImGui::AlignTextToFramePadding();
                ImGui::TextDisabled("(removed; the game's own: %s)", game ? game->c_str() : "none");
            } else if (isDraw) {
                ImGui::AlignTextToFramePadding();
                ImGui::TextDisabled("%s (%zu bytes of animation data; shown in Preview and Sprites)",
                                    type.draw ? type.draw->kindName.c_str() : "?",
                                    type.draw ? type.draw->bytes.size() : std::size_t{0});
            } else if (!change && locked) {
                ImGui::AlignTextToFramePadding();
                ImGui::TextUnformatted(current ? current->c_str() : "");
                ImGui::SameLine();
                ImGui::TextDisabled("(locked)");
                ImGui::SetItemTooltip(
                    "A type's %s never changes: every player's game and the maps read its objects "
                    "by it.\nA new type (New type like this...) chooses its own.",
                    rowKey.c_str());
            } else {
                const bool sound = doc && doc->kind == content::FieldKind::soundName;
                content::FieldDoc plain;
                plain.key = rowKey;
                const float square = ImGui::GetFrameHeight();
                const float width = sound ? -playRoom : imageRow ? -(square + style.ItemSpacing.x) : -FLT_MIN;
                const std::string shownValue = current.value_or(std::string());
                std::string typed;
                if (valueEditor(sound ? doc : &plain, shownValue, typed, width)) {
                    const std::string problem = pack.setThingValue(type.name, rowKey, typed);
                    if (!problem.empty())
                        w.session->fail(problem);
                }
                if (current != game && ImGui::IsItemHovered())
                    ImGui::SetTooltip("The game's own: %s", game ? game->c_str() : "(none)");
                if (imageRow && current) {
                    ImGui::SameLine();
                    const ImVec2 at = ImGui::GetCursorScreenPos();
                    ImGui::Dummy(ImVec2(square, square));
                    const std::int32_t image = shownImage(*db, menuIcon ? type.menuIcon : type.prettyImage);
                    if (image >= 0)
                        drawFitted(ImGui::GetWindowDrawList(), w.session->bagTextures.get(image), false, at,
                                   ImVec2(square, square));
                }
                if (sound && current && !current->empty()) {
                    ImGui::SameLine();
                    if (ImGui::SmallButton("Play"))
                        w.playSound(*current);
                }
                if (doc && current && current != game) {
                    const std::string problem = content::checkFieldValue(*doc, *current);
                    if (!problem.empty())
                        ImGui::TextColored(palette.colours[1], "%s", problem.c_str());
                }
            }

            ImGui::TableNextColumn();
            ImGui::AlignTextToFramePadding();
            if (doc && doc->readBy != content::ReadBy::none) {
                if (doc->structural) {
                    ImGui::TextColored(palette.colours[0], "both!");
                } else {
                    const std::string_view name = content::readByName(doc->readBy);
                    ImGui::TextColored(readerColor(doc->readBy), "%.*s", static_cast<int>(name.size()), name.data());
                }
                if (ImGui::IsItemHovered())
                    ImGui::SetTooltip("%s", thingScopeText(*doc).c_str());
            } else if (doc) {
                ImGui::TextDisabled("nothing");
                const std::string help(doc->help);
                ImGui::SetItemTooltip("%s", help.c_str());
            } else {
                ImGui::TextDisabled("nothing");
            }

            ImGui::TableNextColumn();
            if (change) {
                if (ImGui::SmallButton("Revert"))
                    pack.removeThingEdit(static_cast<std::size_t>(change - pack.thingEdits.data()));
            } else if (current && !locked && !isDraw) {
                if (ImGui::SmallButton("Remove")) {
                    const std::string problem = pack.removeThingKey(type.name, rowKey);
                    if (!problem.empty())
                        w.session->fail(problem);
                }
                ImGui::SetItemTooltip("Removes every %s line of this type", rowKey.c_str());
            }
            ImGui::PopID();
        }
        ImGui::EndTable();
    }

    // "Add a line...": a key of the field table the rows lack.
    ImGui::SetNextItemWidth(ImGui::CalcTextSize("LIGHTINTENSITY__").x);
    if (ImGui::BeginCombo("##newKey", pendingKey.empty() ? "Add a line..." : pendingKey.c_str())) {
        const std::vector<std::string_view> offered = addableKeys(keys, isNew);
        for (std::size_t i = 0; i < offered.size(); ++i) {
            const std::string offeredKey(offered[i]);
            ImGui::PushID(static_cast<int>(i));
            if (ImGui::Selectable(offeredKey.c_str(), qor::equalsIgnoringCase(offeredKey, pendingKey)))
                pendingKey = cut(offeredKey, kNameBytes);
            if (const content::FieldDoc* doc = content::findThingFieldDoc(offeredKey)) {
                const std::string help(doc->help);
                ImGui::SetItemTooltip("%s", help.c_str());
            }
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    ImGui::SameLine();
    ImGui::SetNextItemWidth(-(ImGui::CalcTextSize("Add").x + 2 * style.FramePadding.x + style.ItemSpacing.x));
    const bool entered = inputStringWithHint("##newValue", "value", pendingValue, ImGuiInputTextFlags_EnterReturnsTrue);
    ImGui::SameLine();
    ImGui::BeginDisabled(pendingKey.empty());
    const bool add = ImGui::Button("Add");
    ImGui::EndDisabled();
    if ((add || entered) && !pendingKey.empty()) {
        const std::string problem = pack.setThingValue(type.name, pendingKey, pendingValue);
        if (!problem.empty()) {
            w.session->fail(problem);
        } else {
            pendingKey.clear();
            pendingValue.clear();
        }
    }
    return true;
}

void RecordPanel::newTypePopup() {
    ImGui::SetNextWindowSize(ImVec2(0, 0));
    if (ImGui::BeginPopupModal("New type", nullptr, ImGuiWindowFlags_AlwaysAutoResize))
        newTypeDialog();
}

void RecordPanel::newTypeDialog() {
    const auto& palette = qorsdl::editor::palette();
    ImGui::Text(
        "A new object type for this pack, made like %s: its lines, animation and pictures, which you then "
        "change.",
        newTypeLike.c_str());
    ImGui::TextColored(palette.colours[1],
                       "A pack that adds types changes the game's list of types, which games send each other by "
                       "number:\na game hosted with it lets in only QoR Core games with the same pack. Stock "
                       "players, and QoR Core\nplayers without the pack, can't join it.");
    if (ImGui::IsWindowAppearing()) {
        ImGui::SetKeyboardFocusHere();
        newTypeError.clear();
    }
    ImGui::SetNextItemWidth(320 * workspace->session->scale());
    const bool entered = inputString("Name", newTypeName, ImGuiInputTextFlags_EnterReturnsTrue);
    newTypeName = cut(newTypeName, kNameBytes);
    ImGui::TextDisabled("Letters, digits and '_', starting with a letter; a name no type has.");
    if (!newTypeError.empty())
        ImGui::TextColored(palette.colours[0], "%s", newTypeError.c_str());
    if (ImGui::Button("Add") || entered) {
        newTypeError = workspace->pack.addNewType(newTypeName, newTypeLike);
        if (newTypeError.empty()) {
            workspace->typeToSelect = trimmedCopy(newTypeName);
            ImGui::CloseCurrentPopup();
        }
    }
    ImGui::SameLine();
    if (ImGui::Button("Cancel"))
        ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
}

} // namespace videotools::gui
