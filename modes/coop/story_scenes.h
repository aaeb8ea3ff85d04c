#pragma once

// Whether a map-script function plays a story scene: it, or any function it
// reaches through a call or hands to a builtin as a constant (a timer's
// callback), calls wide screen, blinding, a startup screen or the end of the
// game. A static walk of the compiled code; malformed code ends the walk of
// that function only.

#include <cstdint>

namespace qor::script {
struct Program;
}

namespace qor::coop {

bool playsStoryScene(const qor::script::Program& script, std::int32_t function);

} // namespace qor::coop
