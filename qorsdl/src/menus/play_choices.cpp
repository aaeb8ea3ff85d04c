// The choices of play: solo, quest, hosting or joining a listed game; the
// kind of character they need; the join itself.

#include "qorsdl/src/menus/menus.h"

#include "qorsdl/src/browser/browser_screen.h"

#include "qor/player/character_list.h"
#include "qor/player/working_save.h"

#include <fmt/format.h>

namespace qorsdl {

void Menus::onSolo() {
    onSoloScreensMode({});
}

void Menus::onSoloScreensMode(const std::string& mode) {
    if (!qor::player::soloCampaignInstalled(gameFolder)) {
        dialog(text("mainmenu.c:solo"), text("mainmenu.c:caution"), 33, {}, {}, "", "");
        if (dialogWindow)
            dialogWindow->setDialogFont(true);
        return;
    }
    soloMode = true;
    soloModeName = mode;
    questCharacters = false;
    hasCharacters = qor::player::hasAutosave(soloSaveFolder());
    leaveTo(hasCharacters ? State::SelectCharacter : State::SelectClass);
}

void Menus::onSoloQuest() {
    soloMode = false;
    soloModeName.clear();
    questCharacters = true;
    joinAddress = "@hostquest";
    hasCharacters = qor::player::countQuestCharacters(characterFolder, playerKeys) > 0;
    leaveTo(hasCharacters ? State::SelectCharacter : State::SelectClass);
}

std::filesystem::path Menus::soloSaveFolder() const {
    if (soloModeName.empty() || !modeFolder)
        return savesRoot;
    const std::optional<std::filesystem::path> own = modeFolder(soloModeName);
    if (!own)
        return savesRoot;
    // A mode's folder is a name under the root, never a way out of it.
    const std::filesystem::path folder = own->lexically_normal();
    if (folder.empty() || folder.is_absolute() || folder.has_root_name() || *folder.begin() == "..") {
        logLine(fmt::format("menus: {}: no save folder {}", soloModeName, own->string()));
        return savesRoot;
    }
    const std::filesystem::path root = savesRoot / folder;
    std::error_code ec;
    std::filesystem::create_directories(root / "Save", ec);
    if (ec)
        logLine(fmt::format("menus: {} couldn't be made: {}", (root / "Save").string(), ec.message()));
    return root;
}

void Menus::startSoloGame(const SoloStart& start) {
    if (!soloModeName.empty()) {
        if (callbacks.startSoloMode)
            callbacks.startSoloMode(soloModeName, start);
    } else if (callbacks.startSolo) {
        callbacks.startSolo(start);
    }
}

bool Menus::onOnline(gui::Window& control) {
    if (control.id == 411) {
        openLogin();
        return true;
    }
    if (control.id == 421) {
        // The local network's games only: the online lobby is the login's.
        viaLobby = false;
        finderLobbyOff = true;
        savedLogin.reset();
        if (browser)
            browser->finder.setLobbyEnabled(false);
        leaveTo(State::GameList);
        return true;
    }
    return false;
}

std::optional<std::pair<std::string, bool>> Menus::parseModeAddress(const std::string& address) {
    static constexpr std::string_view kHost = "@hostnetmode:";
    static constexpr std::string_view kSolo = "@solomode:";
    if (address.size() > kHost.size() && address.starts_with(kHost))
        return std::pair{address.substr(kHost.size()), false};
    if (address.size() > kSolo.size() && address.starts_with(kSolo))
        return std::pair{address.substr(kSolo.size()), true};
    return std::nullopt;
}

std::string Menus::modeAddress(const std::string& mode, bool solo) {
    return (solo ? "@solomode:" : "@hostnetmode:") + mode;
}

void Menus::chooseCharacter(const std::string& address) {
    const bool special = !address.empty() && address.front() == '@';
    if (!special && browser)
        if (const qor::lobby::FoundGame* row = browser->findByAddress(address))
            if (row->extension && row->extension->version > 7) {
                tellTooOld();
                return;
            }
    joinAddress = address;
    soloMode = false;
    soloModeName.clear();
    const qor::lobby::FoundGame* selected = nullptr;
    if (browser && browser->selected >= 0 && static_cast<std::size_t>(browser->selected) < browser->rows.size())
        selected = &browser->rows[static_cast<std::size_t>(browser->selected)];
    const bool modeGame = selected && selected->extension && (selected->extension->hostFeatures & 0x10) != 0;
    if (address == "@hostnetquest")
        questCharacters = true;
    else if (address == "@host" || address == "@hostnetedit" || parseModeAddress(address) || modeGame || !selected)
        questCharacters = false;
    else
        questCharacters = (selected->gameFlags & 0x1000) != 0;
    hasCharacters = (questCharacters ? qor::player::countQuestCharacters(characterFolder, playerKeys)
                                     : qor::player::countMultiplayerCharacters(characterFolder, playerKeys)) > 0;
    leaveTo(hasCharacters ? State::SelectCharacter : State::SelectClass);
}

bool Menus::onGameList(gui::Window& control) {
    switch (control.id) {
        case 10001: {
            std::optional<std::string> address = infoAddress;
            if (address)
                closeGameInfo();
            else if (browser)
                address = browser->selectedAddress();
            if (address)
                chooseCharacter(*address);
            else
                askJoinAddress();
            return true;
        }
        case 10002:
            chooseCharacter("@host");
            return true;
        case 10003:
            modeList(ModeListFor::HostCustom);
            return true;
        case 10006:
            refreshGameList();
            return true;
        case 10010:
            back();
            return true;
        case 10035:
        case 10036:
            if (screen)
                if (const gui::Window* lines = screen->find(10034))
                    scrollGameInfo(lines->topRow + (control.id == 10035 ? -1 : 1));
            return true;
        default:
            return false;
    }
}

void Menus::joinWithProfile(const qor::client::PlayerProfile& given) {
    if (!callbacks.join || joinAddress.empty())
        return;
    qor::client::PlayerProfile p = given;
    p.quest = (questCharacters && joinAddress.front() != '@') ? 1 : 0;
    if (lobby && !loginPending) {
        // The lobby connection goes first; the join follows once it is gone.
        pendingJoin = p;
        logOffLobby();
        dialog(text("Zubchat.c:PleaseWait"), text("ZubChat.c:LoggingOff"), 0, {}, {}, "", "");
        return;
    }
    callbacks.join(joinAddress, p);
}

} // namespace qorsdl
