#pragma once

// The Problems window's summary line: the map check's errors and warnings
// counted together with the script's and the mod's sections.

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace qorsdl::editor {

struct ProblemSummary {
    std::size_t mapErrors = 0; // those that refuse a save
    std::size_t errors = 0;    // every section's
    std::size_t warnings = 0;

    // "1 error, 2 warnings": each count with its word, singular for one.
    std::string text() const;
};

// The map check's {errors, warnings} and the sections' counted together.
ProblemSummary countProblems(std::array<std::size_t, 2> map, const std::vector<std::array<std::size_t, 2>>& sections);

} // namespace qorsdl::editor
