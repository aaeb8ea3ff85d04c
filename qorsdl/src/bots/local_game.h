#pragma once

// What the bots need of the game the program hosts itself: where to join
// it, and a way to run closures on its thread. The in-process host offers
// it; the hosting code builds the squad's options from it.

#include "bot/personas.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace qorsdl {

class LocalGame {
public:
    virtual ~LocalGame() = default;
    // The address and port its server listens on for the bots (loopback).
    virtual std::uint32_t joinAddress() const = 0;
    virtual std::uint16_t joinPort() const = 0;
    // Runs the closure on the host's own thread, at its next turn.
    virtual void post(std::function<void()> closure) = 0;
};

// The options the program's own bots take for a hosted game: its loopback
// address and port, taunts at 0.3, watching when alone, waiting lines on.
qor::bot::SquadOptions localSquadOptions(const LocalGame& game, std::string password, std::optional<int> playerLimit,
                                         std::filesystem::path mapsFolder, std::filesystem::path downloadFolder);

// The downloaded maps' folder: the per-user folder when there is one, else
// "qorsdl-botmaps" in the system's temporary folder.
std::filesystem::path botMapsFolder(const std::filesystem::path& userFolder);

} // namespace qorsdl
