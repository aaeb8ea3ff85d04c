#include "qorsdl/src/imgui_host/key_names.h"

#include <gtest/gtest.h>

namespace qorsdl::editor {
namespace {

// The names the editor's shortcuts are stored under, whichever panel's
// text editor the key press came through.
TEST(ShortcutKeyName, LettersDigitsFunctionKeysAndPunctuation) {
    ImGui::CreateContext();
    const std::pair<ImGuiKey, const char*> table[] = {
        {ImGuiKey_A, "A"},           {ImGuiKey_Z, "Z"},          {ImGuiKey_0, "0"},
        {ImGuiKey_9, "9"},           {ImGuiKey_F1, "F1"},        {ImGuiKey_F12, "F12"},
        {ImGuiKey_F24, "F24"},       {ImGuiKey_Enter, "Return"}, {ImGuiKey_LeftArrow, "Left"},
        {ImGuiKey_Equal, "="},       {ImGuiKey_Minus, "-"},      {ImGuiKey_Backslash, "\\"},
        {ImGuiKey_GraveAccent, "`"},
    };
    for (const auto& [key, name] : table)
        EXPECT_EQ(shortcutKeyName(key), name) << name;
    EXPECT_EQ(shortcutKeyName(ImGuiKey_None), "None") << "Dear ImGui's own name for the rest";
    ImGui::DestroyContext();
}

} // namespace
} // namespace qorsdl::editor
