#pragma once

// A live window of a window tree, built from a description. It owns its
// children; everything else it points to it does not own. Screens read and
// write the fields directly.

#include "qorsdl/src/gui/window_desc.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qorsdl::gui {

class Window;
class WindowSet;
class Painter;

// Message codes a control reports to its parent's handler.
inline constexpr int kMouseOn = 0x4005;       // onto a tracking button
inline constexpr int kMouseOff = 0x4006;      // off it
inline constexpr int kClick = 0x4007;         // a click or a choice
inline constexpr int kSliderMoved = 0x4009;   // a slider's value changed
inline constexpr int kReturnPressed = 0x401F; // Return in an entry field

// Run-time bits of `state`.
inline constexpr std::uint32_t kLit = 0x2;
inline constexpr std::uint32_t kPressed = 0x4; // pressed, checked or chosen

// Ids of a dialog's title, message and buttons in the stock dialog file.
inline constexpr std::uint32_t kDialogTitleId = 4005;
inline constexpr std::uint32_t kDialogMessageId = 4004;
inline constexpr std::uint32_t kDialogOkId = 4001;
inline constexpr std::uint32_t kDialogCancelId = 4002;
inline constexpr std::uint32_t kDialogNoId = 4006;
inline constexpr std::uint32_t kDialogYesId = 4007;

// A dialog's button mask: which of its four buttons show.
namespace dialog_button {
inline constexpr unsigned kOk = 0x1, kCancel = 0x2, kYes = 0x8, kNo = 0x10;
}

using MessageHandler = std::function<void(Window& receiver, int message, Window& sender)>;
using DrawHandler = std::function<void(Window&, Painter&)>;

// One row of a list box; a tab splits its text into two columns.
struct ListRow {
    std::string text; // UTF-8
    std::uint32_t colour = 0;
    bool marked = false;
    std::int32_t height = 0; // recomputed at every draw
};

class Window {
public:
    // One window without its children.
    Window(const WindowDesc& desc, Window* parent, WindowSet& set);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // The window with that id in this subtree (this one first, depth first).
    Window* find(std::uint32_t wanted);
    void show(bool visible);
    // x and y plus those of every ancestor, in layout pixels.
    void screenPosition(int& sx, int& sy) const;
    // Reports a message to the parent's handler, when there is one.
    void notify(int message);
    // Sets largeFont of the dialog's title, then of its message.
    void setDialogFont(bool large);
    // Shows the dialog's buttons in the mask (dialog_button bits) and hides
    // the others.
    void showDialogButtons(unsigned buttons);
    // The window under a layout point within this subtree, or null.
    Window* hitTest(int px, int py, bool enabledOnly);

    bool has(std::uint32_t flag) const { return (status & flag) != 0; }
    bool enabled() const { return has(status::kEnabled); }
    // Without ENABLED and with `greyed`: drawn in the grey palette.
    bool isGreyed() const { return !enabled() && greyed; }

    std::uint32_t id = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint8_t type = kOtherType;
    std::uint32_t status = 0;
    std::uint32_t style = 0;
    std::uint32_t state = 0;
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
    bool largeFont = false;
    std::string text;
    std::string tooltip;
    WindowData data;
    std::int32_t radioNumber = 0;
    std::vector<ListRow> rows;
    std::int32_t selectedRow = -1;
    std::int32_t topRow = 0;
    std::int32_t tabStop = 100;
    std::int32_t value = 0;
    std::int32_t knobSize = 10;
    std::int32_t progress = 0;
    std::u16string entryText;
    bool entryAllSelected = false; // the whole entry text, as Ctrl+A selects it
    std::uint64_t maxLength = 256;
    std::uint32_t userData = 0;
    bool dropDown = false;
    bool greyed = false;
    Window* parent = nullptr;
    std::vector<std::unique_ptr<Window>> children;
    MessageHandler onMessage;
    DrawHandler onDraw;
};

// The default font of windows built afterwards whose description names
// none: not 0 for the large font. 0 at program start.
void setNewWindowStyle(int style);
// The style of the menus and the editor around the games (a game's own
// windows take 0).
constexpr int kFrontEndWindowStyle = 1;

} // namespace qorsdl::gui
