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
    if (app.renderer)
        SDL_GetCurrentRenderOutputSize(app.renderer, &w, &h);
    return {w, h};
}

// What a chat line of the game (the sender 0 without the player-text flag)
// or of a player shows.
void showChat(App& app, const qor::client::ClientEvent& event) {
    const std::string text = app.teamText(event.text, event.team);
    if (event.id == 0 && (event.chatFlags & 0x10) == 0) {
        app.systemMessage(text);
        return;
    }
    if (app.mutedPlayers.contains(event.id))
        return;
    const std::string line = event.name.empty() ? text : event.name + ": " + text;
    app.chatLines.add(line, chatTime(app));
    if (app.console)
        app.console->print(line, 4);
}

} // namespace

std::int32_t chatTime(const App& app) {
    return static_cast<std::int32_t>(app.gameTicks());
}

void setUpChatEntry(App& app) {
    std::error_code error;
    const std::filesystem::path folder = app.gameDir / "window";
    if (!std::filesystem::exists(qor::resolveIgnoringCase(folder / ChatEntry::kFileName), error)) {
        logLine("windows: no window/GuiChat.wnd (no chat entry)");
        return;
    }
    try {
        app.chatEntry = std::make_unique<ChatEntry>(
            guiResources(app), folder, [&app](const std::string& line, bool team) { sendChat(app, line, team); });
    } catch (const std::exception& e) {
        logLine(fmt::format("windows: window/GuiChat.wnd: {} (no chat entry)", e.what()));
    }
}

void openChat(App& app, bool team) {
    if (!app.chatEntry) {
        if (app.missingLogged.insert("GuiChat.wnd").second)
            logLine(fmt::format("keys: {} opens the chat entry, and the game folder has no window/GuiChat.wnd",
                                team ? "TeamChat" : "Chat"));
        return;
    }
    if (app.bindings)
        app.bindings->heldKeys.clear();
    app.chatEntry->open(app.window, team);
}

void sendChat(App& app, const std::string& line, bool team) {
    const std::size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos)
        return;
    if (sessionChatCommand(app, line.substr(start)))
        return;
    if (!app.session)
        return;
    // Flag 0x01 marks a line for the sender's team.
    app.session->client.sendText(std::string_view(line).substr(start), team ? 0x01 : 0x00);
    mapVoteChatCommand(app, line);
}

bool chatEntryEvent(App& app, const SDL_Event& event) {
    if (!app.chatEntry || !app.chatEntry->typing)
        return false;
    // A key let go while typing is let go in the game too.
    if (event.type == SDL_EVENT_KEY_UP && app.bindings)
        if (const auto key = keyOfScancode(event.key.scancode))
            app.bindings->release(*key);
    const auto [w, h] = outputOf(app, app.screenWidth, app.screenHeight);
    return app.chatEntry->handleEvent(app.window, event, w, h);
}

void drawChatLines(App& app, int width, int height) {
    if (!app.renderer)
        return;
    app.chatLines.draw(app.renderer, app.font.get(), width, app.videoSizeRect(), chatTime(app),
                       hudScale(width, height));
}

void drawChatEntry(App& app, int width, int height) {
    if (app.chatEntry && app.renderer)
        app.chatEntry->draw(app.renderer, width, height);
}

void showClientEvent(App& app, const qor::client::ClientEvent& event) {
    using E = qor::client::ClientEvent;
    switch (event.kind) {
        case E::Chat:
            showChat(app, event);
            break;
        case E::Joined:
            app.systemMessage(formatStockText(app.randomText("cdecode.c:PlayerJoined"), {event.name}));
            break;
        case E::Left:
            app.systemMessage(event.name.empty()
                                  ? app.randomText("cdecode.c:UnknownLeft")
                                  : formatStockText(app.randomText("cdecode.c:PlayerLeft"), {event.name}));
            break;
        case E::Notice:
            if (event.informType != 0xFF && event.informType != 14)
                break;
            if (event.text == kSecondaryWeaponNotice)
                app.systemMessage(app.randomText("GuiInv.c:Weapon2CantUse"));
            else if (app.console)
                app.console->print(app.nameText(event.text), 15);
            break;
        case E::Disconnected:
            if (app.console)
                app.console->print(event.text, 6);
            break;
        default:
            break;
    }
}

} // namespace qorsdl
