#pragma once

// The front end following its client: the map it plays on and the recorded
// speech of the dialog or shop it has open.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qorsdl {

struct LiveGame;
struct Process;

// The stock text format: "%%" gives one percent sign; "%s", "%S" and "%d"
// take the next argument (dropped when none is left); any other percent
// sign stays. The arguments are text, never formats.
std::string formatStockText(std::string_view format, const std::vector<std::string>& args);

// Once a frame after the client's pump: a new map of the client is loaded
// and shown (once per map change, also when it fails); while its first
// view's images are being made the world is held hidden.
void followClientMap(LiveGame& game);
// When a newly shown map's hold starts (SDL ticks, 0: shown at once).
std::uint64_t mapHoldStart(const Process& process);

// What a leave that waits for an unanswering server says, from the ms it
// has waited: nothing in its first second unless forced, then the seconds
// left of 20 (rounded up).
std::optional<std::string> leavingText(std::uint32_t elapsedMs, bool force);

// The text of this frame's leave, when the client waits on a host that has
// stopped answering; drawn over the game by drawLeavingText.
std::optional<std::string> disconnectText(const LiveGame& game);
void drawLeavingText(LiveGame& game);

// Once a frame: starts the speech of a dialog or shop greeting that has
// begun, stops it when both have ended.
void followDialogSpeech(LiveGame& game);

} // namespace qorsdl
