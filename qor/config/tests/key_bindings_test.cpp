#include "qor/config/key_bindings.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace qor::config {
namespace {

TEST(KeyBindingTables, NamesAndCodesAreUniqueAndFindTheirRow) {
    std::set<std::string_view> names;
    std::set<std::int32_t> codes;
    for (const KeyRow& row : keyNames) {
        EXPECT_TRUE(names.insert(row.name).second) << row.name;
        EXPECT_TRUE(codes.insert(row.code).second) << row.name;
        EXPECT_EQ(keyByName(row.name), &row);
        EXPECT_EQ(keyByCode(row.code), &row);
        EXPECT_TRUE(row.label.starts_with("keybind:")) << row.name;
    }
    std::set<std::string_view> controls;
    std::set<std::int32_t> ids;
    for (const ControlRow& row : controlNames) {
        EXPECT_TRUE(controls.insert(row.name).second) << row.name;
        EXPECT_TRUE(ids.insert(row.id).second) << row.name;
        EXPECT_EQ(controlByName(row.name), &row);
    }
}

TEST(KeyBindingTables, RowsHoldTheStockCodesAndLabels) {
    const struct {
        std::size_t index;
        const char* name;
        std::int32_t code;
        const char* label;
    } rows[] = {
        {0, "KP0", 0x52, "keybind:Kp0"},
        {14, "KPENTER", 0x9C, "keybind:KpEnter"},
        {16, "ESC", 0x1, "keybind:Esc"},
        {33, "A", 0x1E, "keybind:A"},
        {59, "1", 0x2, "keybind:1"},
        {68, "0", 0xB, "keybind:0"},
        {71, "LEFT_BRACKET", 0x1A, "keybind:["},
        {75, "TICK", 0x29, "keybind:Apos"},
        {89, "RIGHT_CTRL", 0x9D, "keybind:RCtrl"},
        {99, "DEL", 0xD3, "keybind:Del"},
        {100, "MOUSE_BUTTON_LEFT", 0x10000, "keybind:LeftMouse"},
        {104, "MOUSE_WHEEL_DOWN", 0x10004, "keybind:MouseWheelDown"},
        {105, "JOYSTICK_BUTTON_1", 0x20000, "keybind:NA"},
        {117, "JOYSTICK_BUTTON_13", 0x2000C, "keybind:NA"},
    };
    for (const auto& r : rows) {
        ASSERT_LT(r.index, keyNames.size());
        const KeyRow& row = keyNames[r.index];
        EXPECT_EQ(row.name, r.name) << r.index;
        EXPECT_EQ(row.code, r.code) << r.name;
        EXPECT_EQ(row.label, r.label) << r.name;
    }

    const struct {
        std::size_t index;
        const char* name;
        std::int32_t id;
    } controls[] = {{0, "MoveForward", 2},      {1, "Action", 1},  {16, "InvertSpellTarget", 49},
                    {25, "ToggleQuitMenu", 44}, {34, "Laugh", 47}, {39, "ScreenShot", 55}};
    for (const auto& c : controls) {
        EXPECT_EQ(controlNames[c.index].name, c.name) << c.index;
        EXPECT_EQ(controlNames[c.index].id, c.id) << c.name;
    }
}

TEST(KeyBindingTables, LookupsAreExact) {
    for (const char* name : {"w", "Kp0", "ESC ", " ESC", "", "JOYSTICK_BUTTON_14", "W=Jump"})
        EXPECT_EQ(keyByName(name), nullptr) << name;
    for (const char* name : {"moveforward", "MoveForward ", "", "Move"})
        EXPECT_EQ(controlByName(name), nullptr) << name;
    for (std::int32_t code : {0, 0x54, 0x10005, 0x2000D, -1})
        EXPECT_EQ(keyByCode(code), nullptr) << code;
}

} // namespace
} // namespace qor::config
