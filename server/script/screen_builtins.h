#pragma once

// The map-script builtins that act on the host player's screen (fades, the
// wide-screen bars, chapter and death screens, the end of a campaign), on
// timed speech bubbles and on the music stack.

#include <atomic>
#include <cstdint>

namespace qor::script {
class Vm;
}

namespace qor::server {

class World;

// A chapter screen waiting for the host client's fade to finish. The fade
// only marks it finished; the world's own frame then shows the screen, so
// the rest runs on the host thread against the world it was asked in, and a
// map change (which drops the world) drops it too.
struct ChapterScreenWait {
    std::uint8_t chapterIndex = 0;
    bool starting = false;
    std::atomic<bool> faded{false};
};

// Builtins 114, 115, 135 to 137, 176, 187, 196, 202 to 204, 207 and 208:
// pops their arguments and pushes nothing. Always 0.
int screenBuiltin(World& world, unsigned id, qor::script::Vm& vm);

// Shows a chapter screen whose fade has finished (called once a frame).
void showFadedChapterScreen(World& world);

} // namespace qor::server
