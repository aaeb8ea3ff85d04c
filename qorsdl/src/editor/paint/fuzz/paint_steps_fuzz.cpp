// The painting steps' readers over any text: no crash, and nothing that is
// not a finite number reaches the tools.

#include "qorsdl/src/editor/paint/tool_steps.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto step = qorsdl::editor::parseToolStep(text);
    if (!step)
        return 0;
    for (const double n : step->numbers)
        if (!std::isfinite(n))
            std::abort();
    if (step->numbers.size() > 5)
        std::abort();
    const auto brush = qorsdl::editor::brushArguments(step->numbers);
    if (brush.size && (*brush.size < 1 || *brush.size > 16))
        std::abort();
    if ((brush.hardness && !(*brush.hardness >= 0 && *brush.hardness <= 1)) ||
        (brush.noise && !(*brush.noise >= 0 && *brush.noise <= 1)))
        std::abort();
    const std::int32_t steps = qorsdl::editor::strokeSteps(step->numbers);
    if (steps < 1 || steps > 1000)
        std::abort();
    (void)qorsdl::editor::wallModeOfWord(step->text);
    (void)qorsdl::editor::floorModeOfWord(step->text);
    (void)qorsdl::editor::brushShapeOfWord(step->text);
    (void)qorsdl::editor::edgeModeOfWord(step->text);
    return 0;
}
