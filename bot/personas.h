#pragma once

// The options a squad of bots starts with, the difficulties, the personas
// from which bots take their names, classes and styles, and the names of
// bots without a persona.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>

namespace qor::bot {

struct SquadOptions {
    std::uint32_t serverAddress = 0; // IPv4, as the transport's endpoints hold it
    std::uint16_t serverPort = 0;
    std::string password;
    std::uint8_t minDifficulty = 1;
    std::uint8_t maxDifficulty = 1;
    float tauntChance = 0.3f;
    bool watchWhenAlone = true;
    bool waitingLines = true;
    std::filesystem::path mapsFolder;
    std::filesystem::path downloadFolder;
    std::uint32_t seed = 0; // 0: from the system's random device
    std::optional<int> playerLimit;
    bool joinAtOnce = false;
    bool askServer = false;
};

// "easy", "medium" (anything but 0 and 2) or "hard".
std::string_view difficultyName(std::uint8_t difficulty);

struct Persona {
    std::string_view name;
    std::uint8_t playerClass = 0; // 0 warrior, 1 wizard, 2 conjurer
    std::uint8_t difficulty = 0;
    std::uint8_t casterStyle = 0; // 0 to 3
};

// For each class (warrior, wizard, conjurer): five easy, ten medium, ten hard.
extern const std::array<Persona, 75> personas;
extern const std::array<std::string_view, 40> fallbackNames;

bool isReservedName(const Persona& persona);
// "[BOT] " + name, with "*" after a reserved name.
std::string personaName(const Persona& persona);
// A persona of the class between the two difficulties whose display name is
// not in use (names compared in any case), or null.
const Persona* pickPersona(std::uint8_t playerClass, std::uint8_t difficulty1, std::uint8_t difficulty2,
                           const std::set<std::string>& namesInUse, std::mt19937& random);
// A display name for a bot without a persona.
std::string botName(std::mt19937& random, const std::set<std::string>& namesInUse);

} // namespace qor::bot
