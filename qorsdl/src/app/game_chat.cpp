#include "qorsdl/src/app/game_chat.h"

#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/client_map.h"
#include "qorsdl/src/app/edit_session.h"
#include "qorsdl/src/app/map_vote_setup.h"
#include "qorsdl/src/ingame/hud_space.h"
#include "qorsdl/src/screens/motd_window.h"

#include "qor/core/files.h"
#include "qor/strings/one_line.h"

#include <fmt/format.h>

#include <exception>
#include <utility>

namespace qorsdl {
namespace {

// The notice the host gives for a weapon that cannot go in the quick slot,
// which the player reads in the game's own words.
constexpr std::string_view kSecondaryWeaponNotice = "can't use that as a secondary weapon";

std::array<int, 2> outputOf(const Process& process, int width, int height) {
    if (!process.renderer)
        return {width, height};
    return process.outputSize();
}

// What a chat line of the game (the sender 0 without the player-text flag)
// or of a player shows.
void showChat(LiveGame& game, const qor::client::ClientEvent& event) {
    const std::string text = game.process.teamText(event.text, event.team);
    if (event.id == 0 && (event.chatFlags & 0x10) == 0) {
        game.systemMessage(text);
        return;
    }
    if (game.mutedPlayers.contains(event.id))
        return;
    const std::string line = event.name.empty() ? text : event.name + ": " + text;
    game.chatLines.add(line, chatTime(game.process));
    // Another player's name and words: one line of the console and its log.
    if (game.process.console)
        game.process.console->print(qor::strings::oneLine(line), 4);
}

} // namespace

std::int32_t chatTime(const Process& process) {
    return static_cast<std::int32_t>(process.gameTicks());
}

void setUpChatEntry(Editing& editing) {
    std::error_code error;
    const std::filesystem::path folder = editing.process.gameDir / "window";
    if (!std::filesystem::exists(qor::resolveIgnoringCase(folder / ChatEntry::kFileName), error)) {
        logLine("windows: no window/GuiChat.wnd (no chat entry)");
        return;
    }
    try {
        editing.game.chatEntry = std::make_unique<ChatEntry>(
            guiResources(editing.process), folder,
            [&editing](const std::string& line, bool team) { sendChat(editing, line, team); });
    } catch (const std::exception& e) {
        logLine(fmt::format("windows: window/GuiChat.wnd: {} (no chat entry)", e.what()));
    }
}

void openChat(LiveGame& game, bool team) {
    if (!game.chatEntry) {
        if (game.missingLogged.insert("GuiChat.wnd").second)
            logLine(fmt::format("keys: {} opens the chat entry, and the game folder has no window/GuiChat.wnd",
                                team ? "TeamChat" : "Chat"));
        return;
    }
    if (game.process.bindings)
        game.process.bindings->heldKeys.clear();
    game.chatEntry->open(game.process.window, team);
}

void sendChat(Editing& editing, const std::string& line, bool team) {
    const std::size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos)
        return;
    if (sessionChatCommand(editing, line.substr(start)))
        return;
    if (!editing.game.session)
        return;
    // Flag 0x01 marks a line for the sender's team.
    editing.game.session->client.sendText(std::string_view(line).substr(start), team ? 0x01 : 0x00);
    mapVoteChatCommand(editing.game, line);
}

bool chatEntryEvent(LiveGame& game, const SDL_Event& event) {
    if (!game.chatEntry || !game.chatEntry->typing)
        return false;
    // A key let go while typing is let go in the game too.
    if (event.type == SDL_EVENT_KEY_UP && game.process.bindings)
        if (const auto key = keyOfScancode(event.key.scancode))
            game.process.bindings->release(*key);
    const auto [w, h] = outputOf(game.process, game.process.screenWidth, game.process.screenHeight);
    return game.chatEntry->handleEvent(game.process.window, event, w, h);
}

void drawChatLines(LiveGame& game, int width, int height) {
    if (!game.process.renderer)
        return;
    game.chatLines.setCovered(game.motdWindow && game.motdWindow->isOpen(), chatTime(game.process));
    game.chatLines.draw(game.process.renderer, game.process.font.get(), width, game.process.videoSizeRect(),
                        chatTime(game.process), hudScale(width, height));
}

void drawChatEntry(LiveGame& game, int width, int height) {
    if (game.chatEntry && game.process.renderer)
        game.chatEntry->draw(game.process.renderer, width, height);
}

std::string joinedText(Process& process, const std::string& name) {
    return formatStockText(process.randomText("cdecode.c:PlayerJoined"), {name});
}

std::string leftText(Process& process, const std::string& name) {
    return name.empty() ? process.randomText("cdecode.c:UnknownLeft")
                        : formatStockText(process.randomText("cdecode.c:PlayerLeft"), {name});
}

void showClientEvent(LiveGame& game, const qor::client::ClientEvent& event) {
    using E = qor::client::ClientEvent;
    switch (event.kind) {
        case E::Chat:
            showChat(game, event);
            break;
        case E::Joined:
            game.systemMessage(joinedText(game.process, event.name));
            break;
        case E::Left:
            game.systemMessage(leftText(game.process, event.name));
            break;
        case E::Notice:
            if (event.informType != 0xFF && event.informType != 14)
                break;
            if (event.text == kSecondaryWeaponNotice)
                game.systemMessage(game.process.randomText("GuiInv.c:Weapon2CantUse"));
            else if (game.process.console)
                game.process.console->print(game.process.nameText(event.text), 15);
            break;
        case E::Disconnected:
            if (game.process.console)
                game.process.console->print(event.text, 6);
            break;
        default:
            break;
    }
}

} // namespace qorsdl
