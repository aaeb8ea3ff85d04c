#include "qorsdl/src/editor/paint/tool_steps.h"

#include "qorsdl/src/editor/core/step_parsers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace qorsdl::editor {
namespace {

enum class Argument : std::uint8_t { Text, Numbers, Integer };

struct Prefix {
    std::string_view text;
    ToolStepKind kind;
    Argument argument;
};

// In the order the steps are tried.
constexpr std::array<Prefix, 16> prefixes = {{
    {"floor:", ToolStepKind::Floor, Argument::Text},
    {"edgefloor:", ToolStepKind::EdgeFloor, Argument::Text},
    {"edge:", ToolStepKind::Edge, Argument::Text},
    {"wallmat:", ToolStepKind::WallMaterial, Argument::Text},
    {"brush:", ToolStepKind::Brush, Argument::Numbers},
    {"shape:", ToolStepKind::Shape, Argument::Text},
    {"floormode:", ToolStepKind::FloorMode, Argument::Text},
    {"wallmode:", ToolStepKind::WallMode, Argument::Text},
    {"edgemode:", ToolStepKind::EdgeMode, Argument::Text},
    {"edgedir:", ToolStepKind::EdgeDirection, Argument::Integer},
    {"wallkind:", ToolStepKind::WallKind, Argument::Text},
    {"wallfacing:", ToolStepKind::WallFacing, Argument::Integer},
    {"ontop:", ToolStepKind::OnTop, Argument::Text},
    {"wmouse:", ToolStepKind::Mouse, Argument::Numbers},
    {"stroke:", ToolStepKind::Stroke, Argument::Numbers},
    {"outline:", ToolStepKind::Outline, Argument::Numbers},
}};

int indexOfWord(std::string_view word, std::initializer_list<std::pair<std::string_view, int>> words, int otherwise) {
    for (const auto& [w, value] : words)
        if (w == word)
            return value;
    return otherwise;
}

} // namespace

std::optional<ToolStep> parseToolStep(std::string_view line) {
    for (const Prefix& p : prefixes) {
        if (!line.starts_with(p.text))
            continue;
        ToolStep step;
        step.kind = p.kind;
        const std::string_view rest = line.substr(p.text.size());
        switch (p.argument) {
            case Argument::Text:
                step.text = std::string(rest);
                break;
            case Argument::Numbers:
                step.numbers = scanNumbers(rest, 5);
                break;
            case Argument::Integer:
                step.integer = readWaitCount(rest);
                break;
        }
        return step;
    }
    return std::nullopt;
}

int brushShapeOfWord(std::string_view word) {
    return indexOfWord(word, {{"square", 1}, {"diamond", 2}}, 0);
}

int floorModeOfWord(std::string_view word) {
    return indexOfWord(word, {{"erase", 1}, {"replace", 2}, {"fill", 3}, {"smooth", 4}, {"edges", 5}}, 0);
}

int wallModeOfWord(std::string_view word) {
    return indexOfWord(word, {{"place", 1}, {"line", 2}, {"rect", 3}, {"outline", 4}, {"erase", 5}, {"pick", 6}}, 0);
}

int edgeModeOfWord(std::string_view word) {
    return indexOfWord(word, {{"auto", 0}, {"remove", 2}}, 1);
}

BrushArguments brushArguments(const std::vector<double>& numbers) {
    // The readers give finite numbers only; the clamps come before any cast.
    BrushArguments out;
    if (!numbers.empty() && std::isfinite(numbers[0]))
        out.size = static_cast<std::int32_t>(std::clamp(std::trunc(numbers[0]), 1.0, 16.0));
    if (numbers.size() > 1 && std::isfinite(numbers[1]))
        out.hardness = static_cast<float>(std::clamp(numbers[1], 0.0, 1.0));
    if (numbers.size() > 2 && std::isfinite(numbers[2]))
        out.noise = static_cast<float>(std::clamp(numbers[2], 0.0, 1.0));
    return out;
}

std::int32_t strokeSteps(const std::vector<double>& numbers) {
    if (numbers.size() < 5 || !std::isfinite(numbers[4]))
        return 1;
    return static_cast<std::int32_t>(std::clamp(std::trunc(numbers[4]), 1.0, 1000.0));
}

} // namespace qorsdl::editor
