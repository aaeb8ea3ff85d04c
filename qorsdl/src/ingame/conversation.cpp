// The conversation window: what a talking character says, with the answers
// the host offers.

#include "qorsdl/src/gui/painter.h"
#include "qorsdl/src/ingame/inventory.h"
#include "qorsdl/src/ingame/trade_screens.h"

#include "client/world.h"

#include <algorithm>
#include <variant>

namespace qorsdl {

namespace {

struct Scroll {
    std::int32_t visible = 1;
    std::int32_t over = 0;
    std::int32_t maxTop = 0;
};

Scroll scrollOf(const gui::Window& list) {
    Scroll s;
    s.visible = list.height > 21 ? list.height / 11 : 1;
    s.over = static_cast<std::int32_t>(list.rows.size()) - s.visible;
    s.maxTop = s.over > 0 ? s.over : 0;
    return s;
}

} // namespace

void TradeScreens::dialogStep(const qor::client::World& world, float scale) {
    if (world.dialog.open) {
        if (dialogOpen && dialogSerial == world.dialog.openCount) {
            if (scale != dialogScale)
                layoutDialog(scale);
        } else {
            openDialog(world, scale);
        }
    } else if (dialogOpen) {
        closeDialog();
    }
}

void TradeScreens::openDialog(const qor::client::World& world, float scale) {
    dialogOpen = true;
    dialogSerial = world.dialog.openCount;
    if (!dialogRoot)
        return;
    const std::string& key = world.dialog.textKey;
    dialogText = actions.text ? actions.text(key) : text(key);
    if (auto* list = dialogRoot->find(3901))
        list->topRow = 0;
    layoutDialog(scale);
    setDialogScroll(0);
    if (auto* w = dialogRoot->find(3910))
        w->text = world.dialog.textB;
    if (auto* w = dialogRoot->find(3905)) {
        w->backgroundImage = world.dialog.textC;
        w->status |= gui::status::kImage;
    }
    const bool answers = (world.dialog.kind & 1) != 0;
    const auto place = [](gui::Window* w, bool shown, std::int32_t y) {
        if (!w)
            return;
        w->show(shown);
        if (shown)
            w->status |= gui::status::kEnabled;
        else
            w->status &= ~gui::status::kEnabled;
        w->y = y;
    };
    place(dialogRoot->find(3908), answers, 5);
    place(dialogRoot->find(3909), answers, 35);
    place(dialogRoot->find(3907), true, 65);
    if (auto* goOn = dialogRoot->find(3906)) {
        place(goOn, true, 95);
        goOn->text = text((world.dialog.kind & 2) ? "Dialog.wnd:Next" : "Dialog.wnd:Done");
    }
    dialogRoot->show(true);
    if (inventory.mode == 1 || inventory.mode == 2)
        inventory.toggle();
}

void TradeScreens::layoutDialog(float scale) {
    dialogScale = scale;
    auto* list = in(dialogRoot, 3901);
    if (!list)
        return;
    list->rows.clear();
    if (resources.font) {
        std::size_t limit = 128;
        if (const auto* data = std::get_if<gui::ListBoxData>(&list->data))
            if (data->first != 0)
                limit = static_cast<std::uint16_t>(data->first);
        const gui::Painter measure(nullptr, &resources, scale, 0, 0);
        auto lines = measure.wrapLines(dialogText, list->largeFont, list->width - 10);
        if (lines.size() > limit)
            lines.resize(limit);
        for (auto& line : lines)
            list->rows.push_back({std::move(line), list->textColor, false, 0});
    }
    setDialogScroll(list->topRow);
}

void TradeScreens::setDialogScroll(std::int32_t top) {
    auto* list = in(dialogRoot, 3901);
    if (!list)
        return;
    const Scroll s = scrollOf(*list);
    list->topRow = std::clamp(top, 0, s.maxTop);
    if (auto* slider = dialogRoot->find(3904))
        if (const auto* data = std::get_if<gui::SliderData>(&slider->data)) {
            const std::int64_t range = std::max<std::int64_t>(1, std::int64_t{data->maximum} - data->minimum);
            // In 64 bits, as the toolkit's sliders: a wide range times a far
            // line must not wrap.
            const std::int64_t down = s.over > 0 ? range * list->topRow / s.over : 0;
            slider->value = static_cast<std::int32_t>(data->minimum + range - down);
        }
}

void TradeScreens::closeDialog() {
    dialogOpen = false;
    if (auto* list = in(dialogRoot, 3901))
        list->rows.clear();
    if (dialogRoot)
        dialogRoot->show(false);
}

void TradeScreens::onDialogMessage(int code, gui::Window& sender) {
    auto* list = in(dialogRoot, 3901);
    if (code == gui::kSliderMoved) {
        if (sender.id != 3904 || !list)
            return;
        const Scroll s = scrollOf(*list);
        std::int64_t v = 1, u = sender.value;
        if (const auto* data = std::get_if<gui::SliderData>(&sender.data)) {
            v = std::max<std::int64_t>(1, std::int64_t{data->maximum} - data->minimum);
            u = std::int64_t{sender.value} - data->minimum;
        }
        list->topRow = static_cast<std::int32_t>((v - u) * s.maxTop / v);
        return;
    }
    if (code != gui::kClick)
        return;
    play(kSoundButtonPress);
    const auto answer = [this](std::uint8_t choice) {
        pending.push_back([this, choice] {
            if (actions.answer)
                actions.answer(choice);
        });
    };
    switch (sender.id) {
        case 3902:
            if (list)
                setDialogScroll(list->topRow + 1);
            break;
        case 3903:
            if (list)
                setDialogScroll(list->topRow - 1);
            break;
        case 3906:
            answer(0);
            break;
        case 3907:
            pending.push_back([this] {
                if (actions.replaySpeech)
                    actions.replaySpeech();
            });
            break;
        case 3908:
            answer(1);
            break;
        case 3909:
            answer(2);
            break;
        default:
            break;
    }
}

bool TradeScreens::dialogWheel(int direction, float x, float y) {
    if (!dialogOpen || !inRoot(dialogRoot, x, y))
        return false;
    if (auto* list = dialogRoot->find(3901))
        setDialogScroll(list->topRow + direction);
    return true;
}

void TradeScreens::drawGoOn(gui::Window& button, gui::Painter& painter) {
    int x = 0, y = 0;
    button.screenPosition(x, y);
    const int w = button.width, h = button.height;
    if (!speechPlaying && frame % 128 < 30 && (frame & 8)) {
        constexpr std::uint32_t kOrange = 0x4080F0;
        painter.frame(x, y, w, h - 2, kOrange);
        painter.frame(x + 1, y + 1, w - 2, h - 4, kOrange);
    }
    std::uint32_t colour = (button.state & gui::kLit) ? button.hiliteColor : button.textColor;
    if (gui::isTransparent(colour))
        colour = button.textColor;
    const int lineHeight = button.largeFont ? gui::kLargeLineHeight : gui::kSmallLineHeight;
    const int tx = x + (w - painter.textWidth(button.text, button.largeFont)) / 2;
    const int ty = y + (h - lineHeight) / 2;
    painter.text(button.text, tx, ty, button.largeFont, colour, 0);
}

} // namespace qorsdl
