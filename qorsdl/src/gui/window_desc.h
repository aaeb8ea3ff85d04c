#pragma once

// The description of one window as a window file gives it, with its
// children's descriptions held by value: a plain value that screens copy and
// change before windows are built from it.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qorsdl::gui {

// Window type codes, decided by the header's type word.
enum WindowType : std::uint8_t {
    kUser = 0,
    kPushButton = 1,
    kRadioButton = 2,
    kCheckBox = 3,
    kVertSlider = 4,
    kHorzSlider = 5,
    kScrollListBox = 6,
    kEntryField = 7,
    kStaticText = 8,
    kProgressBar = 9,
    kOtherType = 10,
};

// Status flags ("STATUS").
namespace status {
inline constexpr std::uint32_t kActive = 0x1;
inline constexpr std::uint32_t kToggle = 0x2;
inline constexpr std::uint32_t kDragable = 0x4;
inline constexpr std::uint32_t kEnabled = 0x8;
inline constexpr std::uint32_t kHidden = 0x10;
inline constexpr std::uint32_t kAbove = 0x20;
inline constexpr std::uint32_t kBelow = 0x40;
inline constexpr std::uint32_t kImage = 0x80;
inline constexpr std::uint32_t kTabStop = 0x100;
inline constexpr std::uint32_t kNoInput = 0x200;
inline constexpr std::uint32_t kNoFocus = 0x400;
inline constexpr std::uint32_t kDestroyed = 0x800;
inline constexpr std::uint32_t kBorder = 0x1000;
inline constexpr std::uint32_t kSmoothText = 0x2000;
inline constexpr std::uint32_t kOneLine = 0x4000;
inline constexpr std::uint32_t kNoFlush = 0x8000;
} // namespace status

// Style flags ("STYLE"); of these the toolkit reads only kMouseTrack.
namespace style {
inline constexpr std::uint32_t kMouseTrack = 0x100;
}

// The names of the status and style bits, bit 0 first.
inline constexpr std::array<std::string_view, 16> kStatusNames = {
    "ACTIVE",  "TOGGLE",  "DRAGABLE", "ENABLED",   "HIDDEN", "ABOVE",       "BELOW",    "IMAGE",
    "TABSTOP", "NOINPUT", "NOFOCUS",  "DESTROYED", "BORDER", "SMOOTH_TEXT", "ONE_LINE", "NO_FLUSH"};
inline constexpr std::array<std::string_view, 13> kStyleNames = {
    "PUSHBUTTON", "RADIOBUTTON", "CHECKBOX", "VERTSLIDER", "HORZSLIDER", "SCROLLLISTBOX", "FADELISTBOX",
    "ENTRYFIELD", "MOUSETRACK",  "ANIMATED", "TABSTOP",    "STATICTEXT", "PROGRESSBAR"};

// A colour word: red in bits 0 to 7, green 8 to 15, blue 16 to 23; the
// fourth byte is 1 for "TRANSPARENT".
inline constexpr std::uint32_t kTransparent = 0x01000000;
inline constexpr bool isTransparent(std::uint32_t colour) {
    return (colour >> 24) != 0;
}

struct SliderData {
    std::int32_t minimum = 0;
    std::int32_t maximum = 0;
    bool operator==(const SliderData&) const = default;
};
struct ListBoxData {
    std::int16_t first = 0;
    std::int16_t rowHeight = 0; // read as unsigned by the list
    std::array<std::int32_t, 5> numbers{};
    bool operator==(const ListBoxData&) const = default;
};
struct EntryFieldData {
    std::int16_t first = 0;
    std::int16_t second = 0; // the box's width; -1 when the file gave none
    bool flag = false;       // a password field
    std::int32_t last = 0;
    bool operator==(const EntryFieldData&) const = default;
};
struct StaticTextData {
    bool first = false;  // centred
    bool second = false; // outlined
    std::string word;    // a string-table key that replaces the text
    bool operator==(const StaticTextData&) const = default;
};
struct RadioButtonData {
    std::int32_t number = 0;
    bool operator==(const RadioButtonData&) const = default;
};

// The control numbers of "DATA"; the index is the tag.
using WindowData =
    std::variant<std::monostate, SliderData, ListBoxData, EntryFieldData, StaticTextData, RadioButtonData>;

struct WindowDesc {
    std::uint32_t id = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::string typeName;
    std::uint8_t type = kOtherType;
    std::uint32_t status = 0;
    std::uint32_t style = 0;
    std::int32_t group = 0;
    std::uint32_t enabledColor = 0;
    std::uint32_t disabledColor = 0;
    std::uint32_t hiliteColor = 0;
    std::uint32_t selectedColor = 0;
    std::uint32_t textColor = 0;
    std::uint32_t backgroundColor = 0;
    std::string backgroundImage;
    std::string enabledImage;
    std::string disabledImage;
    std::string hiliteImage;
    std::string selectedImage;
    std::int32_t imageOffsetX = 0;
    std::int32_t imageOffsetY = 0;
    std::string font;
    std::string text;
    std::string tooltip;
    WindowData data;
    std::vector<WindowDesc> children;

    bool operator==(const WindowDesc&) const = default;

    // The description with that id in this subtree, this one first, then
    // each child's subtree depth first; null when there is none. The pointer
    // points into the tree.
    const WindowDesc* find(std::uint32_t wanted) const;
    WindowDesc* find(std::uint32_t wanted);
};

// The type code of a type word (exact match, letter case included); 10 for
// any other word.
std::uint8_t windowTypeByName(std::string_view name);

// The fallback for an empty font value; true for "large" in any letter case;
// false otherwise.
bool isLargeFont(std::string_view font, bool fallback);

} // namespace qorsdl::gui
