#include "bot/personas.h"

#include "bot/random_draw.h"

#include <algorithm>
#include <vector>

namespace qor::bot {

namespace {

constexpr std::string_view kPrefix = "[BOT] ";
constexpr std::string_view kReserved[] = {"Jandor",  "Horrendous", "Gearhart", "Jack Mower",
                                          "Horvath", "Dodariz",    "Aldwyn",   "Theogrin"};

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::set<std::string> lowerSet(const std::set<std::string>& names) {
    std::set<std::string> out;
    for (const std::string& n : names)
        out.insert(lower(n));
    return out;
}

} // namespace

std::string_view difficultyName(std::uint8_t difficulty) {
    if (difficulty == 0)
        return "easy";
    if (difficulty == 2)
        return "hard";
    return "medium";
}

bool isReservedName(const Persona& persona) {
    return std::find(std::begin(kReserved), std::end(kReserved), persona.name) != std::end(kReserved);
}

std::string personaName(const Persona& persona) {
    std::string out(kPrefix);
    out += persona.name;
    if (isReservedName(persona))
        out += '*';
    return out;
}

const Persona* pickPersona(std::uint8_t playerClass, std::uint8_t difficulty1, std::uint8_t difficulty2,
                           const std::set<std::string>& namesInUse, std::mt19937& random) {
    const std::uint8_t lo = std::min(difficulty1, difficulty2), hi = std::max(difficulty1, difficulty2);
    const std::set<std::string> used = lowerSet(namesInUse);
    std::vector<const Persona*> candidates;
    for (const Persona& p : personas) {
        if (p.playerClass == playerClass && p.difficulty >= lo && p.difficulty <= hi &&
            !used.count(lower(personaName(p))))
            candidates.push_back(&p);
    }
    if (candidates.empty())
        return nullptr;
    return candidates[drawIndex(random, static_cast<std::uint32_t>(candidates.size()))];
}

std::string botName(std::mt19937& random, const std::set<std::string>& namesInUse) {
    const std::set<std::string> used = lowerSet(namesInUse);
    std::vector<std::string> candidates;
    for (std::string_view name : fallbackNames) {
        std::string display = std::string(kPrefix) + std::string(name);
        if (!used.count(lower(display)))
            candidates.push_back(std::move(display));
    }
    if (!candidates.empty())
        return candidates[drawIndex(random, static_cast<std::uint32_t>(candidates.size()))];
    for (std::uint32_t j = 1;; ++j) {
        std::string display = std::string(kPrefix) + "Bot " + std::to_string(j);
        if (!used.count(lower(display)))
            return display;
    }
}

} // namespace qor::bot
