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

struct Editing;
struct LiveGame;
struct Process;

// The clock the chat lines live by: game frames, 30 a second.
std::int32_t chatTime(const Process& process);

// Makes the chat entry from the game folder's "GuiChat.wnd"; without the
// file (or with a bad one) the entry stays absent, with one log line.
void setUpChatEntry(Editing& editing);
// Opens the entry, to all or to the own team only. Without the entry the
// key's missing window is logged once.
void openChat(LiveGame& game, bool team);
// A typed line: leading spaces dropped; nothing for a blank line; else the
// client sends it, with the team flag for team chat.
void sendChat(Editing& editing, const std::string& line, bool team);
// The entry's share of an event while it is open: keys and text (a key let
// go still lets go of it in the game); pointer events pass on.
bool chatEntryEvent(LiveGame& game, const SDL_Event& event);
// The chat lines over the game view (the game's picture), and the open entry.
void drawChatLines(LiveGame& game, int width, int height);
void drawChatEntry(LiveGame& game, int width, int height);

// The client's chat, joins, leaves, notices and disconnections, as chat
// lines, system messages and console lines.
void showClientEvent(LiveGame& game, const qor::client::ClientEvent& event);

// The game's own words for a player joining or leaving (a leave without a
// name has its own), one of their variants at random, the name put in.
std::string joinedText(Process& process, const std::string& name);
std::string leftText(Process& process, const std::string& name);

} // namespace qorsdl
