// The Map Info window: the map's header record (title, credits, game types,
// the info version with its recommended players or quest intro), its
// ambient light and its intro text. Each field commits one edit when the
// user finishes with it. The window holds the map information's session
// lock while it is open; without it every field is shown disabled.

#include "qorsdl/src/editor/markers/marker_tools.h"

#include "mapedit/commands/cp1252.h"
#include "mapedit/commands/labels.h"
#include "mapedit/commands/marker_options.h"
#include "qor/things/thing_db.h"
#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/editor/core/panel_windows.h"
#include "qorsdl/src/map_view/map_view.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <cstring>

namespace qorsdl {
namespace {

qor::mapedit::ElementKey mapInfoKey() {
    return qor::mapedit::elementKey(qor::mapedit::ElementKind::MapInfo);
}

// A fixed field's text: its bytes up to the first NUL, as UTF-8.
template <std::size_t N>
std::string fieldText(const std::array<char, N>& field) {
    const char* end = std::find(field.begin(), field.end(), '\0');
    return qor::mapedit::fromCp1252(field.data(), static_cast<std::size_t>(end - field.begin()));
}

std::string beforeNul(const std::string& bytes) {
    return bytes.substr(0, bytes.find('\0'));
}

std::uint8_t shownComponent(std::uint32_t v) {
    return v > 255 ? 255 : static_cast<std::uint8_t>(v);
}

const char* versionName(std::uint16_t version) {
    if (version == 2)
        return "2: recommended players";
    if (version == 3)
        return "3: quest intro";
    return nullptr;
}

} // namespace

bool MarkerTools::applyMapInfo(const qor::map::MapInfo& info, const std::string& label) {
    return editor.apply(qor::mapedit::makeEdit(label, qor::mapedit::MapInfoOp{info}));
}

template <std::size_t N>
void MarkerTools::mapInfoTextRow(const char* label, const char* hint, std::array<char, N> qor::map::MapInfo::*field,
                                 bool multiline, float height) {
    fieldLabel(label, hint);
    const std::string id = std::string("##mi") + label;
    std::string bytes;
    if (!mapTextField(id.c_str(), fieldText(editor.document.info.*field), N - 1, bytes, multiline, height))
        return;
    qor::map::MapInfo copy = editor.document.info;
    std::array<char, N>& target = copy.*field;
    target.fill('\0');
    std::copy_n(bytes.begin(), std::min(bytes.size(), N - 1), target.begin());
    applyMapInfo(copy, std::string("Map info: ") + label);
}

void MarkerTools::syncLocks() {
    syncGroupLocks();
    const qor::mapedit::ElementKey key = mapInfoKey();
    if (!mapInfoWindowOpen) {
        if (editor.heldElements.contains(key))
            editor.holdElement(key, false);
        return;
    }
    // Asking first keeps a lock another editor holds from being asked for
    // (and refused, with a status line) every frame.
    if (!editor.heldElements.contains(key) && !editor.heldByOther(key))
        editor.holdElement(key, true);
}

void MarkerTools::mapInfoPanel() {
    editor::PanelWindows windows(editor);
    const float s = scale();
    ImGui::SetNextWindowSize(ImVec2(420 * s, 640 * s), ImGuiCond_FirstUseEver);
    if (!windows.begin("Map Info", &mapInfoWindowOpen)) {
        windows.end();
        return;
    }
    const qor::mapedit::ElementKey key = mapInfoKey();
    const bool held = editor.heldElements.contains(key);
    if (!held) {
        const auto holder = editor.lockTable.holder(key);
        const std::string name = holder ? editor.editorName(*holder) : std::string("another editor");
        ImGui::TextColored(editor.themeColour(2), "Being edited by %s.", name.c_str());
    }
    ImGui::BeginDisabled(!held);
    const qor::map::MapInfo& info = editor.document.info;

    ImGui::SeparatorText("About the map");
    mapInfoTextRow("Title", "The name the game's map lists show (63 bytes).", &qor::map::MapInfo::title);
    mapInfoTextRow("Description", "Shown with the map in the game's lists (511 bytes).",
                   &qor::map::MapInfo::description, true, 90 * s);
    mapInfoTextRow("Version", "The map's own version text (15 bytes).", &qor::map::MapInfo::versionText);
    mapInfoTextRow("Date", "Free text (31 bytes).", &qor::map::MapInfo::date);
    mapInfoTextRow("Copyright", "127 bytes.", &qor::map::MapInfo::rights);

    ImGui::SeparatorText("Authors");
    mapInfoTextRow("Author", "63 bytes.", &qor::map::MapInfo::author);
    mapInfoTextRow("E-mail", "63 bytes.", &qor::map::MapInfo::email);
    mapInfoTextRow("Second author", "127 bytes.", &qor::map::MapInfo::author2);
    mapInfoTextRow("Second e-mail", "127 bytes.", &qor::map::MapInfo::email2);

    ImGui::SeparatorText("Game types");
    hoverHint("The modes the map offers (a bitfield: any number of them). The game's map lists filter by these bits.");
    std::uint32_t bit = 0;
    bool on = false;
    if (flagsEditor("gametypes", qor::mapedit::gameTypeOptions(), info.gameTypes, 0, bit, on)) {
        qor::map::MapInfo copy = info;
        copy.gameTypes = on ? copy.gameTypes | bit : copy.gameTypes & ~bit;
        applyMapInfo(copy, fmt::format("Map info: {} game type 0x{:X}", on ? "add" : "remove", bit));
    }

    ImGui::SeparatorText("Version and players");
    fieldLabel("Info version",
               "Version 2 stores the recommended players; version 3 stores the quest intro title and picture instead "
               "(the game's own save writes 3). Changing it keeps the other fields.");
    const char* named = versionName(info.version);
    const std::string preview = named ? std::string(named) : fmt::format("{} (as stored)", info.version);
    if (ImGui::BeginCombo("##miversion", preview.c_str())) {
        for (std::uint16_t v : {std::uint16_t{2}, std::uint16_t{3}})
            if (ImGui::Selectable(versionName(v), info.version == v) && info.version != v) {
                qor::map::MapInfo copy = editor.document.info;
                copy.version = v;
                applyMapInfo(copy, fmt::format("Map info: version {}", v));
            }
        ImGui::EndCombo();
    }
    if (editor.document.info.version == 2) {
        const qor::map::MapInfo& now = editor.document.info;
        std::int32_t value = 0;
        fieldLabel("Min players", "Recommended, shown in the game's lists (stored only in version 2).");
        if (intField("##minp", now.minPlayers, value, 0, 255)) {
            qor::map::MapInfo copy = now;
            copy.minPlayers = static_cast<std::uint8_t>(value);
            applyMapInfo(copy, fmt::format("Map info: min players {}", value));
        }
        fieldLabel("Max players", "Recommended (stored only in version 2).");
        if (intField("##maxp", editor.document.info.maxPlayers, value, 0, 255)) {
            qor::map::MapInfo copy = editor.document.info;
            copy.maxPlayers = static_cast<std::uint8_t>(value);
            applyMapInfo(copy, fmt::format("Map info: max players {}", value));
        }
        if (editor.document.info.maxPlayers < editor.document.info.minPlayers)
            ImGui::TextColored(editor.themeColour(1), "The minimum is above the maximum.");
    } else {
        ImGui::TextDisabled("Recommended players are stored only in version 2 (the game reads 2 / 16 here).");
    }
    if (editor.document.info.version == 3) {
        std::string bytes;
        fieldLabel("Quest intro",
                   "The quest intro's title (31 bytes: the game reads it into a 32-byte buffer without "
                   "a check).");
        const std::string title = beforeNul(editor.document.info.questTitle);
        if (mapTextField("##qintro", qor::mapedit::fromCp1252(title), 31, bytes)) {
            qor::map::MapInfo copy = editor.document.info;
            copy.questTitle = bytes;
            applyMapInfo(copy, "Map info: quest intro");
        }
        sameLineIfFits("Texts...");
        if (ImGui::SmallButton("Texts..."))
            openGameTexts(editor, title, [this](const std::string& label) {
                // A label is the table's 8-bit name: stored as it is, cut
                // to the field's room.
                std::string name = label;
                std::erase(name, '\0');
                if (name.size() > 31)
                    name.resize(31);
                qor::map::MapInfo copy = editor.document.info;
                copy.questTitle = name;
                applyMapInfo(copy, "Map info: quest intro");
            });
        hoverHint("Pick a label from the game's texts.");

        fieldLabel("Quest picture",
                   "The quest intro's picture: one of thing.bin's named images, by name (31 bytes: "
                   "the game reads it into a 32-byte buffer without a check). A name the game hasn't "
                   "shows WarriorChapterBegin8.");
        const std::string picture = beforeNul(editor.document.info.questPicture);
        if (mapTextField("##qgraphic", qor::mapedit::fromCp1252(picture), 31, bytes)) {
            qor::map::MapInfo copy = editor.document.info;
            copy.questPicture = bytes;
            applyMapInfo(copy, "Map info: quest picture");
        }
        sameLineIfFits("Pictures...");
        if (ImGui::SmallButton("Pictures..."))
            questPicturesWindowOpen = true;
        hoverHint("Browse the game's pictures with thumbnails (a click sets the field).");
        const std::string shown = beforeNul(editor.document.info.questPicture);
        if (!shown.empty()) {
            bool known = false;
            if (const qor::things::ThingDb* db = editor.context.things)
                known = std::any_of(db->images.begin(), db->images.end(),
                                    [&](const qor::things::ImageRecord& r) { return r.name == shown; });
            if (!known)
                ImGui::TextColored(editor.themeColour(1),
                                   "Not one of the game's named images: it shows WarriorChapterBegin8.");
        }
    } else {
        ImGui::TextDisabled("The quest intro title and picture are stored only in version 3.");
    }

    ImGui::SeparatorText("Light and intro");
    fieldLabel("Ambient light",
               "The map's light where the view's centre (the player) is outside every polygon (AmbientData). Inside a "
               "polygon the game lights the whole view with that polygon's own ambient light instead, so on a map "
               "whose polygons cover the play area (most stock maps) this one never shows. The Lighting Preview layer "
               "(L) shows the light the game would use where the view's centre is.");
    const qor::map::AmbientData& ambient = editor.document.ambientData;
    std::array<std::uint8_t, 3> colour{};
    if (colorField("##miambient",
                   {shownComponent(ambient.red), shownComponent(ambient.green), shownComponent(ambient.blue)},
                   colour)) {
        qor::map::AmbientData changed = ambient;
        changed.red = colour[0];
        changed.green = colour[1];
        changed.blue = colour[2];
        editor.apply(qor::mapedit::makeEdit("Map ambient light", qor::mapedit::AmbientOp{changed}));
    }
    if (editor.settings.layers.lighting) {
        const std::size_t count = editor.document.polygons.polygons.size();
        const std::uint32_t region = editor.mapView ? editor.mapView->lastRegion_ : 0;
        if (region != 0 && region <= count) {
            const std::string name =
                qor::mapedit::fromCp1252(beforeNul(editor.document.polygons.polygons[region - 1].name));
            ImGui::PushStyleColor(ImGuiCol_Text, editor.themeColour(1));
            ImGui::TextWrapped("The view's centre is in polygon %u (%s): its ambient light shows there, not this one.",
                               region, name.c_str());
            ImGui::PopStyleColor();
        }
    } else {
        ImGui::TextDisabled("Turn on the Lighting Preview layer (L) to see it on the map.");
    }

    ImGui::TextDisabled("Intro text (shown when the map starts)");
    std::string introBytes;
    if (mapTextField("##intro", qor::mapedit::fromCp1252(beforeNul(editor.document.mapIntro.text)), 65535, introBytes,
                     true, 110 * s)) {
        qor::map::MapIntro intro = editor.document.mapIntro;
        intro.text = introBytes;
        editor.apply(qor::mapedit::makeEdit("Map intro text", qor::mapedit::MapIntroOp{intro}));
    }

    ImGui::PushStyleColor(ImGuiCol_Header, editor.themeColour(19));
    ImGui::PushStyleColor(ImGuiCol_HeaderHovered, editor.themeColour(20));
    ImGui::PushStyleColor(ImGuiCol_HeaderActive, editor.themeColour(21));
    const bool advanced = ImGui::CollapsingHeader("Advanced");
    ImGui::PopStyleColor(3);
    if (advanced) {
        const qor::map::MapInfo& now = editor.document.info;
        const auto set = std::count_if(now.unusedText.begin(), now.unusedText.end(), [](char c) { return c != 0; });
        ImGui::TextWrapped(
            "The 256-byte field after the second e-mail: the game reads it and never uses it. Kept as stored (%td "
            "bytes set).",
            set);
        if (set > 0)
            ImGui::TextDisabled("Text: %s", fieldText(now.unusedText).c_str());
        ImGui::TextDisabled("Raw flags: %s", fmt::format("0x{:X}", now.gameTypes).c_str());
    }
    ImGui::EndDisabled();
    windows.end();
}

} // namespace qorsdl
