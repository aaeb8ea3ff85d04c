#pragma once

// The chat of a live game on the front end: the entry field the chat keys
// open, the line it sends, the three chat lines over the game view, and the
// client's chat, joins, leaves, notices and disconnections shown to the
// player.

#include "client/client_types.h"

#include <SDL3/SDL.h>

#include <cstdint>
#include <string>

namespace qorsdl {

class App;
struct Process;

// The clock the chat lines live by: game frames, 30 a second.
std::int32_t chatTime(const Process& process);

// Makes the chat entry from the game folder's "GuiChat.wnd"; without the
// file (or with a bad one) the entry stays absent, with one log line.
void setUpChatEntry(App& app);
// Opens the entry, to all or to the own team only. Without the entry the
// key's missing window is logged once.
void openChat(App& app, bool team);
// A typed line: leading spaces dropped; nothing for a blank line; else the
// client sends it, with the team flag for team chat.
void sendChat(App& app, const std::string& line, bool team);
// The entry's share of an event while it is open: keys and text (a key let
// go still lets go of it in the game); pointer events pass on.
bool chatEntryEvent(App& app, const SDL_Event& event);
// The chat lines over the game view (the game's picture), and the open entry.
void drawChatLines(App& app, int width, int height);
void drawChatEntry(App& app, int width, int height);

// The client's chat, joins, leaves, notices and disconnections, as chat
// lines, system messages and console lines.
void showClientEvent(App& app, const qor::client::ClientEvent& event);

} // namespace qorsdl
