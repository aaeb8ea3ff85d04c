#include "qorsdl/src/gui/controls.h"
#include "qorsdl/src/gui/window_set.h"

#include <algorithm>

namespace qorsdl::gui {

std::int64_t listRowHeight(const Window& list) {
    std::int64_t d = list.largeFont ? kLargeLineHeight : kSmallLineHeight;
    if (const auto* data = std::get_if<ListBoxData>(&list.data))
        d = std::max<std::int64_t>(d, static_cast<std::uint16_t>(data->rowHeight));
    return d;
}

namespace {

std::size_t firstRow(const Window& list) {
    return static_cast<std::size_t>(std::max(0, list.topRow));
}

} // namespace

void listBoxRelease(Window& list, Window* hit, int py) {
    if (hit != &list)
        return;
    const Look look(list);
    std::int64_t y0 = look.sy;
    if (!list.text.empty())
        y0 += look.lineHeight + 1;
    const std::int64_t d = listRowHeight(list);
    std::int64_t y = y0;
    for (std::size_t i = firstRow(list); i < list.rows.size(); ++i) {
        const std::int64_t height = list.rows[i].height > 0 ? list.rows[i].height : d;
        y += height + 1;
        if (py < y) {
            if (py >= y0) {
                list.selectedRow = static_cast<std::int32_t>(i);
                list.notify(kClick);
            }
            return;
        }
    }
}

void drawListBox(WindowSet&, Window& list, Painter& painter) {
    const Look look(list);
    if (list.has(status::kImage)) {
        if (list.enabled())
            painter.image(list.backgroundImage, look.sx, look.sy);
        else
            painter.imageDimmed(list.disabledImage, look.sx, look.sy, look.greyed);
    }
    int ly = look.sy;
    int lh = look.h;
    if (!list.text.empty()) {
        painter.text(list.text, look.sx + 1, look.sy, list.largeFont, look.textColour, look.w);
        ly += look.lineHeight + 1;
        lh -= look.lineHeight + 1;
    }
    if (!list.has(status::kImage))
        painter.fill(look.sx, ly, look.w, lh, list.enabled() ? list.backgroundColor : list.disabledColor);
    painter.frame(look.sx, ly, look.w, lh, (list.state & kLit) && list.enabled() ? list.hiliteColor : look.frameColour);

    const int d = static_cast<int>(std::min<std::int64_t>(listRowHeight(list), 65535));
    for (ListRow& row : list.rows) {
        row.height = d;
        if (row.text.find('\t') == std::string::npos && painter.textWidth(row.text, list.largeFont) > look.w - 7)
            row.height = std::max(d, painter.textHeight(row.text, list.largeFont, look.w - 7));
    }
    const std::int64_t bound = std::int64_t{ly} + lh + 1;
    std::int64_t y = ly;
    for (std::size_t i = firstRow(list); i < list.rows.size(); ++i) {
        const ListRow& row = list.rows[i];
        if (y + row.height + 1 > bound)
            break;
        const int top = static_cast<int>(y);
        if (static_cast<std::int64_t>(i) == list.selectedRow || row.marked)
            painter.fill(look.sx, top, look.w, row.height + 1, look.greyed ? kGrey : list.selectedColor);
        const std::uint32_t colour = look.greyed ? kGreyText : row.colour;
        const std::size_t tab = row.text.find('\t');
        if (tab != std::string::npos) {
            painter.text(std::string_view(row.text).substr(0, tab), look.sx + 5, top + 2, list.largeFont, colour, 0);
            painter.text(std::string_view(row.text).substr(tab + 1), look.sx + 5 + list.tabStop, top + 2,
                         list.largeFont, colour, 0);
        } else {
            painter.text(row.text, look.sx + 5, top + 2, list.largeFont, colour, row.height > d ? look.w - 7 : 0);
        }
        y += row.height + 1;
    }
}

} // namespace qorsdl::gui
