#pragma once

// The world's rules as the shipped host runs them: every concern's own rules,
// and the game host's calls doing nothing until it installs its own.

#include "server/world/world_seams.h"

namespace qor::server {

// The shipped set; the objects behind it live as long as the program.
WorldSeams shippedSeams();
// Makes the shipped set the one every new world starts with.
void installShippedSeams();
// Installs the shipped set the first time any caller of the program asks,
// before that caller makes a world; later calls do nothing.
void installShippedSeamsOnce();

} // namespace qor::server
