#pragma once
// How the record forms show and edit one value: the value editor (its widget
// chosen by the value's kind), the table form's value cell with the game's
// own value, the value's check and "Play", and the colour of a field's
// reader. The pure rules behind the widgets stand beside them so that they
// can be checked without a frame. Main thread only.

#include "qorcontent/gamefiles/record_index.h"
#include "qorcontent/packs/field_docs.h"

#include "qor/content/table_text.h"

#include <imgui.h>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace videotools::gui {

struct Workspace;

// A record of a text data table as the record forms address it.
struct TableRef {
    qor::content::TableKind kind = qor::content::TableKind::GameData;
    std::string section; // modifier.bin's section; empty elsewhere
    std::string record;  // empty for gamedata.bin (the key's name is the entry's key)

    bool operator==(const TableRef&) const = default;
};

// The table record a key stands for: weapons, armour and other modifiers of
// modifier.bin, gamedata.bin entries, monsters and sound sets; none for any
// other kind, for a key the record tree lacks, and for a modifier whose
// number lies outside the game files' modifier list.
std::optional<TableRef> tableRef(const Workspace& workspace, const content::RecordRef& key);

// The columns of a table form that show a value: SOLO and ARENA for
// gamedata.bin and monster.bin, the plain value for the others.
std::vector<qor::content::TableMode> tableColumns(qor::content::TableKind kind);

// What the value cell shows when the pack refuses a value, by table kind.
std::string_view refusalMessage(qor::content::TableKind kind);

// The game's sound names (ids 1 to 1022, empty ones left out), sorted
// without regard to letter case, the shorter first where one starts the
// other. Built on the first call and kept for the run.
const std::vector<std::string_view>& sortedSoundNames();
// Those whose lower-cased name holds the lower-cased filter, in that order.
std::vector<std::string_view> soundNamesMatching(std::string_view filter);

// A colour value's three numbers (blank-separated; a missing one is 0),
// each over 255, and the text of a colour picked as 0 to 1 channels.
std::array<float, 3> colourOf(std::string_view text);
std::string colourText(const std::array<float, 3>& rgb);

// A flags value split at '+', each part trimmed, empty and NULL parts left
// out; the parts with `name` ticked on or off (see valueEditor), joined.
std::vector<std::string> flagParts(std::string_view text);
std::string tickedFlags(std::string_view text, std::string_view name, bool on);

// A typed text counts as a change when, trimmed, it differs from the current.
bool typedChange(std::string_view current, std::string_view typed);

// An editable text field over a string that grows as it is typed into (no
// length limit of its own). Answers ImGui::InputText's answer.
bool inputString(const char* label, std::string& text, ImGuiInputTextFlags flags = 0);
bool inputStringMultiline(const char* label, std::string& text, ImVec2 size, ImGuiInputTextFlags flags = 0);
bool inputStringWithHint(const char* label, const char* hint, std::string& text, ImGuiInputTextFlags flags = 0);

// One value's editor, ImGui id "##v", `width` wide (a negative width leaves
// that much room at the right). True when the user changed the value this
// frame, the new text then in `out`.
bool valueEditor(const content::FieldDoc* doc, const std::string& current, std::string& out, float width);

// What one value cell of the table form works on.
struct ValueCell {
    std::string_view key;
    const qor::content::TableRecord* working = nullptr; // the game's record with the pack's changes
    const qor::content::TableRecord* own = nullptr;     // the game's own record, or null
    const content::FieldDoc* doc = nullptr;
    const TableRef* ref = nullptr;
    Workspace* workspace = nullptr;
};
// The cell of one column: the editor, "(not set)", "Play", the game's own
// value as a tooltip and the value's check; a change goes into the pack.
void valueCell(const ValueCell& cell, qor::content::TableMode column);

// The colour of a field's reader: server blue, client green, both orange,
// anything else the disabled-text colour.
ImVec4 readerColor(content::ReadBy readBy);

// The ASCII case-blind search of a key among keys.
bool holdsKeyNoCase(std::span<const std::string> keys, std::string_view key);

} // namespace videotools::gui
