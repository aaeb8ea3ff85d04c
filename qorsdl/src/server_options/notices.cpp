#include "qorsdl/src/server_options/server_options.h"

#include "qorsdl/src/gui/painter.h"

#include <exception>
#include <utility>

namespace qorsdl {

namespace {

constexpr std::uint32_t kOk = 4001, kCancel = 4002, kNo = 4006, kYes = 4007;

} // namespace

gui::Window* ServerOptions::openMessageDialog(const gui::MessageHandler& handler) {
    gui::Window* dialog = nullptr;
    try {
        dialog = windows.load(folder / "dlg.wnd", handler);
    } catch (const std::exception&) {
        return nullptr;
    }
    dialog->status |= gui::status::kAbove;
    dialog->x = (gui::kLayoutWidth - dialog->width) / 2;
    dialog->y = (gui::kLayoutHeight - dialog->height) / 2;
    return dialog;
}

void ServerOptions::openNotice(const std::string& title, const std::string& message, unsigned buttons,
                               std::function<void()> onConfirm) {
    closeNotice();
    // No notice without the file: the caller goes on as if the player had not answered.
    notice = openMessageDialog(handlerFor(
        [this, onConfirm = std::move(onConfirm)](gui::Window& c, int m) { return onNotice(c, m, onConfirm); }));
    if (!notice)
        return;
    for (const auto& child : notice->children) {
        switch (child->id) {
            case gui::kDialogTitleId:
            case gui::kDialogMessageId:
                child->show(true);
                break;
            case kOk:
                child->show((buttons & 0x1) != 0);
                break;
            case kCancel:
                child->show((buttons & 0x2) != 0);
                break;
            case kYes:
                child->show((buttons & 0x8) != 0);
                break;
            case kNo:
                child->show((buttons & 0x10) != 0);
                break;
            default:
                child->show(false);
                break;
        }
    }
    if (gui::Window* t = notice->find(gui::kDialogTitleId))
        t->text = title;
    if (gui::Window* m = notice->find(gui::kDialogMessageId))
        m->text = message;
    notice->setDialogFont(true);
    windows.modal = notice;
}

void ServerOptions::closeNotice() {
    if (!notice)
        return;
    windows.close(notice);
    notice = nullptr;
    windows.modal = advancedPage;
}

bool ServerOptions::onNotice(gui::Window& control_, int message, const std::function<void()>& onConfirm) {
    if (message != gui::kClick)
        return true;
    if (control_.id == kOk || control_.id == kYes) {
        playSound(kSoundClick);
        deferred.push_back([this, onConfirm] { answerNotice(onConfirm); });
    } else if (control_.id == kCancel || control_.id == kNo) {
        playSound(kSoundClick);
        deferred.push_back([this] { answerNotice({}); });
    }
    return true;
}

void ServerOptions::answerNotice(const std::function<void()>& onConfirm) {
    closeNotice();
    if (onConfirm)
        onConfirm();
}

} // namespace qorsdl
