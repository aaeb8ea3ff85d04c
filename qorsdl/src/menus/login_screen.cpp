// The online login screen: the stored logins, the checks made before
// connecting, the connecting dialog and what a login leaves behind. The typed
// password is scrambled at once; only the scrambled form is held, and it is
// never logged.

#include "qorsdl/src/menus/menus.h"

#include "qorsdl/src/browser/browser_screen.h"
#include "qorsdl/src/gui/controls.h"

#include "qor/config/saved_logins.h"
#include "qor/lobby/password_scramble.h"
#include "qor/strings/text_conversion.h"

#include <fmt/format.h>

#include <algorithm>
#include <variant>

namespace qorsdl {
namespace {

constexpr int kShownLogins = 6;
constexpr unsigned kListedLogins = 128;

// The remembered logins as the list shows them: the password as it was
// kept, which is the scrambled form a login sends.
std::vector<Menus::StoredLogin> loadStoredLogins() {
    std::vector<Menus::StoredLogin> logins;
    for (auto& [name, password] : qor::savedLogins())
        logins.push_back({std::move(name), std::move(password)});
    return logins;
}

std::string trimSpaces(std::string text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    const std::size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

bool asciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

} // namespace

void Menus::openLogin() {
    if (lobbyOff) {
        logLine("menus: the online lobby is off (--no-zirv)");
        dialog(text("zubpatch.c:LoginFailed"),
               "The online lobby is switched off for this run (--no-zirv): start without it to log in.", 1, {}, {}, "",
               "");
        return;
    }
    if (lobbySettings.hostName.empty() && !lobbySettings.endpoint) {
        // No lobby server is set: nothing would connect.
        logLine("menus: no lobby server is set");
        dialog(text("zubpatch.c:LoginFailed"),
               "No lobby server is set: give one as LobbyServer = host or host:port in qorcore.cfg.", 1, {}, {}, "",
               "");
        return;
    }
    leaveTo(State::Login);
}

void Menus::setupLogin() {
    storedLogins = loadStoredLogins();
    storedLogins.resize(kStoredLogins);
    gui::Window* list = screen ? screen->find(1708) : nullptr;
    if (list) {
        list->rows.clear();
        list->selectedRow = -1;
        list->topRow = 0;
        for (unsigned i = 0; i < kListedLogins; ++i) {
            const std::string& name = storedLogins[i].account;
            list->rows.push_back({name.empty() ? std::string(" ") : name, list->textColor, false, 0});
        }
    }
    int chosen = -1;
    for (unsigned i = 0; i < kListedLogins && chosen < 0; ++i)
        if (!storedLogins[i].account.empty() && storedLogins[i].account == lobbyAccount)
            chosen = static_cast<int>(i);
    for (unsigned i = 0; i < kListedLogins && chosen < 0; ++i)
        if (!storedLogins[i].account.empty())
            chosen = static_cast<int>(i);
    if (gui::Window* bar = screen ? screen->find(1709) : nullptr) {
        bar->enabledImage = "UISlider";
        bar->hiliteImage = "UISliderLit";
        bar->status |= 0x80;
    }
    selectLogin(static_cast<unsigned>(std::max(chosen, 0)));
    scrollLogins(std::max(chosen - 3, 0));
    if (gui::Window* skip = screen ? screen->find(1705) : nullptr) {
        skip->text = "Skip Login";
        skip->tooltip = "Go to the game list without logging in to ZIRV (no account name is sent)";
    }
    if (gui::Window* login = screen ? screen->find(1706) : nullptr)
        login->tooltip = "Log in to ZIRV (a new name makes a new account with this password)";
    // A dark strip across the top of the screen's picture with what the
    // screen asks for.
    if (screen)
        screen->onDraw = [help = loginHelpText(lobbySettings)](gui::Window& window, gui::Painter& painter) {
            int sx = 0, sy = 0;
            window.screenPosition(sx, sy);
            if (window.has(gui::status::kImage) && !window.enabledImage.empty())
                painter.image(window.enabledImage, sx + window.imageOffsetX, sy + window.imageOffsetY);
            painter.fillBlended(sx + 36, sy + 29, 568, 26, 0xAA000000u);
            painter.text(help, sx + 42, sy + 31, window.largeFont, window.textColor, 556);
        };
}

std::string loginHelpText(const qor::lobby::LobbySettings& lobby) {
    std::string help = "Log in with your ZIRV account. A new name becomes your account with the password you type";
    // Without the service's two addresses there is nowhere to send a
    // registered name: that part is left out.
    if (!lobby.webSite.empty() && !lobby.passwordPage.empty())
        help += "; for a name registered at " + lobby.webSite + ", use the game password from " + lobby.passwordPage;
    return help + ". Skip Login plays without one.";
}

void Menus::selectLogin(unsigned index) {
    if (index >= kListedLogins || index >= storedLogins.size())
        return;
    selectedLogin = index;
    if (!screen)
        return;
    if (gui::Window* list = screen->find(1708))
        list->selectedRow = static_cast<std::int32_t>(index);
    const StoredLogin& login = storedLogins[index];
    if (gui::Window* name = screen->find(1701))
        gui::setEntryText(*name, login.account);
    if (gui::Window* password = screen->find(1702))
        gui::setEntryText(*password, login.scrambledPassword);
    if (gui::Window* box = screen->find(1703)) {
        if (login.scrambledPassword.empty())
            box->state &= ~gui::kPressed;
        else
            box->state |= gui::kPressed;
    }
}

void Menus::scrollLogins(int top) {
    gui::Window* list = screen ? screen->find(1708) : nullptr;
    if (!list)
        return;
    const int count = static_cast<int>(list->rows.size());
    const int greatest = std::max(0, count - kShownLogins);
    top = std::clamp(top, 0, greatest);
    list->topRow = top;
    gui::Window* bar = screen->find(1709);
    const auto* range = bar ? std::get_if<gui::SliderData>(&bar->data) : nullptr;
    if (range && count > kShownLogins)
        bar->value = static_cast<std::int32_t>(
            range->maximum - static_cast<long long>(range->maximum - range->minimum) * top / greatest);
}

bool Menus::onLogin(int message, gui::Window& control) {
    uiSound(message);
    if (message == gui::kSliderMoved) {
        gui::Window* list = screen ? screen->find(1708) : nullptr;
        const auto* range = std::get_if<gui::SliderData>(&control.data);
        if (control.id != 1709 || !list || !range)
            return false;
        const long long greatest = std::max(static_cast<long long>(list->rows.size()) - kShownLogins, 0ll);
        const long long span = std::max(1ll, static_cast<long long>(range->maximum) - range->minimum);
        const long long top = (static_cast<long long>(range->maximum) - control.value) * greatest / span;
        list->topRow = static_cast<std::int32_t>(std::clamp(top, 0ll, greatest));
        return true;
    }
    if (message != gui::kClick)
        return false;
    switch (control.id) {
        case 1705:
            loginSkipped = true;
            viaLobby = false;
            finderLobbyOff = false;
            forgetLogin();
            leaveTo(State::GameList);
            return true;
        case 1706:
            startLogin();
            return true;
        case 1708:
            if (control.selectedRow >= 0)
                selectLogin(static_cast<unsigned>(control.selectedRow));
            return true;
        case 1710:
        case 1711: {
            const gui::Window* list = screen ? screen->find(1708) : nullptr;
            const int top = list ? list->topRow : 0;
            scrollLogins(control.id == 1710 ? top - 1 : top + 1);
            return true;
        }
        case 1703:
            return true;
        default:
            return false;
    }
}

void Menus::startLogin() {
    gui::Window* nameBox = screen ? screen->find(1701) : nullptr;
    gui::Window* passwordBox = screen ? screen->find(1702) : nullptr;
    const std::string name = trimSpaces(nameBox ? qor::strings::toUtf8(nameBox->entryText) : std::string());
    const std::string password = passwordBox ? qor::strings::toUtf8(passwordBox->entryText) : std::string();
    const char* problem = nullptr;
    if (name.empty())
        problem = "Zubreg.c:ErrNoNick";
    else if (!asciiLetter(name.front()))
        problem = "Zubreg.c:ErrNickFirstLetter";
    else if (password.empty())
        problem = "Zubreg.c:ErrPasswordLength";
    if (problem) {
        dialog(text("zubpatch.c:LoginFailed"), text(problem), 1, {}, {}, "", "");
        return;
    }
    const StoredLogin stored = selectedLogin < storedLogins.size() ? storedLogins[selectedLogin] : StoredLogin{};
    // A password box filled from a stored login already holds the scrambled form.
    const bool alreadyScrambled =
        !stored.scrambledPassword.empty() && stored.scrambledPassword == password && stored.account == name;
    loginName = name;
    loginPassword = alreadyScrambled ? password
                                     : qor::lobby::scramblePassword(
                                           reinterpret_cast<const std::uint8_t*>(password.data()), password.size());
    loginSlot = -1;
    const gui::Window* keep = screen ? screen->find(1703) : nullptr;
    if (keep && (keep->state & gui::kPressed)) {
        const auto firstIndex = [&](auto&& matches) {
            for (unsigned i = 0; i < kListedLogins && i < storedLogins.size(); ++i)
                if (matches(storedLogins[i]))
                    return static_cast<int>(i);
            return -1;
        };
        if (stored.account.empty() || stored.account == name)
            loginSlot = static_cast<int>(selectedLogin);
        else if (const int same = firstIndex([&](const StoredLogin& l) { return l.account == name; }); same >= 0)
            loginSlot = same;
        else if (const int free = firstIndex([](const StoredLogin& l) { return l.account.empty(); }); free >= 0)
            loginSlot = free;
        else
            loginSlot = static_cast<int>(selectedLogin);
    }
    lobby.reset();
    lobby.emplace(loginName, loginPassword, static_cast<std::uint32_t>(now), lobbySettings);
    loginPending = true;
    listRefusalTold = false;
    dialog(
        text("ZubProg.wnd:Connecting"), text("Zubchat.c:PleaseWait"), 2, {}, [this] { cancelLogin(); }, "", "");
}

void Menus::cancelLogin() {
    lobby.reset();
    loginPending = false;
}

void Menus::loginDone() {
    loginPending = false;
    closeDialog();
    if (!lobby)
        return;
    if (lobby->state() == qor::lobby::LobbyClient::State::Failed) {
        const std::string error = lobby->error();
        const bool replied = lobby->refused();
        lobby.reset();
        loginPassword.clear();
        logLine(fmt::format("ZIRV login as {} failed: {}", loginName, error));
        std::string message;
        if (!replied) {
            message = text("Zub.c:Connectionerror");
        } else if (error.find(" 433 ") != std::string::npos) {
            message = text("Zub.c:NickInUse");
        } else if (const std::size_t colon = error.find(" :"); colon != std::string::npos) {
            message = error.substr(colon + 2);
        } else {
            message = error;
        }
        dialog(text("zubpatch.c:LoginFailed"), message, 1, {}, {}, "", "");
        return;
    }
    logLine(fmt::format("ZIRV: logged in as {}", loginName));
    if (loginSlot >= 0) {
        // Only the scrambled password is offered for keeping.
        if (qor::saveLogin(loginName, loginPassword))
            storedLogins[static_cast<std::size_t>(loginSlot)] = {loginName, loginPassword};
        else
            logLine("ZIRV: couldn't save the login");
    }
    lobbyAccount = loginName;
    loginSkipped = false;
    savedLogin = StoredLogin{loginName, loginPassword};
    if (browser)
        browser->finder.setLobbyLogin(loginName, loginPassword);
    if (callbacks.loggedIn)
        callbacks.loggedIn(loginName);
    viaLobby = true;
    finderLobbyOff = false;
    leaveTo(State::LobbyChat);
}

void Menus::forgetLogin() {
    savedLogin.reset();
    loginPassword.clear();
    lobbyAccount.clear();
    if (browser)
        browser->finder.setLobbyLogin({}, {});
}

} // namespace qorsdl
