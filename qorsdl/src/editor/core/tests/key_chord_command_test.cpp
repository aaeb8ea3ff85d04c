#include "qorsdl/src/editor/core/key_chord_command.h"

#include <gtest/gtest.h>

#include <string>

namespace qorsdl::editor {

using qor::mapedit::parseChord;
namespace {

void addCommand(CommandRegistry& registry, const char* id, const char* chord) {
    Command c;
    c.id = id;
    c.menu = "File";
    c.defaultChord = parseChord(chord).value();
    c.action = [] {};
    registry.add(std::move(c));
}

// Each modifier of the chord counts on its own, so a panel's code editor
// never runs Save As for Save, nor a command for a chord that only shares
// its key.
TEST(CommandOfKeyChord, MatchesEveryModifierAndTheKeysStoredName) {
    CommandRegistry registry;
    addCommand(registry, "file.save", "Ctrl+S");
    addCommand(registry, "file.saveAs", "Ctrl+Shift+S");
    addCommand(registry, "file.close", "Alt+S");
    addCommand(registry, "play.start", "F5");
    addCommand(registry, "view.zoomIn", "Ctrl+=");
    addCommand(registry, "run.line", "Ctrl+Return");
    const struct {
        ImGuiKeyChord chord;
        const char* id;
    } table[] = {
        {ImGuiMod_Ctrl | ImGuiKey_S, "file.save"},
        {ImGuiMod_Ctrl | ImGuiMod_Shift | ImGuiKey_S, "file.saveAs"},
        {ImGuiMod_Alt | ImGuiKey_S, "file.close"},
        {ImGuiKey_F5, "play.start"},
        {ImGuiMod_Ctrl | ImGuiKey_Equal, "view.zoomIn"},
        {ImGuiMod_Ctrl | ImGuiKey_Enter, "run.line"},
        {ImGuiKey_S, ""},
        {ImGuiMod_Shift | ImGuiKey_S, ""},
        {ImGuiMod_Ctrl | ImGuiMod_Alt | ImGuiKey_S, ""},
        {ImGuiMod_Ctrl | ImGuiKey_F5, ""},
    };
    for (const auto& row : table) {
        const Command* found = commandOfKeyChord(registry, row.chord);
        EXPECT_EQ(found ? found->id : std::string(), row.id) << "chord " << row.chord;
    }
}

} // namespace
} // namespace qorsdl::editor
