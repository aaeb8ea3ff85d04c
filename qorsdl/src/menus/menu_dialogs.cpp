// The menus' one kind of message box, from "dlg.wnd": a title, a message, up
// to four buttons and an action for each answer, run in the next frame.

#include "qorsdl/src/menus/menus.h"

#include "qor/strings/text_conversion.h"

#include <memory>

namespace qorsdl {
namespace {

// The password dialog's entry field in "dlg.wnd".
constexpr std::uint32_t kPasswordEntryId = 4003;

void centre(gui::Window& w) {
    w.x = (640 - w.width) / 2;
    w.y = (480 - w.height) / 2;
}

} // namespace

void Menus::dialog(const std::string& title, const std::string& message, unsigned buttons,
                   std::function<void()> onAccept, std::function<void()> onDecline, const std::string& acceptLabel,
                   const std::string& declineLabel) {
    closeDialog();
    // One answer per dialog: a second click or Return before the answer ran
    // is not a second answer.
    auto answered = std::make_shared<bool>(false);
    gui::Window* d = windows.load(windowFolder / "dlg.wnd",
                                  [this, answered, onAccept = std::move(onAccept), onDecline = std::move(onDecline)](
                                      gui::Window&, int msg, gui::Window& control) {
                                      if (msg != gui::kClick)
                                          return;
                                      sound(921);
                                      std::function<void()> action;
                                      if (control.id == gui::kDialogOkId || control.id == gui::kDialogYesId)
                                          action = onAccept;
                                      else if (control.id == gui::kDialogCancelId || control.id == gui::kDialogNoId)
                                          action = onDecline;
                                      else
                                          return;
                                      if (*answered)
                                          return;
                                      *answered = true;
                                      deferred.push_back([this, action = std::move(action)] {
                                          closeDialog();
                                          if (action)
                                              action();
                                      });
                                  });
    dialogWindow = d;
    d->status |= gui::status::kAbove;
    centre(*d);
    if (gui::Window* w = d->find(gui::kDialogTitleId))
        w->text = title;
    if (gui::Window* w = d->find(gui::kDialogMessageId))
        w->text = message;
    d->showDialogButtons(buttons);
    if (!acceptLabel.empty())
        if (gui::Window* w = d->find(gui::kDialogYesId))
            w->text = acceptLabel;
    if (!declineLabel.empty())
        if (gui::Window* w = d->find(gui::kDialogNoId))
            w->text = declineLabel;
    windows.modal = d;
}

bool Menus::dialogEntryHasKeys() const {
    const gui::Window* focus = windows.focus;
    if (!dialogWindow || !focus || focus->type != gui::kEntryField)
        return false;
    for (const gui::Window* w = focus; w; w = w->parent)
        if (w == dialogWindow)
            return true;
    return false;
}

bool Menus::pressDefaultButton() {
    if (!dialogWindow)
        return false;
    for (const std::uint32_t id : {gui::kDialogOkId, gui::kDialogYesId}) {
        gui::Window* button = dialogWindow->find(id);
        if (!button || button->has(gui::status::kHidden) || !button->enabled())
            continue;
        // As a click on it: the nearest window above with a handler hears it.
        for (gui::Window* p = button->parent; p; p = p->parent)
            if (p->onMessage) {
                p->onMessage(*p, gui::kClick, *button);
                return true;
            }
        return false;
    }
    return false;
}

void Menus::closeDialog() {
    if (dialogWindow)
        windows.close(dialogWindow);
    dialogWindow = nullptr;
    dialogKeyHandler = {};
    dialogOwner = nullptr;
}

void Menus::notify(const std::string& titleKey, const std::string& messageKey) {
    dialog(text(titleKey), text(messageKey), 33, {}, {}, "", "");
}

void Menus::tellTooOld() {
    dialog(text("Rovudude.c:Notification"), "Your QoR Core is too out of date for this game.", 33, {}, {}, "", "");
}

void Menus::askJoinPassword(const std::string& address, const qor::client::PlayerProfile& given, bool wrong) {
    if (address.empty() || address.front() == '@')
        return;
    joinAddress = address;
    closeDialog();
    auto answered = std::make_shared<bool>(false);
    gui::Window* d = windows.load(windowFolder / "dlg.wnd",
                                  [this, answered, given](gui::Window& root, int msg, gui::Window& control) {
                                      bool accept = false;
                                      std::u16string typed;
                                      gui::Window* entry = root.find(kPasswordEntryId);
                                      if ((msg == gui::kClick && control.id == gui::kDialogOkId) ||
                                          (msg == gui::kReturnPressed && control.id == kPasswordEntryId)) {
                                          if (!entry || entry->entryText.empty())
                                              return;
                                          typed = entry->entryText;
                                          accept = true;
                                      } else if (msg == gui::kClick && control.id == gui::kDialogCancelId) {
                                          if (entry)
                                              typed = entry->entryText;
                                      } else {
                                          return;
                                      }
                                      if (*answered)
                                          return;
                                      *answered = true;
                                      sound(921);
                                      deferred.push_back([this, accept, typed, given] {
                                          closeDialog();
                                          if (!accept)
                                              return;
                                          qor::client::PlayerProfile p = given;
                                          p.password = qor::strings::toUtf8(typed);
                                          joinWithProfile(p);
                                      });
                                  });
    dialogWindow = d;
    d->status |= gui::status::kAbove;
    centre(*d);
    if (gui::Window* w = d->find(gui::kDialogTitleId))
        w->text = text("Rovudude.c:Password");
    if (gui::Window* w = d->find(gui::kDialogMessageId))
        w->text = text(wrong ? "Rovudude.c:ErrWrongPassword" : "Rovudude.c:PasswordRequired");
    for (const std::uint32_t id : {gui::kDialogOkId, gui::kDialogCancelId, kPasswordEntryId})
        if (gui::Window* w = d->find(id))
            w->show(true);
    windows.modal = d;
    windows.focus = d->find(kPasswordEntryId);
}

} // namespace qorsdl
