// The cinematics' modal yes/no dialog over the stock dialog window: a new
// question replaces an open one (which counts as answered "no"), and an
// answer runs as a deferred task at the next update.

#include "qorsdl/src/cinematics/cinematics.h"

#include "qorsdl/src/gui/window.h"

#include <exception>
#include <utility>

namespace qorsdl {

namespace {

constexpr std::uint32_t kClickSound = 766;
constexpr int kLayoutWidth = 640;
constexpr int kLayoutHeight = 480;

} // namespace

void Cinematics::dialog(DialogParent parent, const std::string& title, const std::string& message, unsigned buttons,
                        std::function<void()> yes, std::function<void()> no) {
    if (dialogWindow_ != nullptr && onNo_) {
        const std::function<void()> replaced = onNo_;
        replaced();
    }
    ++dialogSerial_;
    dialogParent_ = parent;
    onYes_ = std::move(yes);
    onNo_ = std::move(no);
    dialogButtons_ = buttons;
    if (dialogWindow_ == nullptr) {
        gui::Window* w =
            windows_.load(gameFolder_ / "window" / "dlg.wnd", [this](gui::Window&, int code, gui::Window& sender) {
                if (code != gui::kClick)
                    return;
                const bool yesButton = sender.id == gui::kDialogOkId || sender.id == gui::kDialogYesId;
                const bool noButton = sender.id == gui::kDialogCancelId || sender.id == gui::kDialogNoId;
                if (yesButton || noButton)
                    deferred_.push_back([this, yesButton] { answerDialog(yesButton); });
            });
        w->status |= gui::status::kAbove;
        w->x = (kLayoutWidth - w->width) / 2;
        w->y = (kLayoutHeight - w->height) / 2;
        dialogWindow_ = w;
    }
    if (gui::Window* t = dialogWindow_->find(gui::kDialogTitleId))
        t->text = title;
    if (gui::Window* t = dialogWindow_->find(gui::kDialogMessageId))
        t->text = message;
    dialogWindow_->showDialogButtons(buttons & 0x1F);
    windows_.focus = dialogWindow_;
}

bool Cinematics::tryDialog(DialogParent parent, const std::string& title, const std::string& message, unsigned buttons,
                           std::function<void()> yes, std::function<void()> no) {
    try {
        dialog(parent, title, message, buttons, std::move(yes), std::move(no));
        return true;
    } catch (const std::exception& e) {
        SDL_Log("cinematics: %s", e.what());
        return false;
    }
}

void Cinematics::closeDialog() {
    if (dialogWindow_ == nullptr)
        return;
    windows_.close(dialogWindow_);
    dialogWindow_ = nullptr;
    dialogParent_ = kDialogOfGame;
    windows_.focus = loadMenu_;
}

void Cinematics::answerDialog(bool yes) {
    if (dialogWindow_ == nullptr)
        return;
    if (dialogParent_ == kDialogOfLoadMenu && loadMenu_ != nullptr)
        playSound(kClickSound);
    const std::function<void()> answer = yes ? onYes_ : onNo_;
    const std::uint64_t answered = dialogSerial_;
    if (answer)
        answer();
    // A dialog the answer put up (a load's error) waits for its own answer.
    if ((dialogButtons_ & kCloseAfterAnswer) != 0 && dialogSerial_ == answered)
        closeDialog();
}

} // namespace qorsdl
