// The menus' side of the lobby connection: advancing it once a frame,
// handing its events on, the game list with the lobby's games, logging off,
// the notice of a lost connection and the join that waits for the log-off.

#include "qorsdl/src/menus/menus.h"

#include "qorsdl/src/browser/browser_screen.h"

#include <fmt/format.h>

namespace qorsdl {

using Client = qor::lobby::LobbyClient;

namespace {

void showLostLink(Menus& menus) {
    menus.dialog(menus.text("Zublogin.c:Notice"), menus.text("Zublogin.c:Discon"), 33, {}, {}, "", "");
}

} // namespace

void Menus::pollZub() {
    const auto nowMs = static_cast<std::uint32_t>(now);
    if (lobby) {
        lobby->connect(nowMs);
        if (loginPending) {
            if (lobby->state() == Client::State::Ready)
                for (const qor::lobby::LobbyEvent& event : lobby->protocol().takeEvents())
                    onLobbyEvent(event);
            if (lobby && (lobby->state() == Client::State::Ready || lobby->state() == Client::State::Failed))
                loginDone();
            return;
        }
        if (lobby->state() == Client::State::Closed) {
            lobby.reset();
        } else if (lobby->state() == Client::State::Failed) {
            logLine(fmt::format("ZUB: {}", lobby->error()));
            lobby.reset();
            // A join that waited for the lobby to go runs below, with no
            // notice of the lost link.
            if (!pendingJoin && !stateStack.empty() && !leaving) {
                if (stateStack.back() == State::LobbyChat) {
                    closeDialog();
                    leave([this] { lostLinkToLogin(); });
                } else if (stateStack.back() == State::GameList && listRequested) {
                    closeDialog();
                    if (browser)
                        browser->refresh(now, nullptr);
                }
            }
            listRequested = false;
        }
        if (lobby) {
            if (lobby->state() == Client::State::Ready && !lobby->quitting()) {
                if (listRequested && !lobby->protocol().listing() && lobby->protocol().list(listKind))
                    listRequested = false;
                for (const qor::lobby::LobbyEvent& event : lobby->protocol().takeEvents())
                    onLobbyEvent(event);
            }
            return;
        }
    }
    if (pendingJoin) {
        closeDialog();
        const qor::client::PlayerProfile kept = *pendingJoin;
        pendingJoin.reset();
        if (callbacks.join && !joinAddress.empty())
            callbacks.join(joinAddress, kept);
    }
}

void Menus::lostLinkToLogin() {
    for (int i = 0; i < 2 && !stateStack.empty(); ++i)
        stateStack.pop_back();
    enter(State::Login);
    showLostLink(*this);
}

void Menus::noteEmptyGameList(const std::string& why) {
    if (browser)
        browser->emptyNote = why + "\nClick Join to type the address of a game.";
}

void Menus::refreshGameList() {
    if (browser) {
        browser->finder.setLobbyEnabled(!finderLobbyOff);
        noteEmptyGameList(kNoGamesFound);
    }
    if (viaLobby && lobby && !lobby->quitting() &&
        (lobby->state() == Client::State::Connecting || lobby->state() == Client::State::Ready)) {
        lobbyMode = 8;
        listKind = qor::lobby::kGameNumber;
        listRequested = true;
        dialog(text("zubchat.c:PleaseWait"), text("rovudude.c:LoadingGames"), 288, {}, {}, "", "");
        return;
    }
    if (browser)
        browser->refresh(now, nullptr);
}

void Menus::logOffLobby() {
    listRequested = false;
    lobbyMode = 0;
    if (!lobby)
        return;
    if (lobby->state() == Client::State::Ready)
        lobby->quit(static_cast<std::uint32_t>(now));
    else
        lobby.reset();
}

} // namespace qorsdl
