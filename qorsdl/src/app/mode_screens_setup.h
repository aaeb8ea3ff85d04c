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
class ModeScreenLink;
struct HostSettings;

std::unique_ptr<ModeScreenLink> makeModeScreenLink(App& app);

void makeModeUis(App& app);
void bindModeUis(App& app);
void unbindModeUis(App& app);

// A campaign mode's host: the players folder becomes the mode's own (the
// player's kept the first time), and the settings take it, the mode and
// the class.
void prepareCampaignHost(App& app, std::string_view mode, std::uint8_t playerClass, HostSettings& host);
void restorePlayersFolder(App& app);
std::optional<std::string> hostedCampaignName(App& app);

// The frame's calls on the live screens.
HudFrame modeHudFrame(App& app, bool shown);
bool modeUisEvent(App& app, const SDL_Event& event);
bool modeUisReleased(App& app, const SDL_Event& event);
void modeUisFocusLost(App& app);
void modeUisUpdate(App& app);
void modeUisTick(App& app);
void modeUisDrawOverWorld(App& app);
void modeUisDrawOverlay(App& app);
void modeUisDrawHud(App& app, bool shown);
void modeUisDrawScreen(App& app, bool shown);
void modeUisDrawTooltip(App& app);
bool modeUisHover(App& app, float x, float y);
std::optional<std::string> modeUisJoinFailure(App& app, std::uint8_t code);
std::optional<GameOverText> modeUisGameOverText(App& app);
// Scene 100: the pending switch to the screens until one plays it.
bool modeUisFake(App& app, std::string_view switchWord);

} // namespace qorsdl
