#pragma once

// SDL's software renderer draws into the window's surface. Where the video
// driver calls its framebuffer slow (X11 does), SDL hands that surface to a
// GPU renderer every frame: a texture upload and a draw through GL, which on
// a machine without a GPU is Mesa's software GL, dearer than the frame it
// shows. The window's own framebuffer (a shared-memory image on X11) puts the
// same picture on the screen. SDL makes that choice once, when the first
// window surface is made, so it is settled before the software renderer is
// created.

#include <span>
#include <string_view>

namespace qorsdl {

// Whether the window's surface should go to the screen through its own
// framebuffer: the software renderer is the one the request `renderDriver`
// (SDL's comma-separated list of render driver names, empty for SDL's own
// order) gets first among `drivers` (SDL's render drivers in its order), and
// `userChoice` (the user's own framebuffer acceleration setting, nullptr when
// unset) is not set. A hardware renderer that fails hands SDL's choice to the
// next; those that fail would fail the hand-over too, so only the first
// counts.
bool plainWindowFramebuffer(std::string_view renderDriver, const char* userChoice,
                            std::span<const std::string_view> drivers);

// Sets SDL's framebuffer acceleration hint to "0" when the hints in effect
// (or the environment) make plainWindowFramebuffer true; called before the
// renderer is created with SDL's default choice.
void choosePlainFramebufferForSoftware();

} // namespace qorsdl
