#include "qorsdl/src/gui/window_set.h"

namespace qorsdl::gui {

void drawBorder(WindowSet&, Window& window, Painter& painter) {
    int sx = 0, sy = 0;
    window.screenPosition(sx, sy);
    const int w = window.width;
    const int h = window.height;

    const int top = sy - 10;
    const int bottom = sy + h - 10;
    int x = sx + 10;
    for (; x < sx + w - 29; x += 20) {
        painter.image("BorderHorizontal", x, top);
        painter.image("BorderHorizontal", x, bottom);
    }
    if ((sx + w - 10) - x > 9) {
        painter.image("BorderHorizontalShort", x, top);
        painter.image("BorderHorizontalShort", x, bottom);
        x += 10;
    }
    if (x < sx + w - 10) {
        const int e = (sx + w - 10 - x + 1) / 2 * 2;
        painter.image("BorderHorizontalShort", x + e - 10, top);
        painter.image("BorderHorizontalShort", x + e - 10, bottom);
    }

    const int left = sx - 10;
    const int right = sx + w - 10;
    int y = sy + 10;
    for (; y <= sy + h - 30; y += 20) {
        painter.image("BorderVertical", left, y);
        painter.image("BorderVertical", right, y);
    }
    if ((sy + h - 10) - y > 9) {
        painter.image("BorderVerticalShort", left, y);
        painter.image("BorderVerticalShort", right, y);
        y += 10;
    }
    if (y < sy + h - 10) {
        const int e = (sy + h - 10 - y + 1) / 2 * 2;
        painter.image("BorderVerticalShort", left, y + e - 10);
        painter.image("BorderVerticalShort", right, y + e - 10);
    }

    painter.image("BorderCornerUL", sx - 10, sy - 10);
    painter.image("BorderCornerUR", sx + w - 10, sy - 10);
    painter.image("BorderCornerLL", sx - 10, sy + h - 10);
    painter.image("BorderCornerLR", sx + w - 10, sy + h - 10);
}

} // namespace qorsdl::gui
