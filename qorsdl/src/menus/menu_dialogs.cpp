// The menus' one kind of message box, from "dlg.wnd": a title, a message, up
// to four buttons and an action for each answer, run in the next frame.

#include "qorsdl/src/menus/menus.h"

#include "qor/lobby/server_list.h"
#include "qor/strings/text_conversion.h"

#include <memory>

namespace qorsdl {
namespace {

// The entry field of "dlg.wnd": a game's password, or a typed address.
constexpr std::uint32_t kEntryId = 4003;

constexpr const char* kAddressTitle = "Join by address";
constexpr const char* kAddressAsked = "Type the game's address: host, or host:port (port 18590 when none is given).";
constexpr const char* kAddressRefused =
    "That is no game's address: type host, or host:port with a port from 1 to 65535.";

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

void Menus::tell(const std::string& message) {
    dialog(text("Rovudude.c:Notification"), message, 33, {}, {}, "", "");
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
                                      gui::Window* entry = root.find(kEntryId);
                                      if ((msg == gui::kClick && control.id == gui::kDialogOkId) ||
                                          (msg == gui::kReturnPressed && control.id == kEntryId)) {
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
    // The box names the game it asks for: a player asked at start-up
    // (--ask-password) has seen no list that would.
    if (gui::Window* w = d->find(gui::kDialogMessageId))
        w->text = text(wrong ? "Rovudude.c:ErrWrongPassword" : "Rovudude.c:PasswordRequired") + "\n" + address;
    for (const std::uint32_t id : {gui::kDialogOkId, gui::kDialogCancelId, kEntryId})
        if (gui::Window* w = d->find(id))
            w->show(true);
    windows.modal = d;
    windows.focus = d->find(kEntryId);
}

std::optional<std::string> Menus::typedJoinAddress(std::u16string_view typed) {
    std::string address = qor::strings::toUtf8(std::u16string(typed));
    const auto space = [](char c) { return c == ' ' || c == '\t'; };
    while (!address.empty() && space(address.back()))
        address.pop_back();
    std::size_t first = 0;
    while (first < address.size() && space(address[first]))
        ++first;
    address.erase(0, first);
    // A typed address is a game's: the special addresses that host or play
    // alone ("@host", ...) are the menus' own and cannot be typed.
    if (address.empty() || address.front() == '@')
        return std::nullopt;
    for (const char c : address)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F)
            return std::nullopt;
    const auto entry = qor::lobby::splitServerEntry(address);
    if (!entry || entry->host.empty())
        return std::nullopt;
    // What follows the port's digits would be dropped unseen: refused instead.
    const std::size_t colon = address.rfind(':');
    if (colon != std::string::npos && address.find_first_not_of("0123456789", colon + 1) != std::string::npos)
        return std::nullopt;
    return address;
}

void Menus::askJoinAddress() {
    closeDialog();
    auto answered = std::make_shared<bool>(false);
    gui::Window* d =
        windows.load(windowFolder / "dlg.wnd", [this, answered](gui::Window& root, int msg, gui::Window& control) {
            gui::Window* entry = root.find(kEntryId);
            std::optional<std::string> address;
            if ((msg == gui::kClick && control.id == gui::kDialogOkId) ||
                (msg == gui::kReturnPressed && control.id == kEntryId)) {
                if (!entry || entry->entryText.empty())
                    return;
                address = typedJoinAddress(entry->entryText);
                if (!address) {
                    // The box stays, saying what it takes; the typing is kept to mend.
                    if (gui::Window* message = root.find(gui::kDialogMessageId))
                        message->text = kAddressRefused;
                    return;
                }
            } else if (!(msg == gui::kClick && control.id == gui::kDialogCancelId)) {
                return;
            }
            if (*answered)
                return;
            *answered = true;
            sound(921);
            deferred.push_back([this, address] {
                closeDialog();
                if (address) {
                    logLine("menus: joining by address " + *address);
                    chooseCharacter(*address);
                }
            });
        });
    dialogWindow = d;
    d->status |= gui::status::kAbove;
    centre(*d);
    if (gui::Window* w = d->find(gui::kDialogTitleId))
        w->text = kAddressTitle;
    if (gui::Window* w = d->find(gui::kDialogMessageId))
        w->text = kAddressAsked;
    // OK joins and Cancel closes; Yes and No would answer nothing here.
    d->showDialogButtons(gui::dialog_button::kOk | gui::dialog_button::kCancel);
    if (gui::Window* w = d->find(kEntryId))
        w->show(true);
    // An address is read as it is typed, never hidden as a password is.
    if (gui::Window* w = d->find(kEntryId))
        if (auto* data = std::get_if<gui::EntryFieldData>(&w->data))
            data->flag = false;
    windows.modal = d;
    windows.focus = d->find(kEntryId);
}

} // namespace qorsdl
