#pragma once

// Controls of the fixture window files: every one enabled, on a transparent
// background, in the colours of its file's look. The menus' files and the
// host's settings window files are built from the grey look's builders; the
// other screens' files build theirs on control().

#include "qorsdl/src/gui/window_desc.h"

#include <cstdint>
#include <string>

namespace qor::testdata {

namespace wnd {
// The colours of a control's faces and text.
struct Look {
    std::uint32_t enabled = 0;
    std::uint32_t disabled = 0;
    std::uint32_t hilite = 0;
    std::uint32_t selected = 0;
    std::uint32_t text = 0;
};
// The menus' and the settings window's controls: grey faces, white text.
inline constexpr Look kGreyLook{0x606060, 0x303030, 0xA0A0A0, 0x202020, 0xFFFFFF};
// The key-binding and trade screens' controls: lighter grey faces.
inline constexpr Look kLightGreyLook{0x808080, 0x404040, 0xC0C0C0, 0x202020, 0xFFFFFF};

// An enabled control of that type (user window to static text) with the
// type's word and style bit, and a static text's empty data;
// std::invalid_argument for another type.
qorsdl::gui::WindowDesc control(std::uint32_t id, int x, int y, int w, int h, std::uint8_t type,
                                const Look& look = kGreyLook);

// One control of each kind; every one enabled, in the fixture's colours.
qorsdl::gui::WindowDesc user(std::uint32_t id, int x, int y, int w, int h);
qorsdl::gui::WindowDesc button(std::uint32_t id, int x, int y, int w, int h, const std::string& text = "");
qorsdl::gui::WindowDesc check(std::uint32_t id, int x, int y, int w, int h, const std::string& text = "");
qorsdl::gui::WindowDesc radio(std::uint32_t id, int x, int y, int w, int h, int group);
// A static text: its key is also its data's word, which the text shows; no face.
qorsdl::gui::WindowDesc label(std::uint32_t id, int x, int y, int w, int h, const std::string& text = "");
qorsdl::gui::WindowDesc list(std::uint32_t id, int x, int y, int w, int h);
// maxUnits: the most UTF-16 units it takes.
qorsdl::gui::WindowDesc entry(std::uint32_t id, int x, int y, int w, int h, int maxUnits = 31);
qorsdl::gui::WindowDesc vslider(std::uint32_t id, int x, int y, int w, int h, int minimum = 0, int maximum = 100);
} // namespace wnd

} // namespace qor::testdata
