#pragma once

// Where the X server last put the pointer, as its own motion events say.
// SDL's relative mode reads only the devices' raw motion, so a pointer the
// system places by itself (a warp from a remote desktop, a script or a
// virtual machine's tools) reaches SDL as nothing at all, and SDL's cached
// global position goes stale; the X server's motion events still tell of
// it. Outside X11 nothing is ever reported.

#include <array>
#include <optional>

namespace qorsdl {

// Starts watching (once; later calls do nothing).
void watchX11PointerMoves();
// The pointer's place on the screen when it moved since the last call.
std::optional<std::array<float, 2>> takeX11PointerMove();
// Its place as the last motion over the window told, if any did: where a
// press over the window happens.
std::optional<std::array<float, 2>> lastX11PointerPlace();

} // namespace qorsdl
