#pragma once

// The application's side of the mode screens: its link to them, the live
// screens made with the game windows and bound to each session's mode
// objects, the calls of the frame and the event routing, and the players
// folder of a mode that keeps its own characters.

#include "qorsdl/src/mode_screens/mode_ui.h"

#include <SDL3/SDL.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qorsdl {

class App;
struct FrontMenus;
struct LiveGame;
struct Process;
class ModeScreenLink;
struct HostSettings;

std::unique_ptr<ModeScreenLink> makeModeScreenLink(App& app);

void makeModeUis(App& app);
void bindModeUis(LiveGame& game);
void unbindModeUis(LiveGame& game);

// A campaign mode's host: the players folder becomes the mode's own (the
// player's kept the first time), and the settings take it, the mode and
// the class.
void prepareCampaignHost(LiveGame& game, std::string_view mode, std::uint8_t playerClass, HostSettings& host);
void restorePlayersFolder(LiveGame& game);
std::optional<std::string> hostedCampaignName(LiveGame& game);

// The frame's calls on the live screens.
HudFrame modeHudFrame(Process& process, bool shown);
bool modeUisEvent(LiveGame& game, const SDL_Event& event);
bool modeUisReleased(LiveGame& game, const SDL_Event& event);
void modeUisFocusLost(LiveGame& game);
void modeUisUpdate(LiveGame& game);
void modeUisTick(LiveGame& game);
void modeUisDrawOverWorld(LiveGame& game);
void modeUisDrawOverlay(LiveGame& game);
void modeUisDrawHud(LiveGame& game, bool shown);
void modeUisDrawScreen(LiveGame& game, bool shown);
void modeUisDrawTooltip(LiveGame& game);
bool modeUisHover(LiveGame& game, float x, float y);
// The lowest reach of the screens' own lines at the output's top (0: none).
float modeUisTopTaken(LiveGame& game, bool shown);
// A mode screen's words for a refused join; `row` is the game list's row of
// the game, null when none is known.
std::optional<std::string> modeUisJoinFailure(LiveGame& game, std::uint8_t code, const qor::lobby::FoundGame* row);
std::optional<GameOverText> modeUisGameOverText(LiveGame& game);
// Scene 100: the pending switch to the screens until one plays it.
bool modeUisFake(LiveGame& game, std::string_view switchWord);

} // namespace qorsdl
