#include "qorsdl/src/server_options/server_options.h"

#include "qorsdl/src/gui/painter.h"

#include <exception>
#include <utility>

namespace qorsdl {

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
    // Nothing of the file shows but the title, the message and the asked buttons.
    for (const auto& child : notice->children)
        child->show(child->id == gui::kDialogTitleId || child->id == gui::kDialogMessageId);
    notice->showDialogButtons(buttons);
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
    if (control_.id == gui::kDialogOkId || control_.id == gui::kDialogYesId) {
        playSound(kSoundClick);
        deferred.push_back([this, onConfirm] { answerNotice(onConfirm); });
    } else if (control_.id == gui::kDialogCancelId || control_.id == gui::kDialogNoId) {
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
