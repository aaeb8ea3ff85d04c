// The advanced server dialog: two more host switches and the lag
// compensation, a level 0 to 3 with a typed value for level 3. Clicks go to
// the host at once; the typed value when the dialog closes through its
// button or the entry loses the focus.

#include "qorsdl/src/server_options/server_options.h"
#include "qorsdl/src/server_options/server_page_controls.h"

#include "qor/core/format_error.h"

#include <system_error>

namespace qorsdl {

using namespace server_page;

namespace {

constexpr std::uint32_t kSwitchA = 2102, kSwitchB = 2103, kFirstLevel = 2106, kLastLevel = 2109, kValue = 2110,
                        kClose = 2130;
constexpr int kUserLevel = 3;

} // namespace

void ServerOptions::openAdvServ() {
    if (advServDialog)
        closeAdvServ();
    // Queued before a close that ran first: no dialog over a closed window.
    if (!isOpen() || !callbacks.hostSwitches)
        return;
    const gui::MessageHandler handler =
        handlerFor([this](gui::Window& control, int message) { return onAdvServ(control, message); });
    gui::Window* dialog = nullptr;
    try {
        dialog = windows.load(folder / "advserv.wnd", handler);
    } catch (const qor::FormatError&) {
        return;
    } catch (const std::system_error&) {
        return;
    }
    giveHandler(*dialog, handler);
    advServDialog = dialog;
    dialog->x = (mainWindow ? mainWindow->x : 0) + 15;
    dialog->y = (mainWindow ? mainWindow->y : 0) + 80;
    dialog->status |= gui::status::kAbove;

    const HostSwitches s = callbacks.hostSwitches();
    setChecked(dialog->find(kSwitchA), s.respawnSwitch != 0);
    setChecked(dialog->find(kSwitchB), s.lastingSpellSwitch != 0);
    for (std::uint32_t id = kFirstLevel; id <= kLastLevel; ++id)
        setChecked(dialog->find(id), static_cast<std::int64_t>(id - kFirstLevel) == s.lagCompensation);
    gui::Window* value = dialog->find(kValue);
    setEntryUtf8(value, std::to_string(s.lagValue));
    setEnabled(value, s.lagCompensation == kUserLevel);
    windows.modal = dialog;
}

bool ServerOptions::onAdvServ(gui::Window& sender, int message) {
    if (message != gui::kClick)
        return false;
    playSound(kSoundClick);
    const std::uint32_t id = sender.id;
    // The close button works even when the switches cannot be set, or the
    // modal dialog would hold the window until the page changes.
    if (id == kClose) {
        deferred.push_back([this] {
            commitCompensationValue();
            closeAdvServ();
        });
        return true;
    }
    if (!callbacks.hostSwitches || !callbacks.setHostSwitches)
        return true;
    HostSwitches s = callbacks.hostSwitches();
    if (id == kSwitchA || id == kSwitchB) {
        (id == kSwitchA ? s.respawnSwitch : s.lastingSpellSwitch) = checked(&sender) ? 1 : 0;
        callbacks.setHostSwitches(s);
    } else if (id >= kFirstLevel && id <= kLastLevel) {
        s.lagCompensation = static_cast<std::int32_t>(id - kFirstLevel);
        s.resendLag = 1;
        callbacks.setHostSwitches(s);
        if (advServDialog)
            setEnabled(advServDialog->find(kValue), s.lagCompensation == kUserLevel);
    }
    return true;
}

void ServerOptions::commitCompensationValue() {
    if (!advServDialog || !callbacks.hostSwitches || !callbacks.setHostSwitches)
        return;
    const gui::Window* value = advServDialog->find(kValue);
    if (entryEmpty(value))
        return;
    HostSwitches s = callbacks.hostSwitches();
    s.lagValue = nonNegative(entryNumber(value->entryText));
    callbacks.setHostSwitches(s);
}

void ServerOptions::closeAdvServ() {
    closeServerDialog(advServDialog);
}

} // namespace qorsdl
