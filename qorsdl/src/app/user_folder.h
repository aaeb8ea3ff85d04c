#pragma once

// The program's per-user folder (SDL's preference path for qorsdl), where
// its log falls back to, downloaded maps and the key table's cache go.

#include <filesystem>

namespace qorsdl {

// Empty when SDL can't name or make it.
std::filesystem::path userFolder();

} // namespace qorsdl
