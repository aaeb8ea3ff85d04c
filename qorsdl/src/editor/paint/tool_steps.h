#pragma once

// The painting tools' automation steps read into plain values: which step a
// line is, its name or word, its numbers and its integer. Nothing here
// touches the editor, so that a careless script reaches the tools only as
// values already in range.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qorsdl::editor {

enum class ToolStepKind : std::uint8_t {
    Floor,
    EdgeFloor,
    Edge,
    WallMaterial,
    Brush,
    Shape,
    FloorMode,
    WallMode,
    EdgeMode,
    EdgeDirection,
    WallKind,
    WallFacing,
    OnTop,
    Mouse,
    Stroke,
    Outline,
};

struct ToolStep {
    ToolStepKind kind = ToolStepKind::Floor;
    // The argument as written: a name or a word.
    std::string text;
    // The finite numbers of the argument, in order (at most five).
    std::vector<double> numbers;
    // The decimal integer of "edgedir:" and "wallfacing:", saturating.
    std::int32_t integer = 0;
};

// The step with its argument read; none for a line that is no painting
// step. Prefixes are compared exactly.
std::optional<ToolStep> parseToolStep(std::string_view line);

// The words of the word steps, as their settings' numbers.
int brushShapeOfWord(std::string_view word);
int floorModeOfWord(std::string_view word);
int wallModeOfWord(std::string_view word);
int edgeModeOfWord(std::string_view word);

// "brush:": what each present number sets, in range.
struct BrushArguments {
    std::optional<std::int32_t> size; // 1..16, truncated
    std::optional<float> hardness;    // 0..1
    std::optional<float> noise;       // 0..1
};
BrushArguments brushArguments(const std::vector<double>& numbers);

// "stroke:": the steps between the two points, the fifth number truncated
// and held within 1..1000 (1 when absent).
std::int32_t strokeSteps(const std::vector<double>& numbers);

} // namespace qorsdl::editor
