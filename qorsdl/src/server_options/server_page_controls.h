#pragma once

// Small reads and writes of the server page's controls, shared by its
// sub-pages and dialogs. Every function takes a window that may be missing
// (a control the stock file lacks) and then does nothing or reads as empty.

#include "qorsdl/src/gui/controls.h"
#include "qorsdl/src/gui/window.h"

#include "qor/strings/text_conversion.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace qorsdl::server_page {

inline bool checked(const gui::Window* w) {
    return w && (w->state & gui::kPressed) != 0;
}
inline void setChecked(gui::Window* w, bool on) {
    if (w)
        w->state = on ? w->state | gui::kPressed : w->state & ~gui::kPressed;
}
inline void setEnabled(gui::Window* w, bool on) {
    if (w)
        w->status = on ? w->status | gui::status::kEnabled : w->status & ~gui::status::kEnabled;
}
inline void show(gui::Window* w, bool shown) {
    if (w)
        w->show(shown);
}
inline bool hasRow(const gui::Window* list) {
    return list && list->selectedRow >= 0 && static_cast<std::size_t>(list->selectedRow) < list->rows.size();
}
// A click on a list whose rows are marked by clicking: the clicked row's mark
// flips, and no row stays selected.
inline void toggleClickedRow(gui::Window& list) {
    if (hasRow(&list)) {
        gui::ListRow& row = list.rows[static_cast<std::size_t>(list.selectedRow)];
        row.marked = !row.marked;
    }
    list.selectedRow = -1;
}

// An entry's text in UTF-8; empty without the entry.
inline std::string entryUtf8(const gui::Window* w) {
    return w ? qor::strings::toUtf8(w->entryText) : std::string();
}
// UTF-8 text into an entry, cut to its maximum length without splitting a
// surrogate pair.
inline void setEntryUtf8(gui::Window* w, std::string_view text) {
    if (w)
        gui::setEntryText(*w, text);
}
inline bool entryEmpty(const gui::Window* w) {
    return !w || w->entryText.empty();
}
// A list slider drawn with the stock slider images.
inline void useSliderImages(gui::Window* slider) {
    if (slider) {
        slider->enabledImage = "UISlider";
        slider->hiliteImage = "UISliderLit";
        slider->status |= gui::status::kImage;
    }
}
// The first row a list shows for its slider's value: the slider's maximum
// stands for the first row, its minimum for the last of `most`.
inline std::int64_t sliderTopRow(std::int64_t value, std::int64_t minimum, std::int64_t maximum, std::int64_t most) {
    const std::int64_t top = (maximum - value) * most / std::max<std::int64_t>(1, maximum - minimum);
    return std::clamp<std::int64_t>(top, 0, most);
}
// A number read as a 32-bit value, kept within 0 and the largest one.
inline std::int32_t nonNegative(long long n) {
    return static_cast<std::int32_t>(std::clamp<long long>(n, 0, std::numeric_limits<std::int32_t>::max()));
}

} // namespace qorsdl::server_page
