#include "qorsdl/src/app/game_chat.h"

#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/client_map.h"
#include "qorsdl/src/app/edit_session.h"
#include "qorsdl/src/app/map_vote_setup.h"
#include "qorsdl/src/ingame/hud_space.h"

#include "qor/core/files.h"

#include <fmt/format.h>

#include <exception>
#include <utility>

namespace qorsdl {
namespace {

// The notice the host gives for a weapon that cannot go in the quick slot,
// which the player reads in the game's own words.
constexpr std::string_view kSecondaryWeaponNotice = "can't use that as a secondary weapon";

std::array<int, 2> outputOf(const App& app, int width, int height) {
    int w = width, h = height;
    if (app.process.renderer)
        SDL_GetCurrentRenderOutputSize(app.process.renderer, &w, &h);
    return {w, h};
}

// What a chat line of the game (the sender 0 without the player-text flag)
// or of a player shows.
void showChat(App& app, const qor::client::ClientEvent& event) {
    const std::string text = app.process.teamText(event.text, event.team);
    if (event.id == 0 && (event.chatFlags & 0x10) == 0) {
        app.game.systemMessage(text);
        return;
    }
    if (app.game.mutedPlayers.contains(event.id))
        return;
    const std::string line = event.name.empty() ? text : event.name + ": " + text;
    app.game.chatLines.add(line, chatTime(app.process));
    if (app.process.console)
        app.process.console->print(line, 4);
}

} // namespace

std::int32_t chatTime(const Process& process) {
    return static_cast<std::int32_t>(process.gameTicks());
}

void setUpChatEntry(App& app) {
    std::error_code error;
    const std::filesystem::path folder = app.process.gameDir / "window";
    if (!std::filesystem::exists(qor::resolveIgnoringCase(folder / ChatEntry::kFileName), error)) {
        logLine("windows: no window/GuiChat.wnd (no chat entry)");
        return;
    }
    try {
        app.game.chatEntry = std::make_unique<ChatEntry>(
            guiResources(app), folder, [&app](const std::string& line, bool team) { sendChat(app, line, team); });
    } catch (const std::exception& e) {
        logLine(fmt::format("windows: window/GuiChat.wnd: {} (no chat entry)", e.what()));
    }
}

void openChat(App& app, bool team) {
    if (!app.game.chatEntry) {
        if (app.game.missingLogged.insert("GuiChat.wnd").second)
            logLine(fmt::format("keys: {} opens the chat entry, and the game folder has no window/GuiChat.wnd",
                                team ? "TeamChat" : "Chat"));
        return;
    }
    if (app.process.bindings)
        app.process.bindings->heldKeys.clear();
    app.game.chatEntry->open(app.process.window, team);
}

void sendChat(App& app, const std::string& line, bool team) {
    const std::size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos)
        return;
    if (sessionChatCommand(app, line.substr(start)))
        return;
    if (!app.game.session)
        return;
    // Flag 0x01 marks a line for the sender's team.
    app.game.session->client.sendText(std::string_view(line).substr(start), team ? 0x01 : 0x00);
    mapVoteChatCommand(app, line);
}

bool chatEntryEvent(App& app, const SDL_Event& event) {
    if (!app.game.chatEntry || !app.game.chatEntry->typing)
        return false;
    // A key let go while typing is let go in the game too.
    if (event.type == SDL_EVENT_KEY_UP && app.process.bindings)
        if (const auto key = keyOfScancode(event.key.scancode))
            app.process.bindings->release(*key);
    const auto [w, h] = outputOf(app, app.process.screenWidth, app.process.screenHeight);
    return app.game.chatEntry->handleEvent(app.process.window, event, w, h);
}

void drawChatLines(App& app, int width, int height) {
    if (!app.process.renderer)
        return;
    app.game.chatLines.draw(app.process.renderer, app.process.font.get(), width, app.process.videoSizeRect(),
                            chatTime(app.process), hudScale(width, height));
}

void drawChatEntry(App& app, int width, int height) {
    if (app.game.chatEntry && app.process.renderer)
        app.game.chatEntry->draw(app.process.renderer, width, height);
}

void showClientEvent(App& app, const qor::client::ClientEvent& event) {
    using E = qor::client::ClientEvent;
    switch (event.kind) {
        case E::Chat:
            showChat(app, event);
            break;
        case E::Joined:
            app.game.systemMessage(formatStockText(app.process.randomText("cdecode.c:PlayerJoined"), {event.name}));
            break;
        case E::Left:
            app.game.systemMessage(event.name.empty()
                                       ? app.process.randomText("cdecode.c:UnknownLeft")
                                       : formatStockText(app.process.randomText("cdecode.c:PlayerLeft"), {event.name}));
            break;
        case E::Notice:
            if (event.informType != 0xFF && event.informType != 14)
                break;
            if (event.text == kSecondaryWeaponNotice)
                app.game.systemMessage(app.process.randomText("GuiInv.c:Weapon2CantUse"));
            else if (app.process.console)
                app.process.console->print(app.process.nameText(event.text), 15);
            break;
        case E::Disconnected:
            if (app.process.console)
                app.process.console->print(event.text, 6);
            break;
        default:
            break;
    }
}

} // namespace qorsdl
