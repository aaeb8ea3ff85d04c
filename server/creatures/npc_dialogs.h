#pragma once

// Talking to creatures: a creature's dialog (its start and end script
// functions, its buttons and its portrait), the dialog window on a player's
// client, the player's answer, and the client's talk and answer requests.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace qor::server {

class ServerObject;
class World;
struct Fight;

namespace dialog_message {
enum : std::uint8_t {
    Code = 0xD0,
    Talk = 1,   // client: talk to the creature whose u16 network number follows
    Answer = 2, // client: the answer byte follows
    Open = 3,   // host: the dialog window
    Close = 4,  // host: the window closes
};
inline constexpr std::size_t openSize = 135;
} // namespace dialog_message

// The status bit of a creature that may be talked to.
inline constexpr std::uint32_t talkableBit = 0x10;
// A dialog function number that names no function.
inline constexpr std::uint32_t noDialogFunction = 0xFFFFFFFF;

// Whether a creature has a dialog: a monster record with both functions set.
bool hasDialog(const ServerObject& creature);
// A MONSTER with a monster record and two functions takes the dialog and
// becomes talkable; anything else is left alone.
void setDialog(ServerObject& creature, std::uint8_t type, std::int32_t start, std::int32_t end);
// The start function is dropped and the talkable bit cleared; the end
// function and the type stay.
void cancelDialog(ServerObject& creature);
void setStoryPicture(ServerObject& creature, std::string_view name);
// The kept answer of a MONSTER with a monster record; 0 otherwise.
std::uint8_t dialogAnswer(const ServerObject* creature);

// The start function of a talk the player may begin with the creature: a
// PLAYER neither DEAD nor DESTROYED, a talkable MONSTER with a dialog.
std::optional<std::uint32_t> dialogStart(const ServerObject& player, const ServerObject& creature);
// Begins the talk: the start function runs through the world's script host
// with the player as caller and the creature as trigger. Whether it began.
bool talkToNpc(World& world, ServerObject& player, ServerObject& creature);

// The creature's name as the window shows it: the string-table line of
// "NPC:" and the local part of its script name (else its type name) without
// underscores.
std::u16string dialogDisplayName(World& world, const ServerObject& creature);
// The window message: the line's key, the creature's name, the sound, the
// portrait and the buttons, each held to its own field.
std::array<std::uint8_t, dialog_message::openSize> buildDialogMessage(World& world, const ServerObject* creature,
                                                                      std::uint32_t sound, std::string_view key);
// Opens the window of the creature on the player's client and holds the
// player still; nothing without a creature or a player with a record.
void tellStory(Fight& ctx, ServerObject* player, ServerObject* creature, std::uint32_t sound, std::string_view key);
// The player's answer: only while a window is open for the player. The
// player is released, the window closed, a YESNO answer kept, and the end
// function runs.
void answerDialog(Fight& ctx, ServerObject& player, std::uint8_t answer);

// A client's MSG_DIALOG.
enum class DialogRequest : std::uint8_t {
    Done,      // handled
    Refused,   // well formed, but the rules refused it
    Ignored,   // a sub-code the host does not take
    Malformed, // too short or not a dialog message; nothing happened
};
struct DialogRequestResult {
    DialogRequest status = DialogRequest::Ignored;
    std::string_view reason; // why it was refused or malformed
};
// Decodes a client's talk request (sub-code 1) and answer (sub-code 2) with
// bounds checks. A talk names a creature by its network number; it must be
// on the player's screen and in its sight.
DialogRequestResult handleDialogRequest(Fight& ctx, ServerObject& player, std::span<const std::uint8_t> bytes);

} // namespace qor::server
