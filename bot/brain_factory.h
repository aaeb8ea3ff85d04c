#pragma once

// A brain for a bot's class, tuned by its settings. No state: any thread.

#include "bot/brain.h"
#include "bot/brain_settings.h"

#include <cstdint>
#include <memory>

namespace qor::bot {

// 0 warrior, 1 wizard (a style of 3 becomes 0), 2 conjurer (style as given);
// null for any other class.
std::unique_ptr<Brain> makeBrain(std::uint8_t playerClass, std::uint32_t seed, std::uint8_t casterStyle,
                                 const BrainSettings& settings);

} // namespace qor::bot
